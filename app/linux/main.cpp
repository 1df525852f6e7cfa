// tarrowind - the program entry on Linux. Options stand in for what the device decided: window or
// headless surface, window size, resource and writable folders, a frame budget, a screenshot of the
// last frame and the built-in player. It checks them, launches through the application controller and
// turns the platform's frame loop until the director has ended (exit 0). A launch without a GL surface
// or whose hook fails ends with 1; bad options, a script that needs a window on a headless run, or a
// data folder another copy holds, end it with 2.
#include "app/linux/AppController.h"
#include "app/linux/AppDelegate.h"
#include "app/linux/DesktopLaunch.h"
#include "app/linux/ScriptedInput.h"
#include "autoplay/AutoPlayer.h"

#include "core/FileIO.h"
#include "platform/linux/DataFolderLock.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/FrameLoop.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/linux/VideoHold.h"
#include "platform/views/PlatformViews.h"
#include "scene/Director.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace gale;

namespace {

constexpr const char* kUsage =
    "usage: tarrowind [--help] [--headless] [--frames N] [--screenshot PATH] [--window WxH]\n"
    "                 [--resources DIR] [--data-dir DIR] [--autoplay] [--out DIR] [--script FILE]\n";

struct Options {
    FrameLoop::Settings run;
    std::string resources;
    std::string dataDir;
    std::string out = "out"; // the built-in player's screenshots
    bool autoplay = false;
    std::string script; // scripted desktop input (windowed runs)
    bool help = false;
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
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.run.headless = true;
        } else if (arg == "--frames" && hasValue) {
            if (!parseInt(argv[++i], options.run.frames) || options.run.frames < 1) {
                std::fprintf(stderr, "tarrowind: --frames needs a positive number\n");
                return false;
            }
        } else if (arg == "--screenshot" && hasValue) {
            options.run.screenshot = argv[++i];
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
            options.run.width = static_cast<int>(w);
            options.run.height = static_cast<int>(h);
        } else if (arg == "--resources" && hasValue) {
            options.resources = argv[++i];
        } else if (arg == "--data-dir" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--script" && hasValue) {
            options.script = argv[++i];
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return false;
        }
    }
    return true;
}

