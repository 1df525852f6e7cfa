// gale_consumer - a program built against the installed engine: a coloured layer, a sprite on a
// texture made from pixels in memory, a label in a TrueType font and a sound effect, run headless for
// a few frames by the platform's frame loop, its last frame written to the path given. Exit 0 when the
// run ended, the label was laid out, the sound was played and the picture was written.
#include "audio/SimpleAudioEngine.h"
#include "platform/linux/Application.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/FrameLoop.h"
#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/layers/Layer.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"

#include <cstdint>
#include <cstdio>
#include <vector>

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

        // An 8x8 opaque orange square on the bottom left quarter of the 32x48 frame.
        const std::vector<std::uint8_t> pixels = [] {
            std::vector<std::uint8_t> rgba;
            for (int i = 0; i < 8 * 8; ++i) {
                rgba.insert(rgba.end(), {250, 120, 20, 255});
            }
            return rgba;
        }();
        auto* texture = new gale::Texture2D();
        const bool uploaded = texture->initWithData(pixels.data(), static_cast<std::int64_t>(pixels.size()),
                                                    gale::PixelFormat::RGBA8888, 8, 8, gale::Size(8, 8));
        gale::Sprite* sprite = uploaded ? gale::Sprite::createWithTexture(texture) : nullptr;
        texture->release();
        if (!sprite) {
            std::fprintf(stderr, "gale_consumer: no sprite\n");
            return false;
        }
        sprite->setPosition(gale::Vec2(8, 8));
        scene->addChild(sprite);

        // Off the frame: only its layout is checked, the pixels stay the layer's and the sprite's.
        gale::Label* label = gale::Label::createWithTTF("Gale", "fonts/CharlemagneStd-Bold.ttf", 12);
        if (!label || label->getContentSize().width <= 0 || label->getStringNumLines() != 1) {
            std::fprintf(stderr, "gale_consumer: the label was not laid out\n");
            return false;
        }
        label->setPosition(gale::Vec2(-100, -100));
        scene->addChild(label);

        const unsigned int sound = galesound::SimpleAudioEngine::getInstance()->playEffect("sfx/coin.mp3");
        if (sound == 0x0FEEDBAB || sound == 0x0FEEDFAC) {
            std::fprintf(stderr, "gale_consumer: the sound was not played\n");
            return false;
        }

        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gale_consumer RESOURCE-FOLDER DATA-FOLDER SCREENSHOT.png\n");
        return 2;
    }
    gale::FileUtilsApple::setResourceRoot(argv[1]);
    gale::FileUtilsApple::setDataDirectory(argv[2]);
    gale::FrameLoop::Settings settings;
    settings.headless = true;
    settings.frames = 3;
    settings.screenshot = argv[3];
    settings.width = 32;
    settings.height = 48;
    ConsumerApp app;
    return gale::FrameLoop::run(app, settings) == gale::FrameLoop::Result::ENDED ? 0 : 1;
}
