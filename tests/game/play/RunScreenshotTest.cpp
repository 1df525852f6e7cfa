// Pictures of a run as a player sees it, in a tall and a 4:3 window: the ground, the rope, the figure,
// a box of each kind, coins, an electric ball, a gust and the heads-up display with the rush offer.
// Set GALE_SCREENSHOT_DIR to keep them.
#include "play/RunFixture.h"

#include "model/CoinWallet.h"
#include "play/GameObject.h"
#include "play/GameObjectManager.h"
#include "support/LayoutUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace game::test {
namespace {

template <int W, int H> class RunScreenshot : public RunFixture {
protected:
    RunScreenshot() : RunFixture(W, H) {}

    void shootRun(const char* name) {
        CoinWallet::getInstance()->add(60); // the rush offer shows
        Game* game = freshRun();
        stepSeconds(0.75f); // the mode switch and the score board slide in; the title's curtain has gone
        GameObjectManager* objects = game->getObjectManager();
        struct Placed {
            kGameObjectType type;
            bool left;
            float y; // fraction of the visible height
        };
        const Placed placed[] = {{kGameObjectRedBox, false, 0.30f},  {kGameObjectYellowBox, true, 0.42f},
                                 {kGameObjectMovingBox, true, 0.15f}, {kGameObjectCoin, false, 0.55f},
                                 {kGameObjectCoin, false, 0.50f},     {kGameObjectCoin, true, 0.25f},
                                 {kGameObjectElectricBall, false, 0.08f}};
        const float height = LayoutUtil::visibleHeight();
        for (const Placed& p : placed) {
            GameObject* object = objects->obtain(p.type);
            ASSERT_NE(object, nullptr);
            object->setSide(p.left);
            object->setPositionY(p.y * height);
        }
        GameObject* gust = objects->obtain(kGameObjectWind1);
        ASSERT_NE(gust, nullptr);
        gust->setPositionX(620); // on its way in from the right, waiting for its distance
        gust->setCoursePosition(1e6f);
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        const std::string path = (dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name;
        ASSERT_TRUE(screenshot(path));
        // The ground has risen under the rope's left side, the red box hangs on the right.
        const float scale = static_cast<float>(W) / 800.0f;
        const auto at = [&](float x, float y) {
            return pixel(static_cast<int>(x * scale), static_cast<int>((height - y) * scale));
        };
        const gale::test::Rgba box = at(800 - 140, 0.30f * height + 100.0f / 60.0f);
        EXPECT_GT(box.r, box.g);
        EXPECT_GT(box.r, box.b);
    }
};

using TallWindow = RunScreenshot<540, 960>;
using SquarerWindow = RunScreenshot<768, 1024>;

TEST_F(TallWindow, ShowsARunWithObjectsAndTheHud) { shootRun("run_540x960.png"); }
TEST_F(SquarerWindow, ShowsARunWithObjectsAndTheHud) { shootRun("run_768x1024.png"); }

} // namespace
} // namespace game::test
