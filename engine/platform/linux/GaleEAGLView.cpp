/*
 * Builds the view's surface and routes the desktop's input and text into the engine.
 * `setupSurface` makes either an offscreen GLES2 renderer or an SDL window with ES2 attributes
 * taken from the pixel and depth formats, then a renderer for that window. `viewWithFrame` calls
 * it and leaves the reason for any failure in a file-level string. `layoutSubviews` resizes the
 * buffers and draws at once, and `swapBuffers` writes the captures waiting, discards depth and
 * presents. The constructor wires DesktopInput's callbacks to the touch, key, text and wheel
 * methods; first-responder changes switch SDL text input and post keyboard notices to the
 * IMEDispatcher.
 */
#include "platform/linux/GaleEAGLView.h"

#include "core/Log.h"
#include "renderer/Image.h"
#include "platform/linux/GaleES2Renderer.h"
#include "platform/linux/SDLFunctions.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/GLView.h"
#include "scene/IMEDispatcher.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <utility>

namespace gale {

namespace {
// Read by `setupSurface` as each view is made, so a change affects later views only.
GaleEAGLView::SurfaceKind g_surfaceKind = GaleEAGLView::SurfaceKind::WINDOW;
// The default `getMainScreenBounds` answers until `setMainScreenBounds` replaces it.
Rect g_mainScreenBounds(0, 0, 540, 960); // points

// Each touches* method caps its count with this before forwarding, so touches past the tenth in a
// batch are not passed on.
constexpr int kMaxTouchesPerBatch = 10;

// Looked up through EGL on the first call and kept in a function-local static; null when the
// driver lacks the extension, which `setupSurface` records in `_discardFramebufferSupported`.
PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferFunction() {
    static const auto function =
        reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
    return function;
}
} // namespace

void GaleEAGLView::setSurfaceKind(SurfaceKind kind) { g_surfaceKind = kind; }

GaleEAGLView::SurfaceKind GaleEAGLView::getSurfaceKind() { return g_surfaceKind; }

VideoHold GaleEAGLView::connectWindowSystem(std::string& why) {
    VideoHold video = VideoHold::start(why);
    if (!video) {
        return video;
    }
    // SDL falls back to a driver that draws into memory when no display server answers.
    const std::string name = video.driverName();
    // Example: driver "dummy" gives why = "no display server answers; SDL has only its dummy
    // driver"; an empty name is reported as "null".
    if (name.empty() || name == "offscreen" || name == "dummy") {
        why = "no display server answers; SDL has only its " + (name.empty() ? std::string("null") : name) + " driver";
        return VideoHold();
    }
    return video;
}

void GaleEAGLView::setMainScreenBounds(const Rect& bounds) { g_mainScreenBounds = bounds; }

Rect GaleEAGLView::getMainScreenBounds() { return g_mainScreenBounds; }

unsigned GaleEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    // Only the exact 565 text selects RGB565; the RGBA8 constant, and any misspelling, select
    // RGBA8.
    return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

// Each sink callback forwards to a member of this view. The text callbacks measure with strlen, so
// only the bytes before the first NUL are dispatched.
GaleEAGLView::GaleEAGLView()
    : _input(DesktopInput::Sink{
          [this](int n, const intptr_t ids[], const float xs[], const float ys[]) { touchesBegan(n, ids, xs, ys); },
          [this](int n, const intptr_t ids[], const float xs[], const float ys[]) { touchesMoved(n, ids, xs, ys); },
          [this](int n, const intptr_t ids[], const float xs[], const float ys[]) { touchesEnded(n, ids, xs, ys); },
          [this](int n, const intptr_t ids[], const float xs[], const float ys[]) {
              touchesCancelled(n, ids, xs, ys);
          },
          [this](bool pressed) { dispatchBackKey(pressed); },
          [this](const char* text) { insertText(text, std::strlen(text)); },
          [this](const char* text) { setMarkedText(text); },
          [this] { deleteBackward(); },
          [this](float lines) { dispatchWheel(lines); },
      }) {}

GaleEAGLView* GaleEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                          bool preserveBackbuffer, bool multiSampling, unsigned numberOfSamples) {
    auto* view = new GaleEAGLView();
    // The fields are stored before `setupSurface`, which reads every one of them to choose formats
    // and sizes.
    view->_frame = frame;
    view->_pixelformat = pixelFormat;
    view->_depthFormat = depthFormat;
    view->_preserveBackbuffer = preserveBackbuffer;
    view->_multiSampling = multiSampling;
    view->_requestedSamples = numberOfSamples;
    if (!view->setupSurface()) {
        view->release();
        return nullptr;
    }
    // Only a view whose surface was made reaches the pool; a failed one is released at once and
    // the caller gets null.
    view->autorelease();
    return view;
}

