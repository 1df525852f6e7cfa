#include "platform/linux/FrameLoop.h"

#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/Application.h"
#include "platform/linux/GCControllerConnectionEventHandler.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/linux/SDLFunctions.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/Renderer.h"
#include "scene/Director.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace gale {

namespace {

bool displayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Background and foreground follow whether the window can be seen: minimised or hidden is the
// background (the application stops its frames), shown, restored or exposed again the foreground. The
// focus is not the background: a window that lost it is still seen, and its frames go on. On a display
// without a window manager, every SDL window takes the focus as it is shown, so a second window anywhere
// on the display takes it from this one, and nothing gives it back.
class Lifecycle {
public:
    Lifecycle(Application& app, bool& inBackground) : _app(app), _inBackground(inBackground) {}
    void background() {
        if (!_inBackground) {
            _inBackground = true;
            _app.applicationDidEnterBackground();
        }
    }
    void foreground() {
        if (_inBackground) {
            _inBackground = false;
            _app.applicationWillEnterForeground();
        }
    }
    void resignActive() { _app.applicationWillResignActive(); }

private:
    Application& _app;
    bool& _inBackground; // the loop's, so it can be asked
};

// Headless, SIGINT and SIGTERM end the run as closing a window does (SDL turns them into a quit event
// in a window). Like SDL, a signal the process was started with ignored stays ignored. The previous
// actions come back when the loop ends.
volatile std::sig_atomic_t g_endSignalled = 0;

class EndSignals {
public:
    EndSignals() {
        g_endSignalled = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { g_endSignalled = 1; };
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction previous {};
            if (::sigaction(kSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL &&
                ::sigaction(kSignals[i], &action, &_previous[i]) == 0) {
                _installed[i] = true;
            }
        }
    }
    ~EndSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (_installed[i]) {
                ::sigaction(kSignals[i], &_previous[i], nullptr);
            }
        }
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool arrived() const { return g_endSignalled != 0; }

private:
    static constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};
    std::array<struct sigaction, 2> _previous{};
    std::array<bool, 2> _installed{};
};

// True when the window was closed.
bool pumpWindowEvents(GaleEAGLView& view, Lifecycle& lifecycle, const std::function<void()>& onActive) {
    bool quit = false;
    const SDLFunctions* sdl = sdlFunctions(); // loaded: it made the window
    SDL_Event event;
    while (sdl->pollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            quit = true;
            continue;
        }
        view.handleEvent(event);
        if (GCControllerConnectionEventHandler* controllers = GCControllerConnectionEventHandler::existingInstance()) {
            controllers->handleEvent(event);
        }
        if (event.type != SDL_WINDOWEVENT) {
            continue;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            lifecycle.background();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            lifecycle.foreground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            lifecycle.resignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (onActive) {
                onActive();
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            view.setNeedsLayout();
            break;
        default:
            break;
        }
    }
    return quit;
}

} // namespace

FrameLoop::FrameLoop(Settings settings) : _settings(std::move(settings)) {
    // A run that will draw offscreen has its GL context made on a worker thread meanwhile: the
    // driver's start takes most of the wait for the surface, and the launch's first steps need no GL.
    if (offscreenAsked(_settings)) {
        HeadlessGLContext::prepare();
    }
}

bool FrameLoop::offscreenAsked(const Settings& settings) { return settings.headless || !displayPresent(); }

