// Pictures of the title, the score board and the new-best board in a tall (540 x 960) and a 4:3
// (768 x 1024) window, as a player sees them. Set GALE_SCREENSHOT_DIR to keep them.
#include "screens/ScreenFixture.h"

#include "play/Strell.h"
#include "screens/GameOverLayer.h"
#include "support/LayoutUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace game::test {
namespace {

template <int W, int H> class ScreensScreenshot : public ScreenFixture {
protected:
    ScreensScreenshot() : ScreenFixture(W, H) {}

    std::string name(const char* screen) const {
        return std::string(screen) + "_" + std::to_string(W) + "x" + std::to_string(H) + ".png";
    }
    gale::test::Rgba at(float x, float y) const {
        const float scale = static_cast<float>(W) / 800.0f;
        return pixel(static_cast<int>(x * scale), static_cast<int>((LayoutUtil::visibleHeight() - y) * scale));
    }

    void shootAll() {
        Game* game = title(8);
        stepSeconds(1.2f); // the curtain has lifted
        ASSERT_TRUE(screenshot(screenshotPath(name("title"))));
        // The backdrop has gone: the sky shows bright at the centre between the title and the play button.
        const gale::test::Rgba sky = at(400, LayoutUtil::visibleHeight() * 0.55f);
        EXPECT_GT(sky.r + sky.g + sky.b, 3 * 90);

        for (const auto& [screen, metres] : {std::pair{"score", 5}, std::pair{"newbest", 8}}) {
            game = title(8);
            game->startPlay();
            game->getStrell()->setDistance(static_cast<float>(metres) * 100.0f);
            game->onGameOver();
            stepSeconds(metres == 8 ? 1.4f : 0.4f);
            ASSERT_TRUE(screenshot(screenshotPath(name(screen))));
            // The board has dropped in above the centre.
            const gale::test::Rgba board = at(400, LayoutUtil::visibleCenter().y + 150);
            EXPECT_NE(board, at(30, LayoutUtil::visibleCenter().y + 150));
        }
    }
};

using ScreensTall = ScreensScreenshot<540, 960>;
using Screens4By3 = ScreensScreenshot<768, 1024>;

TEST_F(ScreensTall, TitleAndBoards) { shootAll(); }
TEST_F(Screens4By3, TitleAndBoards) { shootAll(); }

} // namespace
} // namespace game::test