namespace {
// Written by each failing `setupSurface` and never cleared by a success, so it can still hold an
// earlier reason after a later view succeeds.
std::string g_surfaceFailure;
} // namespace

const std::string& GaleEAGLView::surfaceFailure() { return g_surfaceFailure; }

bool GaleEAGLView::setupSurface() {
    const unsigned glPixelFormat = convertPixelFormat(_pixelformat);
    // Points are truncated: a 540.7-point width gives 540, and a frame under one point on either
    // axis fails as having no size.
    const int width = static_cast<int>(_frame.size.width);
    const int height = static_cast<int>(_frame.size.height);
    if (width <= 0 || height <= 0) {
        g_surfaceFailure = "the frame has no size";
        return false;
    }
    std::string why;
    if (g_surfaceKind == SurfaceKind::OFFSCREEN) {
        _renderer = GaleES2Renderer::createOffscreen(_depthFormat, glPixelFormat, _multiSampling, _requestedSamples);
        // Set beforehand; it is read only when `createOffscreen` returns null.
        why = "no offscreen GLES2 context"; // EGL's own lines say more
    } else {
        // Kept in `_video` for the view's life; the destructor releases it after the window.
        _video = VideoHold::start(why);
        if (!_video) {
            why = "no video: " + why;
        } else {
            const SDLFunctions* sdl = sdlFunctions(); // loaded: it started video
            const bool rgba8 = glPixelFormat == GL_RGBA8_OES;
            sdl->glSetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            sdl->glSetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            sdl->glSetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            // Channel sizes: RGBA8 asks 8/8/8/8, RGB565 asks 5/6/5 with no alpha.
            sdl->glSetAttribute(SDL_GL_RED_SIZE, rgba8 ? 8 : 5);
            sdl->glSetAttribute(SDL_GL_GREEN_SIZE, rgba8 ? 8 : 6);
            sdl->glSetAttribute(SDL_GL_BLUE_SIZE, rgba8 ? 8 : 5);
            sdl->glSetAttribute(SDL_GL_ALPHA_SIZE, rgba8 ? 8 : 0);
            // GL_DEPTH24_STENCIL8_OES asks 24 depth and 8 stencil bits; any other nonzero format
            // 16 depth and no stencil; 0 neither.
            sdl->glSetAttribute(SDL_GL_DEPTH_SIZE,
                                _depthFormat == GL_DEPTH24_STENCIL8_OES ? 24 : (_depthFormat != 0 ? 16 : 0));
            sdl->glSetAttribute(SDL_GL_STENCIL_SIZE, _depthFormat == GL_DEPTH24_STENCIL8_OES ? 8 : 0);
            sdl->glSetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            // The window is sized in points; with ALLOW_HIGHDPI its drawable may hold more pixels,
            // measured below.
            _window = sdl->createWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
            if (!_window) {
                why = sdl->getError();
            } else {
                _renderer = GaleES2Renderer::createForWindow(_window, _depthFormat, glPixelFormat, _multiSampling,
                                                             _requestedSamples, why);
            }
        }
    }
    // Every failing path reaches here with `why` filled: no video, no window, or the renderer's
    // own reason.
    if (!_renderer) {
        g_surfaceFailure = why;
        return false;
    }
    if (_window) {
        const SDLFunctions* sdl = sdlFunctions(); // loaded: it made the window
        // Vsync'd presentation where the driver has it; the frame timer paces where it has not.
        if (sdl->glSetSwapInterval(1) != 0) {
            log("GaleEAGLView: no vsync (%s); the frame timer paces alone", sdl->getError());
        }
        int pixelWidth = 0;
        int pixelHeight = 0;
        sdl->glGetDrawableSize(_window, &pixelWidth, &pixelHeight);
        // Example: a 540-point window whose drawable is 1080 pixels wide gives 2.0; a drawable
        // width of 0 keeps 1.0. Offscreen views skip this block and keep 1.0.
        _contentScaleFactor = pixelWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(width) : 1.0f;
        // Desktops start text input by default; the view turns it on as first responder only.
        sdl->stopTextInput();
    }
    _discardFramebufferSupported = discardFramebufferFunction() != nullptr;
    // Given in pixels, e.g. 1080 x 1920 at scale 2, so input coordinates match the surface.
    _input.setViewSize(static_cast<float>(getWidth()), static_cast<float>(getHeight()), _contentScaleFactor);
    checkGLErrorWithContext("GaleEAGLView::setupSurface", __LINE__);
    return true;
}