FrameLoop::~FrameLoop() {
    if (_glview != nullptr && Services::isLive("Director")) {
        // No loop ran (or it stopped early): the director's purge (its caches, its GL view) runs here.
        _view->makeContextCurrent();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GaleDirectorCaller::destroy();
    if (_view != nullptr) {
        _view->removeFromSuperview();
    }
    if (_glview != nullptr) {
        _glview->release();
    }
    if (_view != nullptr) {
        _view->release();
    }
}

void FrameLoop::convertContextAttrs(Application& app) {
    app.initGLContextAttrs();
    GLViewImpl::convertAttrs();
}

void FrameLoop::chooseWindow() {
    const Rect bounds(0, 0, static_cast<float>(_settings.width), static_cast<float>(_settings.height));
    GaleEAGLView::setMainScreenBounds(bounds);
    _headless = offscreenAsked(_settings);
    std::string why;
    if (!_headless) {
        _display = GaleEAGLView::connectWindowSystem(why);
        if (!_display) {
            log("FrameLoop: no window (%s); going on headless", why.c_str());
            _headless = true;
        }
    }
    GaleEAGLView::setSurfaceKind(_headless ? GaleEAGLView::SurfaceKind::OFFSCREEN : GaleEAGLView::SurfaceKind::WINDOW);
}

GaleEAGLView* FrameLoop::makeSurface() {
    if (_view != nullptr) {
        return _view;
    }
    const Rect bounds = GaleEAGLView::getMainScreenBounds();
    GaleEAGLView* view =
        GaleEAGLView::viewWithFrame(bounds, GLViewImpl::_pixelFormat, GLViewImpl::_depthFormat, false, false, 0);
    if (!view && !_headless) {
        // One line for the fallback; "OpenGL ES 2.O is required." only when no surface comes at all.
        log("FrameLoop: no window (%s); going on headless", GaleEAGLView::surfaceFailure().c_str());
        _headless = true;
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
        view = GaleEAGLView::viewWithFrame(bounds, GLViewImpl::_pixelFormat, GLViewImpl::_depthFormat, false, false, 0);
    }
    _display.release(); // a window holds its own start of video
    if (view == nullptr) {
        log("OpenGL ES 2.O is required.");
        return nullptr;
    }
    view->retain(); // held through the loop: the GL view's end takes it off screen
    _view = view;
    return view;
}

void FrameLoop::showSurface() {
    if (_view != nullptr) {
        _view->addToWindow();
    }
}

bool FrameLoop::installGLView() {
    if (_view == nullptr) {
        return false;
    }
    if (_glview == nullptr) {
        _glview = GLViewImpl::createWithEAGLView(_view);
        if (_glview == nullptr) {
            return false;
        }
        _glview->retain();
    }
    _view->makeContextCurrent();
    Director::getInstance()->setOpenGLView(_glview);
    _view->layoutSubviews();
    return true;
}

bool FrameLoop::launch(Application& app) { return app.run() == 0; }

// Turns the loop until the director has ended.
FrameLoop::Result FrameLoop::turn(Application& app) {
    if (_view == nullptr) {
        return Result::NO_SURFACE;
    }
    GaleEAGLView& view = *_view;
    const FrameLoop::Settings& settings = _settings;
    Lifecycle lifecycle(app, _inBackground);
    const bool windowed = view.window() != nullptr;
    const bool capture = !settings.screenshot.empty();
    long frames = 0;
    bool lastFrameAsked = false; // the next frame is the last one
    bool endAsked = false;       // the director has been asked to end: the next frame purges it
    bool captured = true;
    // The screenshot is asked for until a swap takes it (a layout's draw may take it early). Its state
    // is shared with the callback, which the view holds and may call after this function has returned.
    struct Screenshot {
        bool waiting = false;
        bool written = false;
    };
    const auto screenshot = std::make_shared<Screenshot>();
    std::optional<EndSignals> signals;
    if (!windowed) {
        signals.emplace();
    }
    // The display's first refresh is up to a period away: meanwhile the renderer draws once with each
    // of its vertex layouts offscreen, so the driver's code for them is ready for the first frame.
    if (Services::isLive("Director") && Director::getInstance()->getOpenGLView() != nullptr) {
        view.makeContextCurrent();
        Director::getInstance()->getRenderer()->prepareDrawPaths();
    }
    while (GaleDirectorCaller::exists()) {
        if (_onTurn && !endAsked) {
            _onTurn();
        }
        const bool quit = windowed ? pumpWindowEvents(view, lifecycle, _onActive) : signals->arrived();
        if (quit && !endAsked) {
            if (capture) {
                lastFrameAsked = true; // one more frame, for the picture
            } else {
                Director::getInstance()->end();
                endAsked = true;
            }
        }
        if (settings.frames > 0 && frames + 1 >= settings.frames) {
            lastFrameAsked = true;
        }
        view.layoutIfNeeded();
        if (lastFrameAsked && !endAsked && capture && !screenshot->waiting) {
            screenshot->waiting = true;
            view.captureNextFrame(settings.screenshot, [screenshot](bool written) {
                screenshot->waiting = false;
                screenshot->written = written;
            });
        }
        const GaleDirectorCaller::Tick tick = GaleDirectorCaller::tick();
        if (tick == GaleDirectorCaller::Tick::NO_LINK) {
            break;
        }
        if (tick != GaleDirectorCaller::Tick::FIRED) {
            continue;
        }
        ++frames;
        if (endAsked) {
            break; // this frame purged the director
        }
        if (lastFrameAsked) {
            if (capture) {
                // When the frame presented nothing, what it drew is still in the frame buffer.
                captured = screenshot->waiting ? view.captureNow(settings.screenshot) : screenshot->written;
            }
            // No frame is drawn after the last: the other pictures still waiting get none, and their
            // callers (a script's shots) learn it as a picture never taken.
            view.dropPendingCaptures();
            Director::getInstance()->end();
            endAsked = true;
        }
    }
    // Also when the director ended on its own: no frame comes for the captures still waiting.
    view.dropPendingCaptures();
    return captured ? Result::ENDED : Result::CAPTURE_FAILED;
}


FrameLoop::Result FrameLoop::run(Application& app, const Settings& settings) {
    FrameLoop loop(settings);
    loop.convertContextAttrs(app);
    loop.chooseWindow();
    if (loop.makeSurface() == nullptr) {
        return Result::NO_SURFACE;
    }
    loop.showSurface();
    if (!loop.installGLView()) {
        return Result::NO_SURFACE;
    }
    if (!loop.launch(app)) {
        return Result::LAUNCH_FAILED;
    }
    return loop.turn(app);
}

} // namespace gale
