// tarrowind - the program entry on Linux. Options stand in for what the device decided: window or
// headless surface, window size, resource and writable folders, a frame budget and a screenshot of
// the last frame. It builds the view and the GL view, launches the application and runs the frame
// loop until the director has ended (exit 0) or the frame budget is spent.
#include "AppDelegate.h"

#include "core/Log.h"
#include "platform/linux/DesktopInput.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/linux/UserDefault.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

using namespace gale;

namespace {

struct Options {
    bool headless = false;
    long frames = -1; // -1: no budget
    std::string screenshot;
    int width = 540;
    int height = 960;
    std::string resources;
    std::string dataDir;
};

bool parseInt(std::string_view text, long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && hasValue) {
            if (!parseInt(argv[++i], options.frames) || options.frames < 1) {
                std::fprintf(stderr, "tarrowind: --frames needs a positive number\n");
                return false;
            }
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (arg == "--window" && hasValue) {
            const std::string_view size = argv[++i];
            const std::size_t x = size.find('x');
            long w = 0;
            long h = 0;
            if (x == std::string_view::npos || !parseInt(size.substr(0, x), w) || !parseInt(size.substr(x + 1), h) ||
                w < 1 || h < 1 || w > 16384 || h > 16384) {
                std::fprintf(stderr, "tarrowind: --window needs WIDTHxHEIGHT\n");
                return false;
            }
            options.width = static_cast<int>(w);
            options.height = static_cast<int>(h);
        } else if (arg == "--resources" && hasValue) {
            options.resources = argv[++i];
        } else if (arg == "--data-dir" && hasValue) {
            options.dataDir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: tarrowind [--headless] [--frames N] [--screenshot PATH] [--window WxH]\n"
                         "                 [--resources DIR] [--data-dir DIR]\n");
            return false;
        }
    }
    return true;
}

bool displayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Background and foreground follow the window: minimised or unfocused is the background.
class Lifecycle {
public:
    explicit Lifecycle(Application& app) : _app(app) {}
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

private:
    Application& _app;
    bool _inBackground = false;
};

// True when the window was closed.
bool pumpWindowEvents(DesktopInput& input, Lifecycle& lifecycle) {
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            quit = true;
            continue;
        }
        input.handleEvent(event);
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                lifecycle.background();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                lifecycle.foreground();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (GaleEAGLView* view = GaleEAGLView::rootView()) {
                    view->setNeedsLayout();
                }
                break;
            default:
                break;
            }
        }
    }
    return quit;
}

// Runs the frame loop until the director has ended. The frame budget or a closed window makes the
// next frame the last one: it is captured when a screenshot is asked for, then the director is ended
// and the frame after purges it. False when the screenshot could not be written.
bool runLoop(const Options& options, Application& app) {
    GaleEAGLView* view = GaleEAGLView::rootView();
    Lifecycle lifecycle(app);
    DesktopInput input(DesktopInput::Sink{
        [](int n, const intptr_t ids[], const float xs[], const float ys[]) {
            if (GaleEAGLView* v = GaleEAGLView::rootView()) v->touchesBegan(n, ids, xs, ys);
        },
        [](int n, const intptr_t ids[], const float xs[], const float ys[]) {
            if (GaleEAGLView* v = GaleEAGLView::rootView()) v->touchesMoved(n, ids, xs, ys);
        },
        [](int n, const intptr_t ids[], const float xs[], const float ys[]) {
            if (GaleEAGLView* v = GaleEAGLView::rootView()) v->touchesEnded(n, ids, xs, ys);
        },
        [](int n, const intptr_t ids[], const float xs[], const float ys[]) {
            if (GaleEAGLView* v = GaleEAGLView::rootView()) v->touchesCancelled(n, ids, xs, ys);
        },
        [](bool pressed) {
            EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, pressed);
            if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
                dispatcher->dispatchEvent(&event);
            }
        },
    });
    input.setViewSize(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()),
                      view->contentScaleFactor());
    const bool windowed = view->window() != nullptr;

    long frames = 0;
    bool lastFrameAsked = false; // the next frame is the last one
    bool endAsked = false;       // the director has been asked to end: the next frame purges it
    bool captured = true;
    while (GaleDirectorCaller::exists()) {
        if (windowed && pumpWindowEvents(input, lifecycle) && !endAsked) {
            if (options.screenshot.empty()) {
                Director::getInstance()->end();
                endAsked = true;
            } else {
                lastFrameAsked = true; // one more frame, for the picture
            }
        }
        if (options.frames > 0 && frames + 1 >= options.frames) {
            lastFrameAsked = true;
        }
        if (GaleEAGLView* current = GaleEAGLView::rootView()) {
            current->layoutIfNeeded();
            if (lastFrameAsked && !endAsked && !options.screenshot.empty() && !current->hasPendingCapture()) {
                current->captureNextFrame(options.screenshot);
            }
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
            // This frame purged the director; the loop is over.
            break;
        }
        if (lastFrameAsked) {
            GaleEAGLView* current = GaleEAGLView::rootView();
            if (current && !options.screenshot.empty()) {
                if (current->hasPendingCapture()) {
                    // The frame presented nothing: what it drew is still in the frame buffer.
                    current->captureNextFrame({});
                    captured = current->captureNow(options.screenshot);
                } else {
                    captured = current->lastCaptureSucceeded();
                }
            }
            Director::getInstance()->end();
            endAsked = true;
        }
    }
    return captured;
}

