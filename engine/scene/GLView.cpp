/*
 * Computes the GL view's geometry: the process-wide context attributes, the frame and design
 * sizes, and the scales and centred viewport that the resolution policy derives from them.
 * setDesignResolutionSize stores the size and policy and calls updateDesignResolutionSize, which
 * recomputes the scales and viewport and reports the design size to the listener. setFrameSize
 * recomputes nothing. The viewport, scissor and conversion helpers all map between design units
 * and pixels through the same scales and viewport origin. The destructor releases the touches
 * still held in either slot array.
 */
#include "scene/GLView.h"

#include "renderer/GLViewport.h"
#include "scene/EventDispatcher.h"
#include "scene/Touch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gale {

namespace {
// This holds the struct's defaults until set; the getter returns a copy.
GLContextAttrs g_glContextAttrs; // process-wide; the game sets it before the surface is made
} // namespace

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) { g_glContextAttrs = attrs; }

GLContextAttrs GLView::getGLContextAttrs() { return g_glContextAttrs; }

GLView::GLView() = default;

GLView::~GLView() {
    // Fingers still down when the view goes take their touches with them.
    for (auto* slots : {&_touches, &_spareTouches}) {
        for (Touch*& touch : *slots) {
            if (touch) {
                // The slot is nulled before the release, so the array never keeps a released
                // pointer.
                std::exchange(touch, nullptr)->release();
            }
        }
    }
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    // This discards any earlier design size; the scales and viewport keep their old values until
    // the next update.
    _designResolutionSize = _screenSize;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A zero width or height returns before anything is stored, so the previous size and policy
    // stay.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // Negated tests so that a NaN size also stops the update.
    if (!(_screenSize.width > 0.0f) || !(_screenSize.height > 0.0f) || !(_designResolutionSize.width > 0.0f) ||
        !(_designResolutionSize.height > 0.0f)) {
        return;
    }
    // Example with a 1920x1080 frame and a 960x640 design: scaleX is 2 and scaleY is 1.6875.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // NO_BORDER takes the larger scale, 2, so the design fills the frame and overhangs it. The
        // viewport is 1920x1280 at origin (0, -100).
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // SHOW_ALL takes the smaller scale, 1.6875, so the viewport is 1620x1080 at origin (150,
        // 0).
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The design width grows to fill the frame: ceil(1920 / 1.6875) = ceil(1137.78) = 1138.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNSET:
        break;
    }

    // The viewport is centred in the frame; its origin goes negative when the scaled design is
    // larger than the frame.
    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Only the owner this view belongs to (its director) hears of it.
    if (_designResolutionListener) {
        _designResolutionListener(_designResolutionSize);
    }
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // In the NO_BORDER example this gives (960, 540) design units of the 960x640 area.
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // In the NO_BORDER example this gives (0, 50), the 50 rows cut off at top and bottom.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // Each value is scaled, shifted by the viewport origin and truncated toward zero by the int
    // cast.
    GL::setViewport(static_cast<int>(x * _scaleX + _viewPortRect.origin.x),
                    static_cast<int>(y * _scaleY + _viewPortRect.origin.y), static_cast<int>(w * _scaleX),
                    static_cast<int>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    GL::setScissor(static_cast<int>(x * _scaleX + _viewPortRect.origin.x),
                   static_cast<int>(y * _scaleY + _viewPortRect.origin.y), static_cast<int>(w * _scaleX),
                   static_cast<int>(h * _scaleY));
}

bool GLView::isScissorEnabled() const { return GL::isScissorEnabled(); }

Rect GLView::getScissorRect() const {
    const Rect box = GL::getScissorBox();
    // This is the inverse of setScissorInPoints, apart from the truncation to whole pixels.
    return Rect((box.origin.x - _viewPortRect.origin.x) / _scaleX, (box.origin.y - _viewPortRect.origin.y) / _scaleY,
                box.size.width / _scaleX, box.size.height / _scaleY);
}

Vec2 GLView::convertToDesign(float x, float y) const {
    // In the NO_BORDER example, pixel (960, 540) maps to (960 / 2, (540 + 100) / 2) = (480, 320),
    // the centre of the design area.
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

} // namespace gale
