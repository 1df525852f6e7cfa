#include "platform/views/LinuxWebView.h"

#include "core/Log.h"
#include "platform/views/ViewOverlay.h"
#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/sprites/Sprite.h"
#include "scene/Touch.h"


#include <algorithm>

namespace gale {

namespace {

const GaleWebModule* openWebModule() {
    std::string errors;
    const void* entry = views::openModule(
        GALE_WEB_MODULE_NAME, GALE_WEB_MODULE_BUILD_PATH, "gale_web_module",
        [](const void* m) { return static_cast<const GaleWebModule*>(m)->version == GALE_WEB_MODULE_VERSION; },
        &errors);
    if (entry == nullptr) {
        log("LinuxWebView: no web engine module, so no page is shown:%s", errors.c_str());
    }
    return static_cast<const GaleWebModule*>(entry); // kept loaded: the web engine cannot be unloaded
}

// Pages are told of touches in their own pixels, from the frame's top-left corner.
Vec2 framePixels(const Rect& frame, const Vec2& scenePoint) {
    const float scale = views::viewPixelsPerPoint();
    const Vec2 pixels = views::scenePointToViewPixels(scenePoint);
    return Vec2(pixels.x - frame.origin.x * scale, pixels.y - frame.origin.y * scale);
}

} // namespace

const GaleWebModule* webModule() {
    static const GaleWebModule* module = openWebModule();
    return module;
}

LinuxWebView::LinuxWebView() = default;

LinuxWebView::~LinuxWebView() {
    removeFromView();
    if (_page != nullptr) {
        _module->destroy(_page);
        _page = nullptr;
    }
}

bool LinuxWebView::ensurePage() {
    if (_page != nullptr) {
        return true;
    }
    if (_engineFailed) {
        return false;
    }
    _module = webModule();
    if (_module == nullptr) {
        _engineFailed = true;
        return false;
    }
    const GaleWebHost host = {this, decideNavigation, didFinish, didFail, takeFrame, terminated};
    int width = 0;
    int height = 0;
    pagePixelSize(&width, &height);
    char error[256] = "";
    _page = _module->create(&host, width, height, error, sizeof(error));
    if (_page == nullptr) {
        log("LinuxWebView: the web engine cannot start, so no page is shown: %s", error);
        _engineFailed = true;
        return false;
    }
    _module->setVisible(_page, _hidden ? 0 : 1);
    return true;
}

void LinuxWebView::pagePixelSize(int* width, int* height) const {
    const float scale = views::viewPixelsPerPoint();
    *width = std::max(1, static_cast<int>(_frame.size.width * scale + 0.5f));
    *height = std::max(1, static_cast<int>(_frame.size.height * scale + 0.5f));
}

void LinuxWebView::failWithoutEngine(const std::string& url) {
    const std::size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    if (_delegate && !_delegate->shouldStartLoad(url, scheme)) {
        return;
    }
    _requested = url;
    if (_delegate) {
        _delegate->didFailLoad(url);
    }
}

void LinuxWebView::addToView() {
    if (_inView) {
        return;
    }
    _inView = true;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _afterUpdateListener =
        dispatcher->addCustomEventListener("director_after_update", [this](EventCustom*) { afterUpdate(); });
    _afterDrawListener =
        dispatcher->addCustomEventListener("director_after_draw", [this](EventCustom*) { afterDraw(); });
    _touchListener = EventListenerTouchOneByOne::create();
    if (_touchListener != nullptr) {
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event*) { sendPointer(GALE_WEB_POINTER_MOTION, touch); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event*) { sendPointer(GALE_WEB_POINTER_RELEASE, touch); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event*) {
            sendPointer(GALE_WEB_POINTER_RELEASE, touch);
        };
        // Heard before every node: the page lies over the whole game view.
        dispatcher->addEventListenerWithFixedPriority(_touchListener, -1);
    }
}

void LinuxWebView::removeFromView() {
    if (!_inView) {
        return;
    }
    _inView = false;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(_afterUpdateListener);
    dispatcher->removeEventListener(_afterDrawListener);
    dispatcher->removeEventListener(_touchListener);
    _afterUpdateListener = nullptr;
    _afterDrawListener = nullptr;
    _touchListener = nullptr;
}

void LinuxWebView::setHidden(bool hidden) {
    _hidden = hidden;
    if (_page != nullptr) {
        _module->setVisible(_page, hidden ? 0 : 1);
    }
}

void LinuxWebView::setFrame(const Rect& frame) {
    _frame = frame;
    if (_page != nullptr) {
        int width = 0;
        int height = 0;
        pagePixelSize(&width, &height);
        _module->resize(_page, width, height);
    }
    layoutSprite();
}

namespace {

// The wrapper gives local bases as paths; the engine wants URLs.
std::string baseUri(const std::string& base) {
    return !base.empty() && base[0] == '/' ? "file://" + base : base;
}

} // namespace

void LinuxWebView::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                            const std::string& baseUrl) {
    if (!ensurePage()) {
        failWithoutEngine(baseUrl);
        return;
    }
    _module->loadBytes(_page, data.data(), data.size(), mimeType.c_str(), encoding.c_str(), baseUri(baseUrl).c_str());
}

void LinuxWebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    if (!ensurePage()) {
        failWithoutEngine(baseUrl);
        return;
    }
    _module->loadHtml(_page, html.c_str(), baseUri(baseUrl).c_str());
}