// The GL view is told first so it can forget this view; the renderer and its context go before the
// window, the video hold last.
GaleEAGLView::~GaleEAGLView() {
    if (_whenViewGoes) {
        _whenViewGoes();
    }
    _renderer.reset();
    if (_window) {
        sdlFunctions()->destroyWindow(_window);
    }
    _video.release(); // after the window: the last stop closes the display's connection
}

// The `_onScreen` flag pairs this retain with the single release in `removeFromSuperview`, so
// repeated calls never stack references.
void GaleEAGLView::addToWindow() {
    if (_onScreen) {
        return;
    }
    _onScreen = true;
    retain();
    if (_window) {
        sdlFunctions()->showWindow(_window);
    }
}

void GaleEAGLView::removeFromSuperview() {
    if (!_onScreen) {
        return;
    }
    _onScreen = false;
    if (_window) {
        sdlFunctions()->hideWindow(_window);
    }
    // The release comes after the window is hidden, once the members are no longer used.
    release();
}

int GaleEAGLView::getWidth() const {
    // The point width is truncated before scaling and the product again: 540.7 points at 1.5 gives
    // 540 * 1.5 = 810.
    return static_cast<int>(std::trunc(_frame.size.width) * _contentScaleFactor);
}

int GaleEAGLView::getHeight() const {
    return static_cast<int>(std::trunc(_frame.size.height) * _contentScaleFactor);
}

void GaleEAGLView::layoutSubviews() {
    // Cleared before the context check, so a refused context does not leave the layout pending for
    // `layoutIfNeeded`.
    _needsLayout = false;
    if (!makeContextCurrent()) {
        return;
    }
    _renderer->resizeFromLayer(getWidth(), getHeight());
    // Taken from the renderer, not from getWidth/getHeight; `readPixels` and the surface
    // conversions use this size.
    _size = _renderer->backingSize();
    _input.setViewSize(static_cast<float>(getWidth()), static_cast<float>(getHeight()), _contentScaleFactor);
    // New storage holds nothing defined; the surface starts opaque black, as a screen does.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // One frame drawn at once so the new storage shows the scene, not just the black clear.
    if (Director* director = Service<Director>::get()) {
        director->drawScene();
    }
}

void GaleEAGLView::layoutIfNeeded() {
    if (_needsLayout) {
        layoutSubviews();
    }
}

bool GaleEAGLView::makeContextCurrent() { return _renderer && _renderer->makeCurrent(); }

// A path already waiting is reused rather than added again. Example: "a.png" asked twice with
// callbacks f and g gives one entry, one write, and both f and g told.
void GaleEAGLView::captureNextFrame(const std::string& path, CaptureDone done) {
    auto same = std::find_if(_captures.begin(), _captures.end(),
                             [&path](const PendingCapture& capture) { return capture.path == path; });
    if (same == _captures.end()) {
        same = _captures.insert(_captures.end(), PendingCapture{path, {}});
    }
    // Empty callbacks are not stored, keeping every stored one callable.
    if (done) {
        same->done.push_back(std::move(done));
    }
}

void GaleEAGLView::swapBuffers() {
    if (!_captures.empty()) {
        // Taken out first: a callback may ask for the next frame's pictures.
        const std::vector<PendingCapture> captures = std::exchange(_captures, {});
        for (const PendingCapture& capture : captures) {
            // Captures read the frame buffer before `present`, as drawn for this frame.
            const bool written = captureNow(capture.path);
            for (const CaptureDone& done : capture.done) {
                done(written);
            }
        }
    }
    // Skipped when the view asked for no depth buffer, since there is nothing to discard.
    if (_discardFramebufferSupported && _depthFormat != 0) {
        // The depth of a finished frame is never read again. A window's own frame buffer names its
        // buffers, a frame buffer object its attachments.
        const GLenum attachment = _renderer->isOffscreen() ? GL_DEPTH_ATTACHMENT : GL_DEPTH_EXT;
        discardFramebufferFunction()(GL_FRAMEBUFFER, 1, &attachment);
    }
    _renderer->present();
}

