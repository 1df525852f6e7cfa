// GaleEAGLView - the one view the whole game is drawn on: an SDL2 window with a GLES2 context, or a
// fixed-size offscreen surface when there is no display. It owns the frame buffers (through
// GaleES2Renderer), presents each frame and can capture a frame as a PNG or JPEG. It owns the desktop's
// input too: SDL events handed to `handleEvent` become touch batches in pixels for its own GL view,
// and while it is the keyboard's first responder, typed text for the engine's IMEDispatcher.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "platform/linux/DesktopInput.h"
#include "platform/linux/VideoHold.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace gale {

class GaleES2Renderer;
class EventDispatcher;
class GLView;
namespace test {
class GaleEAGLViewTestHook;
}

/// The drawable colour formats.
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
inline constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";

/// The custom event a view sends through its GL view's dispatcher for each turn of the mouse wheel;
/// its user data points at a MouseWheel that lives for the dispatch alone.
inline constexpr const char* kMouseWheelEvent = "event_mouse_wheel";
struct MouseWheel {
    float lines = 0; // notches; positive scrolls towards what lies above
};
/// Sends one turn of `lines` notches through `dispatcher` as kMouseWheelEvent.
void dispatchMouseWheel(EventDispatcher& dispatcher, float lines);

class GaleEAGLView : public Ref {
public:
    enum class SurfaceKind { WINDOW, OFFSCREEN };

    /// The kind of surface new views get (a window unless set otherwise).
    static void setSurfaceKind(SurfaceKind kind);
    static SurfaceKind getSurfaceKind();
    /// A hold on SDL's video when SDL reaches a display server that can show a window. An empty hold,
    /// with the reason in `why`, when video cannot start or only SDL's drivers that show nothing
    /// (offscreen, dummy) are left, as with a DISPLAY whose X server is not there. The caller keeps it
    /// until the window is made, so the display stays connected in between (VideoHold.h).
    static VideoHold connectWindowSystem(std::string& why);
    /// The screen's bounds in points: the chosen window size (540 x 960 until set).
    static void setMainScreenBounds(const Rect& bounds);
    static Rect getMainScreenBounds();