void LinuxWebView::loadRequest(const std::string& url) {
    if (!ensurePage()) {
        failWithoutEngine(url);
        return;
    }
    _requested = url;
    _module->loadUri(_page, url.c_str());
}

void LinuxWebView::evaluateJavaScript(const std::string& script) {
    if (_page != nullptr) {
        _module->runScript(_page, script.c_str());
    }
}

std::string LinuxWebView::currentRequestUrl() const {
    return _page != nullptr ? std::string(_module->currentUri(_page)) : _requested;
}

void LinuxWebView::stopLoading() {
    if (_page != nullptr) {
        _module->stop(_page);
    }
}

void LinuxWebView::reload() {
    if (_page != nullptr) {
        _module->reload(_page);
    }
}

void LinuxWebView::goBack() {
    if (_page != nullptr) {
        _module->goBack(_page);
    }
}

void LinuxWebView::goForward() {
    if (_page != nullptr) {
        _module->goForward(_page);
    }
}

bool LinuxWebView::canGoBack() const {
    return _page != nullptr && _module->canGoBack(_page) != 0;
}

bool LinuxWebView::canGoForward() const {
    return _page != nullptr && _module->canGoForward(_page) != 0;
}

void LinuxWebView::afterUpdate() {
    if (_page == nullptr) {
        return;
    }
    _module->pump();
    if (!_pixelsFresh) {
        return;
    }
    _pixelsFresh = false;
    const bool sameSize =
        _texture && _texture->getPixelsWide() == _pixelsWidth && _texture->getPixelsHigh() == _pixelsHeight;
    if (sameSize) {
        _texture->updateWithData(_pixels.data(), 0, 0, _pixelsWidth, _pixelsHeight);
        return;
    }
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    const Size size(static_cast<float>(_pixelsWidth), static_cast<float>(_pixelsHeight));
    if (!texture->initWithData(_pixels.data(), static_cast<std::int64_t>(_pixels.size()), PixelFormat::RGBA8888,
                               _pixelsWidth, _pixelsHeight, size)) {
        log("LinuxWebView: cannot make a texture of %d x %d for the page", _pixelsWidth, _pixelsHeight);
        return;
    }
    _texture = texture;
    _sprite = RefPtr<Sprite>(Sprite::createWithTexture(_texture.get()));
    if (_sprite) {
        _sprite->setAnchorPoint(Vec2::ZERO);
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED); // the page's pixels are premultiplied
    }
    layoutSprite();
}

void LinuxWebView::layoutSprite() {
    if (!_sprite || !_texture) {
        return;
    }
    const Rect box = views::sceneRectForViewFrame(_frame, false);
    _sprite->setScale(box.size.width / static_cast<float>(_texture->getPixelsWide()),
                      box.size.height / static_cast<float>(_texture->getPixelsHigh()));
    _sprite->setPosition(box.origin);
}

void LinuxWebView::afterDraw() {
    if (!_hidden && _sprite) {
        views::drawOverlay(_sprite.get());
    }
}

bool LinuxWebView::onTouchBegan(Touch* touch) {
    if (_page == nullptr || _hidden || !_inView) {
        return false;
    }
    if (!views::sceneRectForViewFrame(_frame, false).containsPoint(touch->getLocation())) {
        return false;
    }
    sendPointer(GALE_WEB_POINTER_MOTION, touch);
    sendPointer(GALE_WEB_POINTER_PRESS, touch);
    return true;
}

void LinuxWebView::sendPointer(int kind, Touch* touch) {
    if (_page == nullptr) {
        return;
    }
    const Vec2 at = framePixels(_frame, touch->getLocation());
    _module->pointer(_page, kind, static_cast<int>(at.x), static_cast<int>(at.y));
}

int LinuxWebView::decideNavigation(void* owner, const char* url) {
    auto* self = static_cast<LinuxWebView*>(owner);
    if (self->_delegate == nullptr) {
        return 1;
    }
    const std::string absolute(url);
    const std::size_t colon = absolute.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : absolute.substr(0, colon);
    return self->_delegate->shouldStartLoad(absolute, scheme) ? 1 : 0;
}

void LinuxWebView::didFinish(void* owner, const char*) {
    auto* self = static_cast<LinuxWebView*>(owner);
    if (self->_delegate != nullptr) {
        self->_delegate->didFinishLoad();
    }
}

void LinuxWebView::didFail(void* owner, const char* url) {
    auto* self = static_cast<LinuxWebView*>(owner);
    if (self->_delegate != nullptr) {
        self->_delegate->didFailLoad(url);
    }
}

void LinuxWebView::takeFrame(void* owner, const std::uint8_t* pixels, int width, int height, int stride) {
    auto* self = static_cast<LinuxWebView*>(owner);
    if (width <= 0 || height <= 0 || stride < width * 4) {
        return;
    }
    // B, G, R, A in memory to the texture's R, G, B, A; rows top first, as the texture wants them.
    self->_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = self->_pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    self->_pixelsWidth = width;
    self->_pixelsHeight = height;
    self->_pixelsFresh = true;
}

void LinuxWebView::terminated(void* owner, const char* reason) {
    auto* self = static_cast<LinuxWebView*>(owner);
    log("LinuxWebView: %s", reason);
    if (self->_delegate != nullptr) {
        self->_delegate->didFailLoad(self->currentRequestUrl());
    }
}

} // namespace gale
