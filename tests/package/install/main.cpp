// gale_consumer - a program built against the installed engine: an application that shows one
// coloured layer, run headless for a few frames by the platform's frame loop, its last frame written
// to the path given. Exit 0 when the run ended and the picture was written.
#include "platform/linux/Application.h"
#include "platform/linux/FrameLoop.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/layers/Layer.h"

#include <cstdio>

namespace {

class ConsumerApp : public gale::Application {
public:
    bool applicationDidFinishLaunching() override {
        gale::Director* director = gale::Director::getInstance();
        gale::Scene* scene = gale::Scene::create();
        gale::LayerColor* layer = gale::LayerColor::create(gale::Color4B(40, 160, 220, 255));
        if (!director->getOpenGLView() || !scene || !layer) {
            return false;
        }
        scene->addChild(layer);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gale_consumer DATA-FOLDER SCREENSHOT.png\n");
        return 2;
    }
    gale::FileUtilsApple::setDataDirectory(argv[1]);
    gale::FrameLoop::Settings settings;
    settings.headless = true;
    settings.frames = 3;
    settings.screenshot = argv[2];
    settings.width = 32;
    settings.height = 48;
    ConsumerApp app;
    return gale::FrameLoop::run(app, settings) == gale::FrameLoop::Result::ENDED ? 0 : 1;
}