std::vector<std::uint8_t> GaleEAGLView::readPixels(int& width, int& height) {
    // From the size at the last layout; before any layout both are 0 and nothing is read.
    width = static_cast<int>(_size.width);
    height = static_cast<int>(_size.height);
    std::vector<std::uint8_t> pixels;
    if (width <= 0 || height <= 0) {
        width = height = 0;
        return pixels;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    pixels.resize(stride * static_cast<std::size_t>(height));
    // Alignment 1 packs rows at exactly width * 4 bytes, matching `stride` with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom first.
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in; with an odd height the middle row stays. Height 5 swaps rows
    // 0 and 4, then 1 and 3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        auto* a = pixels.data() + static_cast<std::size_t>(top) * stride;
        auto* b = pixels.data() + static_cast<std::size_t>(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return pixels;
}

GaleEAGLView::CaptureType GaleEAGLView::captureTypeFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // The extension counts only after the last slash: "dir.v2/shot" is NONE, "a.tar.PNG" lowers to
    // ".png" and is PNG, "shot." gives "." and is NONE.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return CaptureType::NONE;
    }
    std::string extension = path.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension == ".png") {
        return CaptureType::PNG;
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return CaptureType::JPEG;
    }
    return CaptureType::NONE;
}

bool GaleEAGLView::captureNow(const std::string& path) {
    const CaptureType type = captureTypeFor(path);
    if (type == CaptureType::NONE) {
        log("GaleEAGLView: [%s] not captured: the name must end in .png, .jpg or .jpeg", path.c_str());
        return false;
    }
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = readPixels(width, height);
    // The captured frame is opaque pixels as drawn: saved as they stand, alpha kept.
    Image image;
    // A failure to build the image returns false without a log line of its own here.
    if (!image.initWithRawData(pixels.data(), static_cast<std::int64_t>(pixels.size()), width, height, 8, false)) {
        return false;
    }
    return image.saveToFile(path, type == CaptureType::PNG ? Image::Format::PNG : Image::Format::JPG, false);
}

bool GaleEAGLView::handleEvent(const SDL_Event& event) { return _input.handleEvent(event); }

void GaleEAGLView::dispatchBackKey(bool pressed) {
    // Nothing is sent while there is no GL view or it has no dispatcher.
    EventDispatcher* dispatcher = _glview ? _glview->getEventDispatcher() : nullptr;
    if (dispatcher) {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, pressed);
        dispatcher->dispatchEvent(&event);
    }
}

void dispatchMouseWheel(EventDispatcher& dispatcher, float lines) {
    // The MouseWheel lives on this stack frame, so a listener must copy `lines` during the
    // dispatch.
    MouseWheel wheel;
    wheel.lines = lines;
    EventCustom event(kMouseWheelEvent);
    event.setUserData(&wheel);
    dispatcher.dispatchEvent(&event);
}

void GaleEAGLView::dispatchWheel(float lines) {
    if (EventDispatcher* dispatcher = _glview ? _glview->getEventDispatcher() : nullptr) {
        dispatchMouseWheel(*dispatcher, lines);
    }
}

void GaleEAGLView::touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    // The keyboard check runs before forwarding, so text-field editing ends before the touch
    // reaches the scene.
    if (_isKeyboardShown) {
        handleTouchesAfterKeyboardShow();
    }
    if (_glview) {
        _glview->handleTouchesBegin(std::min(count, kMaxTouchesPerBatch), ids, xs, ys);
    }
}

void GaleEAGLView::touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    if (_glview) {
        _glview->handleTouchesMove(std::min(count, kMaxTouchesPerBatch), ids, xs, ys);
    }
}

void GaleEAGLView::touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    if (_glview) {
        _glview->handleTouchesEnd(std::min(count, kMaxTouchesPerBatch), ids, xs, ys);
    }
}

void GaleEAGLView::touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    if (_glview) {
        _glview->handleTouchesCancel(std::min(count, kMaxTouchesPerBatch), ids, xs, ys);
    }
}

void GaleEAGLView::handleTouchesAfterKeyboardShow() {
    // A copy: resigning tells the field's owner, which may take fields off the view.
    const std::list<IMEDelegate*> subviews = IMEDispatcher::sharedDispatcher()->getDelegates();
    for (IMEDelegate* subview : subviews) {
        auto* field = dynamic_cast<IMETextField*>(subview);
        // Only the first field found that is first responder resigns; the rest of the walk is
        // skipped.
        if (field && field->isFirstResponder()) {
            field->resignFirstResponder();
            return;
        }
    }
}

