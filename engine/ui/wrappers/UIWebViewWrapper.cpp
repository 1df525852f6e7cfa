/*
 * Drives one platform web view made through the factory found in the service registry.
 * setupWebView makes it on first need, sets this wrapper as its delegate and puts it on the game
 * view. The frame, URL, file and script calls set it up on demand, while the other calls do
 * nothing until a view exists. Base URLs for data and HTML loads are rebuilt from the resource
 * root by fixBaseUrl. The private delegate hooks turn the view's questions and notices into the
 * owner's four callbacks.
 */
#include "ui/wrappers/UIWebViewWrapper.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"

namespace gale::ui {

void WebViewFactory::install(WebViewFactory* factory) { Service<WebViewFactory>::install("WebViewFactory", factory); }

void WebViewFactory::setInstance(WebViewFactory* factory) { Service<WebViewFactory>::borrow("WebViewFactory", factory); }

WebViewFactory* WebViewFactory::getInstance() { return Service<WebViewFactory>::get(); }

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::webViewWrapper() { return std::make_unique<UIWebViewWrapper>(); }

UIWebViewWrapper::~UIWebViewWrapper() {
    if (_uiWebView) {
        // The view holds a borrowed pointer to this wrapper, so it is cleared before the view is
        // taken down.
        _uiWebView->setDelegate(nullptr);
        _uiWebView->removeFromView();
        _uiWebView.reset();
    }
    _jsScheme.clear();
}

void UIWebViewWrapper::setupWebView() {
    if (!_uiWebView) {
        WebViewFactory* factory = WebViewFactory::getInstance();
        // With no factory installed, or a factory that returns null, _uiWebView stays empty and
        // every call that checks it does nothing.
        if (!factory || !(_uiWebView = factory->createWebView())) {
            log("UIWebViewWrapper: no web view on this platform");
            return;
        }
        _uiWebView->setDelegate(this);
    }
    // This also runs for an existing view, so a view that was taken off the game view is put back
    // on the next setup.
    if (!_uiWebView->hasSuperview()) {
        _uiWebView->addToView();
    }
}

void UIWebViewWrapper::setVisible(bool visible) {
    if (_uiWebView) {
        _uiWebView->setHidden(!visible);
    }
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height) {
    if (!_uiWebView) {
        setupWebView();
        if (!_uiWebView) {
            return;
        }
    }
    const Rect frame(x, y, width, height);
    // Comparing first keeps an unchanged frame from reaching the platform view.
    if (!(_uiWebView->getFrame() == frame)) {
        _uiWebView->setFrame(frame);
    }
}

void UIWebViewWrapper::setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }

std::string UIWebViewWrapper::fixBaseUrl(const std::string& base, const std::string& resourceFolder) {
    // Example: base "pages/a b" with folder "/res" gives "/res/pages/a b", then
    // "/res/pages/a%20b/". An empty base gives "/res/", and "/x" stays "/x/". Only spaces are
    // escaped.
    std::string result = (!base.empty() && base[0] == '/') ? base : resourceFolder + "/" + base;
    std::string escaped;
    escaped.reserve(result.size());
    for (char c : result) {
        if (c == ' ') {
            escaped += "%20";
        } else {
            escaped += c;
        }
    }
    if (escaped.empty() || escaped.back() != '/') {
        escaped += '/';
    }
    return escaped;
}

std::string UIWebViewWrapper::resourceFolder() {
    FileUtils* files = FileUtils::getInstance();
    std::string folder = files ? files->getDefaultResourceRootPath() : std::string();
    // Trailing slashes are stripped so that fixBaseUrl's join adds exactly one; "/res//" becomes
    // "/res". A root of "/" becomes empty.
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                                const std::string& baseUrl) {
    if (_uiWebView) {
        _uiWebView->loadData(data, mimeType, encoding, fixBaseUrl(baseUrl, resourceFolder()));
    }
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    if (_uiWebView) {
        _uiWebView->loadHTMLString(html, fixBaseUrl(baseUrl, resourceFolder()));
    }
}

void UIWebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    if (_uiWebView) {
        _uiWebView->loadRequest(url);
    }
}

void UIWebViewWrapper::loadFile(const std::string& filePath) {
    setupWebView();
    if (_uiWebView) {
        // The path is prefixed as given, with no check that it is absolute.
        _uiWebView->loadRequest("file://" + filePath);
    }
}

void UIWebViewWrapper::evaluateJS(const std::string& script) {
    setupWebView();
    if (_uiWebView) {
        _uiWebView->evaluateJavaScript(script);
    }
}

void UIWebViewWrapper::stopLoading() {
    if (_uiWebView) {
        _uiWebView->stopLoading();
    }
}

void UIWebViewWrapper::reload() {
    if (_uiWebView) {
        _uiWebView->reload();
    }
}

void UIWebViewWrapper::goBack() {
    if (_uiWebView) {
        _uiWebView->goBack();
    }
}

void UIWebViewWrapper::goForward() {
    if (_uiWebView) {
        _uiWebView->goForward();
    }
}

bool UIWebViewWrapper::canGoBack() const { return _uiWebView && _uiWebView->canGoBack(); }

bool UIWebViewWrapper::canGoForward() const { return _uiWebView && _uiWebView->canGoForward(); }

void UIWebViewWrapper::setScalesPageToFit(bool fit) {
    if (_uiWebView) {
        _uiWebView->setScalesPageToFit(fit);
    }
}

bool UIWebViewWrapper::shouldStartLoad(const std::string& absoluteUrl, const std::string& scheme) {
    // A navigation in the set scheme is passed whole to onJsCallback and refused. An empty scheme
    // never matches, so JavaScript calls stay off until a scheme is set.
    if (!_jsScheme.empty() && scheme == _jsScheme) {
        if (onJsCallback) {
            onJsCallback(absoluteUrl);
        }
        return false;
    }
    // Without a query callback, or for an empty URL, the navigation is allowed.
    if (shouldStartLoading && !absoluteUrl.empty()) {
        return shouldStartLoading(absoluteUrl);
    }
    return true;
}

void UIWebViewWrapper::didFinishLoad() {
    // Passes the view's current request URL, which can be "".
    if (didFinishLoading && _uiWebView) {
        didFinishLoading(_uiWebView->currentRequestUrl());
    }
}

void UIWebViewWrapper::didFailLoad(const std::string& failingUrl) {
    // A failure whose URL the platform does not name is not reported.
    if (didFailLoading && !failingUrl.empty()) {
        didFailLoading(failingUrl);
    }
}

} // namespace gale::ui
