// UIWebViewWrapper - the platform side of a web-page widget: it owns a web view over the game view,
// loads pages, HTML text, raw data or local files into it, and reports loading and JavaScript calls
// (navigations to its own scheme, which are not performed) to its owner through four callbacks.
// Main thread only.
#pragma once

#include "ui/wrappers/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace gale::ui {

class UIWebViewWrapper : private WebViewDelegate {
public:
    using UrlQuery = std::function<bool(const std::string&)>;
    using UrlNotice = std::function<void(const std::string&)>;

    static std::unique_ptr<UIWebViewWrapper> webViewWrapper();

    UIWebViewWrapper() = default;
    /// Clears the web view's delegate, takes it off the game view and clears the scheme.
    ~UIWebViewWrapper() override;
    UIWebViewWrapper(const UIWebViewWrapper&) = delete;
    UIWebViewWrapper& operator=(const UIWebViewWrapper&) = delete;

    UrlQuery shouldStartLoading;
    UrlNotice didFinishLoading;
    UrlNotice didFailLoading;
    UrlNotice onJsCallback;

    /// Makes the web view when there is none and puts it on the game view when it is not there.
    void setupWebView();
    void setVisible(bool visible);
    /// Sets the web view up when needed; the frame is set only when it differs.
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme);
    const std::string& jsScheme() const { return _jsScheme; }

    /// The two below do not set the web view up: the owner sets the frame first.
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl);
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& filePath);
    void evaluateJS(const std::string& script);

    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void setScalesPageToFit(bool fit);

    /// The base URL of loadData and loadHTMLString: a base not starting with "/" is taken inside the
    /// resource folder (written without its last "/"); spaces become "%20"; a "/" ends the result.
    static std::string fixBaseUrl(const std::string& base, const std::string& resourceFolder);

    WebView* getWebView() const { return _uiWebView.get(); }

private:
    bool shouldStartLoad(const std::string& absoluteUrl, const std::string& scheme) override;
    void didFinishLoad() override;
    void didFailLoad(const std::string& failingUrl) override;
    static std::string resourceFolder();

    std::unique_ptr<WebView> _uiWebView;
    std::string _jsScheme;
};

} // namespace gale::ui
