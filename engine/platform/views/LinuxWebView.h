// LinuxWebView - the web view wrapper's platform web view on Linux: WPE WebKit (a module opened on the
// first web view) draws the page into shared memory; each new picture goes into a texture drawn over
// the scene at the view's frame, and touches that begin inside the frame go to the page. The web
// engine's work runs from the frame loop, never waiting. Where the web engine cannot start, the view
// says why once and every load fails with its URL after the navigation question, so a page's calls by
// the owner's scheme still arrive. Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/RefPtr.h"
#include "platform/views/WebModule.h"
#include "ui/wrappers/WebView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gale {

class EventListenerCustom;
class EventListenerTouchOneByOne;
class Sprite;
class Texture2D;
class Touch;

class LinuxWebView : public ui::WebView {
public:
    LinuxWebView();
    ~LinuxWebView() override;
    LinuxWebView(const LinuxWebView&) = delete;
    LinuxWebView& operator=(const LinuxWebView&) = delete;

    void setDelegate(ui::WebViewDelegate* delegate) override { _delegate = delegate; }
    bool hasSuperview() const override { return _inView; }
    void addToView() override;
    void removeFromView() override;
    void setHidden(bool hidden) override;
    Rect getFrame() const override { return _frame; }
    void setFrame(const Rect& frame) override;
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void loadRequest(const std::string& url) override;
    void evaluateJavaScript(const std::string& script) override;
    std::string currentRequestUrl() const override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    /// Pages are laid out at the view's own width, so they always fit it.
    void setScalesPageToFit(bool) override {}

    /// True when the web engine runs (false where it cannot start on this machine).
    bool hasEngine() const { return _page != nullptr; }

    /// A load asked for that has neither finished nor failed after this long is given up and
    /// reported as failed: a page process that never answers does not hold the view for ever.
    static constexpr int kLoadAnswerMilliseconds = 15000;

    /// Pages run in a sandbox; where it cannot start, no page is shown (every load fails). Tests may
    /// allow pages without it there (said in one log line). Set before the first page.
    static void setSandboxRequired(bool required);

private:
    /// The page, made on first need at the frame's size; false when the engine cannot start.
    bool ensurePage();
    /// Without an engine: asks the navigation question, then reports the load as failed.
    void failWithoutEngine(const std::string& url);
    void afterUpdate();
    /// Starts the bound on the load just asked for.
    void awaitLoad(const std::string& url);
    void afterDraw();
    void layoutSprite();
    bool onTouchBegan(Touch* touch);
    void sendPointer(int kind, Touch* touch);
    /// The frame's size in frame-buffer pixels, at least one by one.
    void pagePixelSize(int* width, int* height) const;

    static int decideNavigation(void* owner, const char* url);
    static void didFinish(void* owner, const char* url);
    static void didFail(void* owner, const char* url);
    static void takeFrame(void* owner, const std::uint8_t* pixels, int width, int height, int stride);
    static void terminated(void* owner, const char* reason);

    const GaleWebModule* _module = nullptr;
    GaleWebView* _page = nullptr; // owned: ended through the module
    ui::WebViewDelegate* _delegate = nullptr;
    Rect _frame;
    std::string _requested;            // the last URL asked for, reported while the engine has none
    std::vector<std::uint8_t> _pixels; // the newest picture, RGBA, waiting for upload
    int _pixelsWidth = 0;
    int _pixelsHeight = 0;
    bool _pixelsFresh = false;
    RefPtr<Texture2D> _texture;
    RefPtr<Sprite> _sprite;
    EventListenerCustom* _afterUpdateListener = nullptr; // owned by the director's dispatcher
    EventListenerCustom* _afterDrawListener = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    bool _inView = false;
    bool _hidden = false;
    bool _engineFailed = false;
    long long _loadDeadline = 0; // monotonic ms by which the load asked for must have ended; 0: none
    std::string _loadUrl;        // the URL that load is reported with
};

class LinuxWebViewFactory : public ui::WebViewFactory {
public:
    std::unique_ptr<ui::WebView> createWebView() override { return std::make_unique<LinuxWebView>(); }
};

/// The web engine module, opened on the first call; null (with one log line saying why) when it
/// cannot be opened. Never closed.
const GaleWebModule* webModule();

} // namespace gale
