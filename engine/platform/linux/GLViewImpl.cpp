/*
 * Builds the engine's GL view around one GaleEAGLView. The surface formats are static, start as
 * RGB565 with 16-bit depth, and are upgraded by convertAttrs from the context attributes just
 * before initWithRect makes a view. adoptView links both sides: the view holds a back-pointer to
 * this GL view and a callback that clears _eaglview, after which every forwarding method does
 * nothing. end stops the director's frame callbacks, detaches and removes the view, then drops
 * this object's own reference.
 */
#include "platform/linux/GLViewImpl.h"

#include "core/Log.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/linux/GaleEAGLView.h"

#include <new>
#include <utility>

namespace gale {

namespace {
constexpr unsigned kDepthComponent16 = 0x81A5;
constexpr unsigned kDepth24Stencil8 = 0x88F0;
} // namespace

const char* GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
unsigned GLViewImpl::_depthFormat = kDepthComponent16;

void GLViewImpl::convertAttrs() {
    const GLContextAttrs attrs = getGLContextAttrs();
    // Only an exact 8/8/8/8 upgrades: 8/8/8/0 keeps RGB565. The formats are never set back, so an
    // upgrade holds for every later view.
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
        _pixelFormat = kEAGLColorFormatRGBA8;
    }
    if (attrs.depthBits == 24 && attrs.stencilBits == 8) {
        _depthFormat = kDepth24Stencil8;
    }
}

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglview) {
    if (!eaglview) {
        return nullptr;
    }
    // With nothrow a failed allocation answers null instead of throwing.
    auto* glview = new (std::nothrow) GLViewImpl();
    if (!glview) {
        return nullptr;
    }
    glview->adoptView(static_cast<GaleEAGLView*>(eaglview));
    glview->autorelease();
    return glview;
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    auto* glview = new (std::nothrow) GLViewImpl();
    if (!glview) {
        return nullptr;
    }
    // On failure the object is released at once and never reaches the autorelease pool.
    if (!glview->initWithFullScreen(viewName)) {
        glview->release();
        return nullptr;
    }
    glview->autorelease();
    return glview;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    return initWithRect(viewName, GaleEAGLView::getMainScreenBounds(), 1.0f);
}

bool GLViewImpl::initWithRect(const std::string&, const Rect& rect, float) {
    // Must run first: viewWithFrame reads the formats it sets.
    convertAttrs();
    GaleEAGLView* view = GaleEAGLView::viewWithFrame(rect, _pixelFormat, _depthFormat, false, false, 0);
    if (!view) {
        log("OpenGL ES 2.O is required.");
        return false;
    }
    adoptView(view);
    return true;
}

void GLViewImpl::adoptView(GaleEAGLView* view) {
    _eaglview = view;
    // Once the view runs this callback, swap, keyboard and scale calls on this GL view do nothing.
    view->setGLView(this, [this] { _eaglview = nullptr; });
    setFrameSize(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
}

GLViewImpl::~GLViewImpl() {
    // Detaches only when the view still points back here, so a link another GL view has since
    // taken is left alone.
    if (_eaglview && _eaglview->getGLView() == this) {
        _eaglview->setGLView(nullptr);
    }
}

void GLViewImpl::end() {
    // The director caller goes first, so no frame callback reaches a view being taken down.
    GaleDirectorCaller::destroy();
    if (_eaglview) {
        _eaglview->setGLView(nullptr);
        // Emptying _eaglview makes later forwarding calls do nothing.
        GaleEAGLView* view = std::exchange(_eaglview, nullptr);
        view->removeFromSuperview();
    }
    // May free this object, so no member is touched after it.
    release();
}

void GLViewImpl::swapBuffers() {
    if (_eaglview) {
        _eaglview->swapBuffers();
    }
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    if (!_eaglview) {
        return;
    }
    if (open) {
        _eaglview->becomeFirstResponder();
    } else {
        _eaglview->resignFirstResponder();
    }
}

bool GLViewImpl::setContentScaleFactor(float factor) {
    // Stored even without a view; the answer is always true.
    _scaleX = _scaleY = factor;
    if (_eaglview) {
        _eaglview->setNeedsLayout();
    }
    return true;
}

// Without a view the factor reads 1.0 whatever _scaleX holds.
float GLViewImpl::getContentScaleFactor() const { return _eaglview ? _eaglview->contentScaleFactor() : 1.0f; }

} // namespace gale