Vec2 GaleEAGLView::convertPointFromViewToSurface(const Vec2& point, const Rect& bounds, const Size& surfaceSize) {
    const Size& box = bounds.size;
    // Example: (270, 480) in 540 x 960 bounds with a 1080 x 1920 surface maps to (540, 960).
    const float x = box.width > 0 ? (point.x - bounds.origin.x) / box.width * surfaceSize.width : 0.0f;
    const float y = box.height > 0 ? (point.y - bounds.origin.y) / box.height * surfaceSize.height : 0.0f;
    return Vec2(x, y);
}

Rect GaleEAGLView::convertRectFromViewToSurface(const Rect& rect, const Rect& bounds, const Size& surfaceSize) {
    const Size& box = bounds.size;
    const Vec2 origin = convertPointFromViewToSurface(rect.origin, bounds, surfaceSize);
    // Width and height are only scaled; the bounds origin moves the rect's origin alone.
    const float width = box.width > 0 ? rect.size.width * surfaceSize.width / box.width : 0.0f;
    const float height = box.height > 0 ? rect.size.height * surfaceSize.height / box.height : 0.0f;
    return Rect(origin.x, origin.y, width, height);
}

bool GaleEAGLView::becomeFirstResponder() {
    // A view already first responder returns at once, so no second pair of show notices is posted.
    if (_firstResponder) {
        return true;
    }
    _firstResponder = true;
    _input.setTextInputActive(true); // keys are text now, not touches
    if (_window) {
        sdlFunctions()->startTextInput();
    }
    postKeyboardNotices(true);
    return true;
}

bool GaleEAGLView::resignFirstResponder() {
    if (!_firstResponder) {
        return true;
    }
    _firstResponder = false;
    // The marked text is discarded here, not committed as `unmarkText` would.
    _markedText.clear();
    _input.setTextInputActive(false);
    if (_window) {
        sdlFunctions()->stopTextInput();
    }
    postKeyboardNotices(false);
    return true;
}

void GaleEAGLView::insertText(const char* text, std::size_t length) {
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
}

void GaleEAGLView::deleteBackward() {
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void GaleEAGLView::unmarkText() {
    if (_markedText.empty()) {
        return;
    }
    // Taken out before dispatching, so a call that re-enters during the dispatch finds no marked
    // text.
    const std::string text = std::exchange(_markedText, std::string());
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

Rect GaleEAGLView::convertKeyboardRect(const Rect& rect, const Size& viewSize, float contentScale,
                                       const GLView& glview, bool isBeginRect) {
    // Flips y from top-left to bottom-left: in a 960-point view a zero-height keyboard at y = 960
    // lands at y = 0.
    Rect out(rect.origin.x, viewSize.height - rect.origin.y - rect.size.height, rect.size.width, rect.size.height);
    out = Rect(out.origin.x * contentScale, out.origin.y * contentScale, out.size.width * contentScale,
               out.size.height * contentScale);
    // A viewport that starts below the window moves the keyboard's lower edge with it.
    const float viewportY = glview.getViewPortRect().origin.y;
    // Example: viewport y of -20 lowers the begin rect's origin by 20 and adds 20 to both rects'
    // heights.
    if (viewportY < 0) {
        if (isBeginRect) {
            out.origin.y += viewportY;
        }
        out.size.height -= viewportY;
    }
    // A zero scale is taken as 1 so the division below never divides by zero.
    const float scaleX = glview.getScaleX() != 0 ? glview.getScaleX() : 1.0f;
    const float scaleY = glview.getScaleY() != 0 ? glview.getScaleY() : 1.0f;
    return Rect(out.origin.x / scaleX, out.origin.y / scaleY, out.size.width / scaleX, out.size.height / scaleY);
}

void GaleEAGLView::postKeyboardNotices(bool show) {
    IMEKeyboardNotificationInfo info;
    if (_glview) {
        // A zero-height keyboard at the bottom edge; without a GL view both rects stay
        // default-constructed.
        const Rect keyboard(0, _frame.size.height, _frame.size.width, 0); // no height, at the bottom
        info.begin = convertKeyboardRect(keyboard, _frame.size, _contentScaleFactor, *_glview, true);
        info.end = convertKeyboardRect(keyboard, _frame.size, _contentScaleFactor, *_glview, false);
    }
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    // The flag is set after will-show and did-show, and cleared between will-hide and did-hide, so
    // handlers of did-hide already see it cleared.
    if (show) {
        dispatcher->dispatchKeyboardWillShow(info);
        dispatcher->dispatchKeyboardDidShow(info);
        _isKeyboardShown = true;
    } else {
        dispatcher->dispatchKeyboardWillHide(info);
        _isKeyboardShown = false;
        dispatcher->dispatchKeyboardDidHide(info);
    }
}

} // namespace gale
