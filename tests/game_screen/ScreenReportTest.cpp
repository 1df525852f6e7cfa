// The game-over screen and the character chooser handed a recording flow, with no game and no flow
// behind them: what each reports on its buttons, and that the flow, not the screen, changes the scene.
#include "ScreenHarness.h"
#include "support/RecordingFlow.h"

#include "screens/GameOverLayer.h"
#include "screens/ThemeChooser.h"

#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

using Calls = std::vector<std::string>;

class ChooserReportTest : public ScreenHarness {
protected:
    /// The chooser's menu item with `tag` (which must exist), tapped.
    void tapItem(ThemeChooser* c, int tag) {
        gale::Node* item = c->getMenu()->getChildByTag(tag);
        ASSERT_NE(item, nullptr);
        tap(item);
    }
    static bool isRunning(const gale::Node* node) {
        return node->getParent() == gale::Director::getInstance()->getRunningScene();
    }
};

TEST_F(ChooserReportTest, SelectStoresTheCharacterThenReportsClosingAndReplay) {
    RecordingFlow flow;
    ThemeManager::getInstance()->unlock(8);
    ThemeChooser* c = alone(ThemeChooser::create(&flow));
    ASSERT_NE(c, nullptr);
    for (int turns = c->getPageCount(); c->getPageTheme(c->getCurrentIndex()) != 8 && turns > 0; --turns) {
        tapItem(c, ThemeChooser::kRightTag);
    }
    ASSERT_EQ(c->getPageTheme(c->getCurrentIndex()), 8);
    EXPECT_TRUE(flow.calls.empty()) << "turning pages reports nothing";
    tap(c->getSelectButton());
    EXPECT_EQ(flow.calls, (Calls{"close chooser", "replay"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 8);
    step();
    EXPECT_TRUE(isRunning(c)) << "the flow, not the screen, changes the scene";
}

TEST_F(ChooserReportTest, BackOnlyReportsClosing) {
    RecordingFlow flow;
    ThemeChooser* c = alone(ThemeChooser::create(&flow));
    ASSERT_NE(c, nullptr);
    tapItem(c, ThemeChooser::kBackTag);
    EXPECT_EQ(flow.calls, (Calls{"close chooser"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 1);
    step();
    EXPECT_TRUE(isRunning(c));
}

class GameOverReportTest : public ScreenHarness {
protected:
    /// The game-over screen of `flow`'s run with "best" at `best`, its menu risen.
    GameOverLayer* gameOver(RecordingFlow& flow, int best) {
        SettingsStore::getInstance()->setInt(SettingsStore::kBest, best);
        GameOverLayer* over = alone(GameOverLayer::create(&flow));
        stepSeconds(0.3f);
        return over;
    }
    static gale::Node* button(GameOverLayer* over, int tag) { return over->getMenu()->getChildByTag(tag); }
};

TEST_F(GameOverReportTest, ReplayHidesTheBadgesThenReplaysInTheRunsModeBehindTheCurtain) {
    for (bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "random");
        RecordingFlow flow;
        flow.daily = daily;
        flow.metres = 3;
        GameOverLayer* over = gameOver(flow, 5);
        ASSERT_NE(over, nullptr);
        tap(button(over, GameOverLayer::kReplayTag));
        tap(button(over, GameOverLayer::kReplayTag)); // no second press during the transition
        EXPECT_EQ(flow.calls, (Calls{"hide gift tips", "hide coin badge"}));
        stepSeconds(0.5f);
        EXPECT_EQ(flow.calls, (Calls{"hide gift tips", "hide coin badge", daily ? "replay daily" : "replay random"}));
        EXPECT_EQ(over->getParent(), gale::Director::getInstance()->getRunningScene())
            << "the flow, not the screen, makes the next game";
    }
}

TEST_F(GameOverReportTest, TheCornerButtonsOpenTheirScreensUnlessTheRatingPromptIsUp) {
    RecordingFlow flow;
    flow.metres = 12;
    GameOverLayer* over = gameOver(flow, 10);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->isNewBest()); // the run's metres come from the flow
    stepSeconds(2.0f);              // the fireworks are over
    for (int tag : {GameOverLayer::kRateTag, GameOverLayer::kCharactersTag, GameOverLayer::kSettingsTag}) {
        tap(button(over, tag));
    }
    EXPECT_EQ(flow.calls, (Calls{"rating", "chooser", "settings"}));
    flow.ratingShown = true;
    tap(button(over, GameOverLayer::kCharactersTag));
    tap(button(over, GameOverLayer::kReplayTag));
    EXPECT_EQ(flow.calls.size(), 3u);
}

} // namespace
} // namespace game::test
