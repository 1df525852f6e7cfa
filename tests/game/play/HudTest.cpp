// The heads-up display on the game stage: the rush offer's price, press and expiry, the buttons'
// guard, the metres label and the mode arrow's rule.
#include "play/RunFixture.h"

#include "model/CoinWallet.h"
#include "play/Hud.h"
#include "support/LayoutUtil.h"

#include "scene/menu/Menu.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

class HudTest : public RunFixture {
protected:
    // Adds the difference, negative when lowering, so the wallet ends holding exactly `coins`.
    static void setCoins(int coins) {
        CoinWallet* wallet = CoinWallet::getInstance();
        wallet->add(coins - wallet->getCoins());
    }
    /// Taps the rush button's place (design (400, visible centre y - 100)) in window pixels.
    void tapRushButton() {
        // The scale is window width over the 800-pixel design width, and y is flipped because
        // window y counts down from the top.
        const float scale = static_cast<float>(width()) / 800.0f;
        const float x = 400 * scale;
        const float y = (LayoutUtil::visibleTop() - (LayoutUtil::visibleCenter().y - 100)) * scale;
        touchDown(x, y);
        touchUp(x, y);
    }
};

// Below 50 coins there is no offer. A tap while paused costs nothing. An unpaused tap takes all
// 50, removes the button, starts the rush and leaves the figure's tilt untouched.
TEST_F(HudTest, TheRushOfferCostsFiftyCoinsAndItsPressDoesNotPushTheFigure) {
    setCoins(49);
    EXPECT_EQ(freshRun()->getHud()->getRushButton(), nullptr);

    setCoins(50);
    Game* game = freshRun();
    ASSERT_NE(game->getHud()->getRushButton(), nullptr);
    game->setPaused(true); // buttons do nothing while paused
    tapRushButton();
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 50);
    game->setPaused(false);
    tapRushButton();
    step();
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 0);
    EXPECT_EQ(game->getHud()->getRushButton(), nullptr);
    EXPECT_EQ(game->getStrell()->getState(), Strell::RUSHING);
    EXPECT_EQ(game->getStrell()->getTilt().tapOmega(), 0) << "the menu took the touch";
    EXPECT_EQ(game->getHud()->getCoinLabel()->getString(), "0");
}

// The 5-second clock runs from the scene's start even on the title screen, and expiry charges
// nothing.
TEST_F(HudTest, TheRushOfferGoesFiveSecondsAfterTheSceneStartsEvenOnTheTitle) {
    setCoins(80);
    Game* game = titleScene();
    ASSERT_NE(game->getHud()->getRushButton(), nullptr);
    stepSeconds(4.9f);
    EXPECT_NE(game->getHud()->getRushButton(), nullptr);
    stepSeconds(0.2f);
    EXPECT_EQ(game->getHud()->getRushButton(), nullptr);
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 80);
}

// At 150 px per second the walk covers 75 px in 0.5 s and 112.5 px in 0.75 s. At 100 px per metre
// the label shows 0, then 1, and it keeps 72 as its x minus half its width.
TEST_F(HudTest, TheMetresLabelFollowsTheWholeMetresWalked) {
    Game* game = freshRun();
    gale::Label* metres = game->getHud()->getMetresLabel();
    ASSERT_NE(metres, nullptr);
    EXPECT_EQ(metres->getString(), "0 M");
    stepSeconds(0.5f); // 75 px
    EXPECT_EQ(metres->getString(), "0 M");
    stepSeconds(0.25f); // 112.5 px
    EXPECT_EQ(metres->getString(), "1 M");
    EXPECT_FLOAT_EQ(metres->getPositionX() - metres->getContentSize().width / 2, 72);
}

// The arrow's shown count rises only from the sixth daily game over, never past four, and never
// once the player has switched to random.
TEST_F(HudTest, TheModeArrowComesAfterSixDailyGameOversAtMostFourTimes) {
    struct Case {
        const char* name;
        int gameOvers;
        bool switched;
        int shownBefore;
        int shownAfter;
    };
    const Case cases[] = {{"five game overs", 5, false, 0, 0},
                          {"six game overs", 6, false, 0, 1},
                          {"the fourth time", 9, false, 3, 4},
                          {"a fifth time", 9, false, 4, 4},
                          {"after the daily button", 6, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runMemory().dailyGameOvers = c.gameOvers;
        runMemory().switchedToRandom = c.switched;
        runMemory().arrowShown = c.shownBefore;
        // The arrow is decided when the run is built, so building a run is enough to update the
        // count.
        freshRun();
        EXPECT_EQ(runMemory().arrowShown, c.shownAfter);
    }
}

TEST_F(HudTest, TheModeButtonRestartsInTheOtherMode) {
    Game* game = freshRun(true);
    const float scale = static_cast<float>(width()) / 800.0f;
    stepSeconds(0.3f); // slid into the top-left corner
    // Design point (60, 40) measured from the top-left, scaled to the window.
    touchDown(60 * scale, 40 * scale);
    touchUp(60 * scale, 40 * scale);
    EXPECT_TRUE(runMemory().switchedToRandom);
    // After a second the current game has been replaced by one in random mode.
    stepSeconds(1.0f);
    ASSERT_NE(Game::current(), nullptr);
    ASSERT_NE(Game::current(), game);
    EXPECT_FALSE(Game::current()->isDailyMode());
}

} // namespace
} // namespace game::test
