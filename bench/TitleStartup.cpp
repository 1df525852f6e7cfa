// title_startup - the program as it starts, headless, measured to the title's first frame: the same
// entry as tarrowind (platform views, the application delegate, the frame loop on an offscreen
// surface, the application controller's launch) over a writable folder whose tutorial is done, so the
// launch shows the title. When the first frame has been drawn and finished it prints the monotonic
// time (ns), as it does on entering main, with the CPU time of all its threads (us) and its page
// faults so far; the run then ends.
// Usage: title_startup RESOURCES DATA_DIR
#include "app/linux/AppController.h"
#include "app/linux/AppDelegate.h"
#include "app/linux/DesktopLaunch.h"
#include "StartupReport.h"

#include "play/Game.h"

#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/FrameLoop.h"
#include "platform/linux/UserDefault.h"
#include "platform/views/PlatformViews.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"

#include <GLES2/gl2.h>

#include <cstdio>

using namespace gale;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: title_startup RESOURCES DATA_DIR\n");
        return 2;
    }
    std::printf("started %lld\n", startup::monotonicNs()); // the process image is loaded and initialised
    std::fflush(stdout);
    FileUtilsApple::setResourceRoot(argv[1]);
    FileUtilsApple::setDataDirectory(argv[2]);
    // The title, not the tutorial: written once, by the first launch over the folder, as a player's
    // finished tutorial is; later launches write nothing before their first frame.
    if (UserDefault::makeInstance()->getBoolForKey("help", true)) {
        UserDefault::getInstance()->setBoolForKey("help", false);
        UserDefault::getInstance()->flush();
    }

    PlatformViews views;
    AppDelegate app;
    FrameLoop::Settings run;
    run.headless = true;
    run.frames = 3; // the title's frame comes within the first few
    FrameLoop loop(run);
    DesktopLaunch platform(loop);
    AppController controller(app, platform, *AppDelegate::installDeviceServices());
    bool first = true;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener("director_after_draw", [&first](EventCustom*) {
        // The first frame that draws the game's scene (the launch may draw an empty one before it).
        const Game* game = Game::current();
        if (!first || game == nullptr || game->getParent() != Director::getInstance()->getRunningScene()) {
            return;
        }
        first = false;
        glFinish(); // the frame's drawing is done, as the present that follows finds it
        startup::printPresented();
    });
    if (!controller.didFinishLaunching()) {
        return 1;
    }
    controller.applicationDidBecomeActive(); // headless is active at once
    return loop.turn(app) == FrameLoop::Result::ENDED ? 0 : 1;
}
