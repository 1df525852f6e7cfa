// FrameLoop - runs an application on the desktop: makes the one view (a window, or an offscreen
// surface when there is no display or none can be opened) and its GL view, gives the GL view to the
// director, launches the application and turns the frame loop until the director has ended. Each
// turn pumps SDL's events into the view (touches, keys, focus) and the application (background,
// foreground), lays the view out when its window changed, and ticks the display link. A frame budget,
// a closed window or (headless) SIGINT or SIGTERM makes the next frame the last one: it is captured
// when a screenshot is asked for, then the director is ended and the frame after purges it.
#pragma once

#include <string>

namespace gale {

class Application;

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

    /// Runs `app` to its end. The application's GL context attributes are read before the view is
    /// made. When a window cannot be opened the run goes on offscreen (logged).
    static Result run(Application& app, const Settings& settings);
};

} // namespace gale
