// WebView - the platform's web view that the web view wrapper drives: loading, navigation questions
// and notices to one delegate, a frame in points over the game view. The platform installs a
// WebViewFactory at start-up; without one no web view is made and the wrapper's operations do nothing.
#pragma once

#include "core/Geometry.h"

#include <memory>
#include <string>

namespace gale::ui {

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    /// Asked before each navigation, with the request's absolute URL and its scheme.
    virtual bool shouldStartLoad(const std::string& absoluteUrl, const std::string& scheme) = 0;
    virtual void didFinishLoad() = 0;
    /// `failingUrl` is empty when the platform does not name the URL that failed.
    virtual void didFailLoad(const std::string& failingUrl) = 0;
};

class WebView {
public:
    virtual ~WebView() = default;

    /// The delegate is borrowed; null removes it.
    virtual void setDelegate(WebViewDelegate* delegate) = 0;
    virtual bool hasSuperview() const = 0;
    virtual void addToView() = 0;
    virtual void removeFromView() = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual Rect getFrame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;

    virtual void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                          const std::string& baseUrl) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseUrl) = 0;
    virtual void loadRequest(const std::string& url) = 0;
    virtual void evaluateJavaScript(const std::string& script) = 0;
    /// The absolute URL of the current request ("" when none).
    virtual std::string currentRequestUrl() const = 0;

    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void setScalesPageToFit(bool fit) = 0;
};

class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    virtual std::unique_ptr<WebView> createWebView() = 0;

    /// The platform's factory, owned from here on; null ends the one installed.
    static void install(WebViewFactory* factory);
    /// The platform's factory, borrowed; null removes it.
    static void setInstance(WebViewFactory* factory);
    static WebViewFactory* getInstance();
};

} // namespace gale::ui