// The folder the screenshot goes into, made when missing. False (with a message) when it cannot be
// made or written into, so a long run does not end without its picture.
bool prepareScreenshotFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (std::filesystem::path(path).filename().empty()) {
        std::fprintf(stderr, "tarrowind: --screenshot needs a file name, not the folder %s\n", path.c_str());
        return false;
    }
    if (folder.empty()) {
        return true; // the current folder
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || ::access(folder.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "tarrowind: cannot write the screenshot into %s (%s)\n", folder.c_str(),
                     error ? error.message().c_str() : std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    if (!options.resources.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.resources, error)) {
            std::fprintf(stderr, "tarrowind: --resources: no folder at %s\n", options.resources.c_str());
            return 2;
        }
        FileUtilsApple::setResourceRoot(options.resources);
    }
    if (!options.dataDir.empty()) {
        FileUtilsApple::setDataDirectory(options.dataDir);
        // The folder is made when missing; one that cannot be made would lose every saved setting.
        const std::string folder = FileUtilsApple::getDataDirectory();
        if (::access(folder.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "tarrowind: --data-dir: cannot write into %s (%s)\n", folder.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    if (!options.screenshot.empty() && !prepareScreenshotFolder(options.screenshot)) {
        return 2;
    }
    const bool headless = options.headless || !displayPresent();

    AppDelegate app;
    app.initGLContextAttrs();
    GLViewImpl::convertAttrs();
    const Rect bounds(0, 0, static_cast<float>(options.width), static_cast<float>(options.height));
    GaleEAGLView::setMainScreenBounds(bounds);
    GaleEAGLView::setSurfaceKind(headless ? GaleEAGLView::SurfaceKind::OFFSCREEN : GaleEAGLView::SurfaceKind::WINDOW);

    GaleEAGLView* view =
        GaleEAGLView::viewWithFrame(bounds, GLViewImpl::_pixelFormat, GLViewImpl::_depthFormat, false, false, 0);
    if (!view && !headless) {
        std::fprintf(stderr, "tarrowind: no window; going on headless\n");
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
        view = GaleEAGLView::viewWithFrame(bounds, GLViewImpl::_pixelFormat, GLViewImpl::_depthFormat, false, false, 0);
    }
    if (!view) {
        std::fprintf(stderr, "tarrowind: OpenGL ES 2.O is required.\n");
        return 1;
    }
    view->addToWindow();
    GLViewImpl* glview = GLViewImpl::createWithEAGLView(view);
    if (!glview) {
        std::fprintf(stderr, "tarrowind: no GL view\n");
        return 1;
    }
    glview->retain();
    view->makeContextCurrent();
    Director::getInstance()->setOpenGLView(glview);
    view->layoutSubviews();

    int status = 0;
    if (app.run() != 0) {
        std::fprintf(stderr, "tarrowind: the launch failed\n");
        status = 1;
        // No frame loop runs: the director's purge (its caches, its GL view) runs here.
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    } else if (!runLoop(options, app)) {
        std::fprintf(stderr, "tarrowind: the last frame could not be written to %s\n", options.screenshot.c_str());
        status = 1;
    }

    // Whatever the director's end did not take down goes here. The settings store sits above the
    // director, so it is destroyed (writing what was not flushed) here rather than in the purge.
    UserDefault::destroyInstance();
    GaleDirectorCaller::destroy();
    if (GaleEAGLView* current = GaleEAGLView::rootView()) {
        current->removeFromSuperview();
    }
    glview->release();
    return status;
}