    /// A new view of `frame` (points) owned by the current autorelease pool, with its surface set up
    /// and not yet laid out. Null when the surface cannot be made, `surfaceFailure` then saying why;
    /// the caller logs it (a window that fails may be followed by an offscreen surface, and only when
    /// there is none does the user read "OpenGL ES 2.O is required."). `pixelFormat` is one of the
    /// two colour formats; `depthFormat` 0, 0x81A5 or 0x88F0.
    static GaleEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned depthFormat,
                                       bool preserveBackbuffer, bool multiSampling, unsigned numberOfSamples);
    /// Why the last `viewWithFrame` gave null (empty before any failure). Main thread only.
    static const std::string& surfaceFailure();

    /// GL_RGB565 for "EAGLColorFormat565", GL_RGBA8_OES for any other text.
    static unsigned convertPixelFormat(const std::string& pixelFormat);

    /// Puts the view on screen: the screen holds a reference until `removeFromSuperview`.
    void addToWindow();
    /// Takes the view off screen (the screen's reference is released) and hides its window.
    void removeFromSuperview();
    bool isOnScreen() const { return _onScreen; }

    /// Width (height) of the bounds in whole points times the content scale, truncated: pixels.
    int getWidth() const;
    int getHeight() const;
    float contentScaleFactor() const { return _contentScaleFactor; }
    const Rect& frame() const { return _frame; }
    const std::string& pixelFormat() const { return _pixelformat; }
    unsigned depthFormat() const { return _depthFormat; }
    bool isMultiSampling() const { return _multiSampling; }
    /// The SDL window, or null offscreen.
    SDL_Window* window() const { return _window; }

    /// Resizes the frame buffers to the bounds, then draws one frame at once.
    void layoutSubviews();
    /// Asks for a layout on the next loop turn (`layoutIfNeeded` runs it).
    void setNeedsLayout() { _needsLayout = true; }
    void layoutIfNeeded();
    /// Makes the view's context current. False (logged) when refused.
    bool makeContextCurrent();
    /// Presents the finished frame; the captures asked for are taken first.
    void swapBuffers();

    /// What a capture writes, by the path's extension in any case: ".png" a PNG, ".jpg" and ".jpeg" a
    /// JPEG; NONE for any other name, which a capture refuses.
    enum class CaptureType { NONE, PNG, JPEG };
    static CaptureType captureTypeFor(const std::string& path);

    /// Told whether a capture's picture was written, once the swap that takes it has tried.
    using CaptureDone = std::function<void(bool written)>;
    /// The next presented frame is written to `path` (a PNG or JPEG, as captureTypeFor says), then
    /// `done` (may be empty) is told the outcome. Every capture asked for before that frame gets it, so
    /// pictures asked for while no frame is drawn (a minimised window) all show the first frame after;
    /// a path already waiting is written once, and each of its callbacks is told.
    void captureNextFrame(const std::string& path, CaptureDone done = nullptr);
    /// Forgets the captures waiting without writing them; their callbacks are never called. The
    /// callbacks go with them, so nothing they hold is used after.
    void dropPendingCaptures() { _captures.clear(); }
    /// Writes the frame buffer as it is now to `path`, replacing only a regular file. False (logged)
    /// on failure, an unknown extension among them.
    bool captureNow(const std::string& path);
    /// The frame buffer as RGBA8 bytes, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height);

    /// One SDL event through the view's desktop input (fingers, mouse, keys, focus): touches go to
    /// this view's GL view, the back key and the mouse wheel (kMouseWheelEvent) to its event
    /// dispatcher. True when the event was used.
    bool handleEvent(const SDL_Event& event);
    const DesktopInput& input() const { return _input; }

    // Touch intake: a batch of at most 10 touches in pixels, handed to this view's GL view. A batch
    // that begins while the keyboard is up first ends text-field editing.
    void touchesBegan(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void touchesMoved(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void touchesEnded(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void touchesCancelled(int count, const intptr_t ids[], const float xs[], const float ys[]);

    // Keyboard responder: text input on while the view is first responder. A desktop has no
    // on-screen keyboard: becoming first responder posts the keyboard's will-show and did-show
    // notices, resigning its will-hide and did-hide, with a keyboard of no height at the view's
    // bottom and no animation.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }
    /// Ends text-field editing: the first text field on the view (registered with the text-input
    /// relay) that is first responder resigns; the walk stops there.
    void handleTouchesAfterKeyboardShow();

    // Text input, relayed to IMEDispatcher::sharedDispatcher().
    /// Drops the marked text, then dispatches `length` bytes of UTF-8.
    void insertText(const char* text, std::size_t length);
    /// Drops the marked text, then dispatches a backspace.
    void deleteBackward();
    /// The input method's provisional text; empty drops it.
    void setMarkedText(const std::string& text) { _markedText = text; }

    /// A keyboard frame in portrait view points (origin top left) turned into the GL view's design
    /// units (origin bottom left): flipped in the view of `viewSize` points, scaled by the content
    /// scale, moved by a negative viewport origin and divided by the GL view's scale.
    static Rect convertKeyboardRect(const Rect& rect, const Size& viewSize, float contentScale, const GLView& glview,
                                    bool isBeginRect);

    /// The GL view wrapping this view, which receives its touches (borrowed; the GL view clears it
    /// when it goes). No GL view: touches go nowhere. `whenViewGoes` runs when this view goes first, so
    /// the GL view can forget it; setting another GL view (or none) drops it.
    void setGLView(GLView* glview, std::function<void()> whenViewGoes = nullptr) {
        _glview = glview;
        _whenViewGoes = std::move(whenViewGoes);
    }
    GLView* getGLView() const { return _glview; }

private:
    // Tests reach what no caller in the program uses: the renderer's frame buffers, the conversions to
    // surface pixels and the commit of marked text.
    friend class test::GaleEAGLViewTestHook;

    GaleEAGLView();
    ~GaleEAGLView() override;
    bool setupSurface();
    /// The view's own coordinates: the frame's size at (0, 0).
    Rect bounds() const { return Rect(0, 0, _frame.size.width, _frame.size.height); }
    /// A point of the bounds in surface pixels: its offset from the bounds origin scaled by the surface
    /// size over the bounds size. An axis whose bounds extent is not positive maps to 0.
    Vec2 convertPointFromViewToSurface(const Vec2& point) const {
        return convertPointFromViewToSurface(point, bounds(), _size);
    }
    /// The origin as a point; width and height scaled as above.
    Rect convertRectFromViewToSurface(const Rect& rect) const {
        return convertRectFromViewToSurface(rect, bounds(), _size);
    }
    static Vec2 convertPointFromViewToSurface(const Vec2& point, const Rect& bounds, const Size& surfaceSize);
    static Rect convertRectFromViewToSurface(const Rect& rect, const Rect& bounds, const Size& surfaceSize);
    /// Commits the marked text as typed text (nothing when there is none), then drops it.
    void unmarkText();
    void dispatchBackKey(bool pressed);
    void dispatchWheel(float lines);
    void postKeyboardNotices(bool show);

    std::unique_ptr<GaleES2Renderer> _renderer; // the frame buffers and the context
    std::string _pixelformat;
    unsigned _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size; // pixels, as the renderer reported at the last layout
    bool _discardFramebufferSupported = false;
    unsigned _requestedSamples = 0;
    bool _multiSampling = false;
    bool _firstResponder = false;
    bool _isKeyboardShown = false; // between the did-show and did-hide notices
    std::string _markedText;       // the input method's provisional text; empty: none
    bool _needsLayout = false;
    Rect _frame;                      // points
    float _contentScaleFactor = 1.0f; // pixels per point
    SDL_Window* _window = nullptr;    // owned; null offscreen
    VideoHold _video;                 // this view's start of SDL's video; empty offscreen
    // A picture asked for, waiting for the next presented frame; each path once.
    struct PendingCapture {
        std::string path;
        std::vector<CaptureDone> done; // each caller's, none empty
    };
    std::vector<PendingCapture> _captures; // in the order asked
    GLView* _glview = nullptr; // borrowed; cleared by the GL view
    std::function<void()> _whenViewGoes; // the GL view's, told when this view goes
    bool _onScreen = false;    // the screen holds a reference
    DesktopInput _input;       // calls back into this view
};

} // namespace gale
