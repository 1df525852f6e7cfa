// The exit dialog over a run: one dialog at most, every touch held, no click, continue and the back
// key unpausing (but not under the settings panel, whose pause only its own continue releases), rate
// and share keeping it open, and exit ending the director's main loop.
#include "dialogs/DialogFixture.h"
#include "support/SoundCalls.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/SettingLayer.h"
#include "play/Hud.h"
#include "play/Strell.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

using Lines = std::vector<std::string>;

class ExitDialogTest : public DialogFixture {
protected:
    /// A run in progress.
    Game* playing() {
        Game* game = title();
        game->startPlay();
        step();
        return game;
    }
};

TEST_F(ExitDialogTest, ShowsOneDialogAtMostAndTheBackKeyTogglesIt) {
    Game* game = playing();
    ExitDialog::show();
    ExitDialog* first = ExitDialog::getCurrent();
    game->setPaused(false); // a second show must leave the pause flag alone
    ExitDialog::show();
    step();
    EXPECT_EQ(ExitDialog::getCurrent(), first);
    EXPECT_EQ(inRunningScene<ExitDialog>().size(), 1u);
    EXPECT_FALSE(game->isPaused());
    backKey();
    step();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_TRUE(inRunningScene<ExitDialog>().empty());
    backKey();
    EXPECT_TRUE(ExitDialog::isShown());
    EXPECT_TRUE(game->isPaused());
    backKey();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_FALSE(game->isPaused());
}

TEST_F(ExitDialogTest, HoldsEveryTouchAndPlaysNoClick) {
    Game* game = playing();
    ExitDialog::show();
    step();
    ExitDialog* dialog = ExitDialog::getCurrent();
    ASSERT_NE(dialog, nullptr);
    game->setPaused(false); // were the touch to reach the game, the figure would take it
    std::vector<std::string> parts;
    Game::setStepObserver([&parts](const char* part) { parts.emplace_back(part); });
    touchDown(20, 20); // on no button
    touchUp(20, 20);
    Game::setStepObserver({});
    EXPECT_EQ(parts, Lines{});
    EXPECT_TRUE(ExitDialog::isShown());

    _sound.clear();
    const std::string eventsBefore = std::to_string(bridgeEvents().size());
    tap(buttonOf(dialog, ExitDialog::kRateTag));
    tap(buttonOf(dialog, ExitDialog::kShareTag));
    step();
    EXPECT_EQ(ExitDialog::getCurrent(), dialog); // rate and share leave it open
    EXPECT_EQ(_journal.lines, (Lines{std::string("open ") + kRateLink + " after " + eventsBefore + " events", "share 99"}));
    tap(buttonOf(dialog, ExitDialog::kContinueTag));
    step();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_EQ(soundCalls(_sound, "playEffect"), Lines{});
}

TEST_F(ExitDialogTest, ClosingOverTheSettingsPanelLeavesTheRunPausedUntilThePanelsContinue) {
    Game* game = playing();
    tap(game->getHud()->getMenu()->getChildByTag(Hud::kPauseTag));
    step();
    ASSERT_EQ(inRunningScene<SettingLayer>().size(), 1u);
    SettingLayer* panel = inRunningScene<SettingLayer>().front();
    ASSERT_TRUE(game->isPaused());
    const float distance = game->getStrell()->getDistance();

    backKey(); // the dialog opens over the panel
    backKey(); // and closes
    step();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_TRUE(game->isPaused());
    backKey();
    step();
    tap(buttonOf(ExitDialog::getCurrent(), ExitDialog::kContinueTag));
    step();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(SettingLayer::isShown());
    stepSeconds(2.0f);
    EXPECT_EQ(game->getStrell()->getDistance(), distance) << "the run went on behind the panel";
    EXPECT_TRUE(game->isPlaying());

    tap(buttonOf(panel, SettingLayer::kContinueTag));
    step();
    EXPECT_FALSE(SettingLayer::isShown());
    EXPECT_FALSE(game->isPaused());
    stepSeconds(0.5f);
    EXPECT_GT(game->getStrell()->getDistance(), distance);
}

TEST_F(ExitDialogTest, ExitEndsTheMainLoop) {
    playing();
    ExitDialog::show();
    step();
    tap(buttonOf(ExitDialog::getCurrent(), ExitDialog::kExitTag));
    EXPECT_NE(gale::Director::getInstance()->getRunningScene(), nullptr); // ended at the next frame
    step();
    // The director was purged with its scenes and its GL view; nothing makes another.
    EXPECT_FALSE(gale::Services::isLive("Director"));
    EXPECT_EQ(game(), nullptr);
    EXPECT_FALSE(ExitDialog::isShown());
}

} // namespace
} // namespace game::test
