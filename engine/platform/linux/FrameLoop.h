// FrameLoop - runs an application on the desktop: makes the one view (a window, or an offscreen
// surface when there is no display or none can be opened) and its GL view, gives the GL view to the
// director, launches the application and turns the frame loop until the director has ended. Each
// turn pumps SDL's events into the view (touches, keys, focus) and the application (a minimised or
// hidden window is the background, shown again the foreground; a lost focus only resigns active),
// lays the view out when its window changed, and ticks the display link. A frame budget, a closed
// window or (headless) SIGINT or SIGTERM makes the next frame the last one: it is captured when a
// screenshot is asked for (a frame that presented nothing leaves its frame buffer, which is written),
// then the director is ended and the frame after purges it. Other captures still waiting at the end
// are dropped unwritten, their callbacks never called.
// The launch comes in pieces, so the program's controller can run them among its own steps.
#pragma once

#include "platform/linux/VideoHold.h"

#include <functional>
#include <string>

namespace gale {

class Application;
class GaleEAGLView;
class GLViewImpl;

class FrameLoop {
public:
    struct Settings {
        bool headless = false; // an offscreen surface even with a display
        long frames = -1;      // end after this many frames; -1: no budget
        std::string screenshot; // the last frame goes here (.png, .jpg or .jpeg); empty: none
        int width = 540;        // window size in points
        int height = 960;
    };

    enum class Result {
        ENDED,           // the director ended and was purged
        NO_SURFACE,      // no view could be made: "OpenGL ES 2.O is required."
        LAUNCH_FAILED,   // the launch hook answered false (the director was purged all the same)
        CAPTURE_FAILED,  // ended, but the last frame could not be written
    };

    explicit FrameLoop(Settings settings);
    /// Purges a director the loop did not end, stops the display link and lets the views go.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // The launch, in this order.
    /// The application's GL context attributes, turned into the surface's formats.
    void convertContextAttrs(Application& app);
    /// Decides between a window and an offscreen surface for the main screen's bounds. A display found
    /// stays connected until `makeSurface` has made the window on it.
    void chooseWindow();
    /// The surface in the chosen kind. A window that cannot be made is one line, then the surface is
    /// offscreen; null when none can be made ("OpenGL ES 2.O is required." is logged).
    GaleEAGLView* makeSurface();
    /// Puts the surface on screen (a window is shown).
    void showSurface();
    /// Wraps the surface in the engine's GL view and gives it to the director; false without one.
    bool installGLView();
    /// Runs the application's launch; false when its hook answered false.
    bool launch(Application& app);
    /// Turns the frames until the director has ended.
    Result turn(Application& app);

    /// Called whenever the window gains the focus (the application became active); may be empty.
    void setActiveHandler(std::function<void()> handler) { _onActive = std::move(handler); }
    /// True from a minimised or hidden window until it is shown again: the application is in the
    /// background and draws no frames. A window without the focus is not in the background.
    bool isInBackground() const { return _inBackground; }
    /// Called once per turn of the loop, before its display refresh, also while the director skips
    /// its frames (in the background); may be empty.
    void setTurnHandler(std::function<void()> handler) { _onTurn = std::move(handler); }
    /// True once the surface is made when it is a window; false headless, asked or fallen back to.
    bool isWindowed() const { return !_headless; }
    GaleEAGLView* surface() const { return _view; }

    /// True when the run will be offscreen by the settings or for want of a display, known before the
    /// launch; a window that cannot be opened at the launch falls back to offscreen as well.
    static bool offscreenAsked(const Settings& settings);

    /// The whole launch and loop for `app`. When a window cannot be opened the run goes on
    /// offscreen (logged).
    static Result run(Application& app, const Settings& settings);

private:
    Settings _settings;
    bool _headless = false;
    VideoHold _display;            // from chooseWindow's probe until the window holds its own
    GaleEAGLView* _view = nullptr; // retained while the loop lives
    GLViewImpl* _glview = nullptr; // retained while the loop lives
    std::function<void()> _onActive;
    bool _inBackground = false;
    std::function<void()> _onTurn;
};

} // namespace gale
