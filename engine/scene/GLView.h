// GLView - the engine's picture of the drawing surface: the frame size in pixels, the design
// resolution the game draws in, the policy that maps one onto the other, and the scales and viewport
// that follow. Raw touches enter the engine here: the platform view reports batches of ids and pixel
// positions, and the GL view gives each finger one of its slots and a Touch and dispatches touch
// events through the event dispatcher it was given.
// Abstract: the platform layer supplies the surface, presentation and the on-screen keyboard.
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vec2.h"
#include "scene/Event.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gale {

class EventDispatcher;
class Touch;

/// Bit counts of the GL surface the platform makes.
struct GLContextAttrs {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
};

enum class ResolutionPolicy : std::int32_t {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNSET = 5,
};

class GLView : public Ref {
public:
    /// The process-wide surface attributes, (5, 6, 5, 0, 16, 0) until set.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    ~GLView() override;

    // The platform's part.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    /// Shows (true) or hides the on-screen keyboard.
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    /// The director calls this at the start of every frame.
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    /// Frame size = design size = (width, height); nothing is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameScale(float) {}
    virtual float getFrameScale() const { return 1.0f; }
    virtual int getPixelRatio() const { return 1; }
    virtual bool setContentScaleFactor(float) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    /// The platform's native view (opaque), or null.
    virtual void* getEAGLView() const { return nullptr; }

    /// The part of the design area on screen: under NO_BORDER the frame seen through the scale,
    /// otherwise the design size.
    virtual Size getVisibleSize() const;
    /// (0, 0) except under NO_BORDER, where the design area overhangs the frame.
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    /// Stores the design size and policy and recomputes scales and viewport. A width or height of 0
    /// stores nothing; while any of the four sizes is not positive the scales and viewport stay.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    /// GL viewport for a rectangle in design units (truncated to whole pixels).
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    /// GL scissor box for a rectangle in design units (truncated to whole pixels).
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled() const;
    /// The GL scissor box in design units.
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }
    const std::string& getViewName() const { return _viewName; }

    // Touch intake. Positions are pixels in the view, origin top left, y downwards; ids name a
    // finger for its whole life. A batch holds at most 10 touches.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    /// The viewport in pixels; its origin may be negative under NO_BORDER.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    /// A pixel position in the view as design units from the top left of the design area.
    Vec2 convertToDesign(float x, float y) const;
    /// The transform from scene coordinates to clip space (projection x model-view) that touches are
    /// converted back through; the director sets it with every projection and at each frame's start.
    /// Touches of a view that was never given one convert through its dispatcher's point converter.
    void setClipTransform(const Mat4& clipTransform) {
        _clipTransform = clipTransform;
        _hasClipTransform = true;
    }
    bool hasClipTransform() const { return _hasClipTransform; }
    /// A design point (origin top left, y down) in scene coordinates: through the inverse of the clip
    /// transform at the window plane's depth. The point as it is while the design size has no area.
    Vec2 convertToGL(const Vec2& designPoint) const;

    /// Called with the new design size whenever it changes (the director that shows this view sets
    /// it, and clears it before it lets the view go); empty for none.
    void setDesignResolutionListener(std::function<void(const Size&)> listener) {
        _designResolutionListener = std::move(listener);
    }

    /// Where touch events go (retained); the director gives its own with `setOpenGLView`. Without
    /// one, touches still take and free their slots but nothing is dispatched. Given one, every free
    /// slot gets a spare touch, so a finger landing later makes none.
    void setEventDispatcher(EventDispatcher* dispatcher);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }

protected:
    GLView();

    void updateDesignResolutionSize();

    Size _screenSize;           // pixels
    Size _designResolutionSize; // design units
    Rect _viewPortRect;         // pixels
    std::string _viewName;
    float _scaleX = 1.0f; // pixels per design unit
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
    Mat4 _clipTransform;
    bool _hasClipTransform = false;
    std::function<void(const Size&)> _designResolutionListener;

private:
    static constexpr int kMaxTouches = 15;

    enum class TouchPhase { ENDED, CANCELLED };
    void handleTouchesOfEndOrCancel(TouchPhase phase, int num, const intptr_t ids[], const float xs[],
                                    const float ys[]);
    /// Takes the lowest free slot; -1 when all are taken.
    int takeUnusedIndex();
    void freeIndex(int index);

    /// The slot of the live finger `id`; -1 when no live finger has it.
    int slotOfFinger(intptr_t id) const;
    /// A touch for a finger entering `index`: the slot's spare when nothing else holds it, else a new one.
    Touch* touchForSlot(int index);
    /// A new touch converting its locations through this view; null when it cannot be allocated.
    Touch* makeTouch();
    /// Dispatches the batch through the view's event (a nested dispatch uses an event of its own).
    void dispatchTouches(EventTouch::EventCode code, Touch* const* touches, std::size_t count);

    // The touch slots: one Touch per finger down (owned, null when free), the slots taken (bit i for
    // slot i) and the platform's id of the finger in each taken slot. A slot keeps its last touch as
    // a spare once the finger lifts (and has one from the moment a dispatcher is set), so pressing
    // reuses it.
    std::array<Touch*, kMaxTouches> _touches{};
    std::array<Touch*, kMaxTouches> _spareTouches{};
    std::array<intptr_t, kMaxTouches> _fingerIds{};
    std::uint32_t _indexBitsUsed = 0;
    RefPtr<EventDispatcher> _eventDispatcher;
    EventTouch _touchEvent; // reused by each dispatch
    bool _dispatchingTouches = false;
};

} // namespace gale