// Checks the screenshot's name before the run, so a long run does not end without its picture: the
// extension names the type (.png, .jpg, .jpeg), whatever stands at the path must be a regular file to
// be replaced (never a device node, FIFO, folder or link), and the folder is made when missing and
// must be writable. False with a message otherwise. A temporary file an earlier run killed while
// writing this picture left beside it is removed (that name alone: the folder is the user's).
bool prepareScreenshot(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (std::filesystem::path(path).filename().empty()) {
        std::fprintf(stderr, "tarrowind: --screenshot needs a file name, not the folder %s\n", path.c_str());
        return false;
    }
    if (GaleEAGLView::captureTypeFor(path) == GaleEAGLView::CaptureType::NONE) {
        std::fprintf(stderr, "tarrowind: --screenshot %s: the name must end in .png, .jpg or .jpeg\n", path.c_str());
        return false;
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        std::fprintf(stderr, "tarrowind: --screenshot %s: not a regular file, so not replaced\n", path.c_str());
        return false;
    }
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || ::access(folder.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "tarrowind: cannot write the screenshot into %s (%s)\n", folder.c_str(),
                         error ? error.message().c_str() : std::strerror(errno));
            return false;
        }
    }
    removeStaleTemporaryFiles(path);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!options.resources.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.resources, error)) {
            std::fprintf(stderr, "tarrowind: --resources: no folder at %s\n", options.resources.c_str());
            return 2;
        }
        FileUtilsApple::setResourceRoot(options.resources);
    }
    // The script is read, and refused when a headless run cannot play it, before the data folder is
    // made, locked or read: a script that cannot run touches nothing. A display named where no server
    // answers is found here too; the connection to one that answers is held through the launch, so
    // the window is made on it (an X server whose last client leaves resets).
    std::vector<ScriptedInput::Action> actions;
    std::string headlessRefusal; // why the script cannot run headless; empty when it can
    VideoHold display;
    const auto refuseScript = [&options](const std::string& why) {
        std::fprintf(stderr, "tarrowind: --script %s: %s\n", options.script.c_str(), why.c_str());
    };
    if (!options.script.empty()) {
        std::string text;
        std::string error;
        if (!readWholeFile(options.script, text) || !ScriptedInput::parse(text, actions, error)) {
            refuseScript(error.empty() ? "cannot be read" : error);
            return 2;
        }
        headlessRefusal = ScriptedInput::headlessRefusal(actions);
        if (!headlessRefusal.empty()) {
            std::string why;
            if (!FrameLoop::offscreenAsked(options.run)) {
                display = GaleEAGLView::connectWindowSystem(why);
                if (!display) {
                    std::fprintf(stderr, "tarrowind: no window (%s)\n", why.c_str());
                }
            }
            if (!display) {
                refuseScript(headlessRefusal);
                return 2;
            }
        }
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
    // One copy per data folder, held before anything in it is read, swept or written: another copy's
    // start-up sweep would remove this one's writes in flight.
    const std::string dataFolder = FileUtilsApple::getDataDirectory();
    DataFolderLock lock(dataFolder);
    switch (lock.state()) {
    case DataFolderLock::State::HELD:
        lock.keepUntilExit();
        break;
    case DataFolderLock::State::IN_USE:
        std::fprintf(stderr, "tarrowind: the data folder %s is in use by another copy of the program\n",
                     dataFolder.c_str());
        return 2;
    case DataFolderLock::State::UNSUPPORTED:
        std::fprintf(stderr, "tarrowind: the data folder %s cannot be locked (%s): run one copy on it at a time\n",
                     dataFolder.c_str(), std::strerror(lock.error()));
        break;
    case DataFolderLock::State::FAILED:
        std::fprintf(stderr, "tarrowind: cannot lock the data folder: %s: %s\n", lock.path().c_str(),
                     std::strerror(lock.error()));
        return 2;
    }
    if (!options.run.screenshot.empty() && !prepareScreenshot(options.run.screenshot)) {
        return 2;
    }

    if (options.autoplay || !options.script.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.out, error);
        if (error || ::access(options.out.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "tarrowind: --out: cannot write into %s\n", options.out.c_str());
            return 2;
        }
    }

    PlatformViews views; // widget names, video and web views, skeleton textures: before the application
    AppDelegate app;
    FrameLoop loop(options.run);
    DesktopLaunch platform(loop);
    // A window that does not open on a display that answers leaves the run offscreen, which the launch
    // learns only once it has made the surface: a script that needs a window is refused there, before
    // the game's launch.
    bool refused = false;
    if (!headlessRefusal.empty()) {
        platform.setSurfaceCheck([&refuseScript, &headlessRefusal, &refused](bool windowed) {
            if (!windowed) {
                refuseScript(headlessRefusal);
                refused = true;
            }
            return windowed;
        });
    }
    AppController controller(app, platform, *AppDelegate::installDeviceServices());
    loop.setActiveHandler([&controller] { controller.applicationDidBecomeActive(); });
    if (!controller.didFinishLaunching()) {
        return refused ? 2 : 1; // the reason is logged where it was found
    }
    display.release(); // the window holds its own
    if (!loop.isWindowed()) {
        controller.applicationDidBecomeActive(); // a window reports its focus; headless is active at once
    }
    std::unique_ptr<AutoPlayer> player;
    if (options.autoplay) {
        GaleEAGLView* view = loop.surface();
        const std::string out = options.out;
        player = std::make_unique<AutoPlayer>(*Director::getInstance()->getOpenGLView(),
                                              [view, out](const std::string& name, AutoPlayer::CaptureDone done) {
                                                  view->captureNextFrame(out + "/" + name + ".png", std::move(done));
                                              });
        player->start();
        // Under the frame-allocation probe (bench/FrameAllocProbe.cpp, preloaded), each turn tells it
        // whether the frame to come is in the steady part of a run.
        using ProbeMark = void (*)(int);
        if (auto mark = reinterpret_cast<ProbeMark>(dlsym(RTLD_DEFAULT, "gale_alloc_probe_mark"));
            mark && options.script.empty()) {
            AutoPlayer* autoPlayer = player.get();
            loop.setTurnHandler([mark, autoPlayer] { mark(autoPlayer->isRunSettled() ? 1 : 0); });
        }
    }
    std::unique_ptr<ScriptedInput> script;
    if (!options.script.empty()) {
        // Headless, the script holds only shots, state lines and awaits: the others were refused above.
        GaleEAGLView* view = loop.surface();
        script = std::make_unique<ScriptedInput>(
            std::move(actions), view->window(), options.out,
            [view](const std::string& path, ScriptedInput::ShotDone done) {
                view->captureNextFrame(path, std::move(done));
            },
            [&loop] { return loop.isInBackground(); });
        loop.setTurnHandler([&script] { script->update(); });
    }
    const FrameLoop::Result result = loop.turn(app);
    if (player) {
        // The counts as the last frame left them: a game over or score the run's end cut short is named.
        std::printf("tarrowind: autoplay: %s, screenshots in %s\n", player->summary().c_str(), options.out.c_str());
        player.reset();
    }
    const std::string scriptFailure = script ? script->failure() : std::string();
    script.reset();
    switch (result) {
    case FrameLoop::Result::ENDED:
        if (!scriptFailure.empty()) {
            std::fprintf(stderr, "tarrowind: --script %s failed: %s\n", options.script.c_str(), scriptFailure.c_str());
            return 1;
        }
        return 0;
    case FrameLoop::Result::NO_SURFACE:
        std::fprintf(stderr, "tarrowind: OpenGL ES 2.O is required.\n");
        return 1;
    case FrameLoop::Result::LAUNCH_FAILED:
        std::fprintf(stderr, "tarrowind: the launch failed\n");
        return 1;
    case FrameLoop::Result::CAPTURE_FAILED:
        std::fprintf(stderr, "tarrowind: the last frame could not be written to %s\n", options.run.screenshot.c_str());
        return 1;
    }
    return 1;
}
