// The rating prompt: the automatic rule over a sequence of game overs, the prompt on demand, its two
// buttons, its delayed slide-in and the touches it lets through.
#include "dialogs/DialogFixture.h"
#include "support/SoundCalls.h"

#include "support/SoundManager.h"

#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/sprites/Sprite.h"
#include "scene/layers/Layer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace game::test {
namespace {

using Lines = std::vector<std::string>;

// The helpers below read the stored rating flag, clear prompts between cases and count how often a
// line occurs.
class RateDialogTest : public DialogFixture {
protected:
    bool rated() { return SettingsStore::getInstance()->getBool(SettingsStore::kRated); }
    // Removes every prompt in the running scene, then steps once so the next case starts with
    // none.
    void removePrompts() {
        for (RateDialog* prompt : inRunningScene<RateDialog>()) {
            prompt->removeFromParentAndCleanup(true);
        }
        step();
    }
    // std::count returns the iterator difference type, so the result is long rather than int.
    long count(const Lines& lines, const std::string& line) { return std::count(lines.begin(), lines.end(), line); }
};

// In case two, the sixth game over has no new best, so the prompt waits for the eighth, which has
// one, and the counter still reaches 8. In case four, the prompt shows at the sixth game over, and
// the counter stays at 6 through the seventh and eighth. Once rated is stored, game overs are not
// counted.
TEST_F(RateDialogTest, TheAutomaticPromptFollowsTheGameOverSequence) {
    struct Case {
        const char* name;
        bool ratedBefore;
        std::vector<bool> newBests; // one per game over
        std::vector<bool> shown;
        int countAfter;
    };
    const Case cases[] = {
        {"five new bests show nothing, the sixth shows it", false, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 1}, 6},
        {"a sixth without a new best keeps waiting", false, {1, 1, 1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1}, 8},
        {"once rated, game overs are not counted", true, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}, 0},
        {"after the prompt, it never returns", false, {0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 1, 0, 0}, 6},
    };
    title();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // s_gameOverCount is static and outlives each case, so it is set back to zero before the
        // next one.
        RateDialog::s_gameOverCount = 0;
        SettingsStore::getInstance()->setBool(SettingsStore::kRated, c.ratedBefore);
        const std::size_t eventsBefore = bridgeEvents().size();
        std::vector<bool> shown;
        for (bool newBest : c.newBests) {
            shown.push_back(RateDialog::showIfDue(newBest));
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(RateDialog::s_gameOverCount, c.countAfter);
        // Whether the case expects the prompt at least once; the rated flag, the single prompt and
        // the single "rateShow" all depend on it.
        const bool any = std::find(c.shown.begin(), c.shown.end(), true) != c.shown.end();
        EXPECT_EQ(rated(), c.ratedBefore || any); // stored as soon as it is shown
        // Even if several calls were due, at most one prompt may be in the scene.
        EXPECT_EQ(inRunningScene<RateDialog>().size(), any ? 1u : 0u);
        EXPECT_EQ(bridgeEvents().size() - eventsBefore, any ? 1u : 0u); // "rateShow"
        removePrompts();
    }
}

TEST_F(RateDialogTest, OnDemandItLeavesRatedAloneAndYesOpensTheRateLink) {
    title();
    RateDialog::show();
    // 0.3 s lets the on-demand prompt appear before its button is tapped.
    stepSeconds(0.3f);
    EXPECT_TRUE(RateDialog::isShown());
    std::vector<RateDialog*> prompts = inRunningScene<RateDialog>();
    ASSERT_EQ(prompts.size(), 1u);
    _sound.clear();
    tap(buttonOf(prompts.front(), RateDialog::kYesTag));
    step();
    EXPECT_FALSE(RateDialog::isShown());
    EXPECT_TRUE(inRunningScene<RateDialog>().empty());
    EXPECT_FALSE(rated());
    // The journal notes how many bridge events came before the link opened; here one came, the
    // "rateShow" sent when the prompt appeared.
    EXPECT_EQ(_journal.lines, Lines{std::string("open ") + kRateLink + " after 1 events"}); // after "rateShow"
    const Lines events = bridgeEvents();
    EXPECT_EQ(count(events, "event rateShow"), 1);
    EXPECT_EQ(count(events, "event rateGo"), 1);
    // The Yes button plays effect 0 as its click.
    EXPECT_EQ(soundCalls(_sound, "playEffect"), Lines{std::string("playEffect ") + SoundManager::effectFile(0)});

    // A second prompt, answered with No: it must close without opening a link or sending "rateGo",
    // and rated stays false because show() does not set it.
    RateDialog::show();
    stepSeconds(0.3f);
    prompts = inRunningScene<RateDialog>();
    ASSERT_EQ(prompts.size(), 1u);
    tap(buttonOf(prompts.front(), RateDialog::kNoTag));
    step();
    EXPECT_FALSE(RateDialog::isShown());
    EXPECT_TRUE(inRunningScene<RateDialog>().empty());
    EXPECT_EQ(_journal.lines.size(), 1u); // no second link
    EXPECT_EQ(count(bridgeEvents(), "event rateGo"), 1);
    EXPECT_FALSE(rated());
}

TEST_F(RateDialogTest, TheAutomaticPromptSlidesInAfterHalfASecond) {
    title();
    // Setting the counter to the threshold makes the next game over with a new best due at once.
    RateDialog::s_gameOverCount = RateDialog::kGameOversBeforePrompt;
    ASSERT_TRUE(RateDialog::showIfDue(true));
    step();
    RateDialog* prompt = inRunningScene<RateDialog>().front();
    const float centre = LayoutUtil::visibleCenter().y;
    const float above = centre + LayoutUtil::visibleHeight();
    // The board starts one visible height above the centre and stays there with opacity 0 until at
    // least 0.45 s. By 0.85 s it has reached the centre with opacity 153.
    EXPECT_FLOAT_EQ(prompt->getBoard()->getPositionY(), above);
    stepSeconds(0.45f);
    EXPECT_FLOAT_EQ(prompt->getBoard()->getPositionY(), above);
    EXPECT_EQ(prompt->getOpacity(), 0);
    stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(prompt->getBoard()->getPositionY(), centre);
    EXPECT_EQ(prompt->getOpacity(), 153);
}

TEST_F(RateDialogTest, TouchesBesideItsButtonsPassToTheScreenBeneath) {
    title();
    int beneath = 0;
    // A colour layer at z -1, under the prompt, with a listener that claims every touch it gets,
    // counts the touches that reach the screen beneath.
    gale::LayerColor* below = gale::LayerColor::create();
    gale::Director::getInstance()->getRunningScene()->addChild(below, -1);
    auto* listener = gale::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&beneath](gale::Touch*, gale::Event*) {
        ++beneath;
        return true;
    };
    gale::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
    RateDialog::show();
    stepSeconds(0.3f);
    touchDown(20, 20);
    // A touch at (20, 20), away from the buttons, must reach the layer beneath and leave the
    // prompt open.
    touchUp(20, 20);
    EXPECT_EQ(beneath, 1);
    EXPECT_TRUE(RateDialog::isShown());
    tap(buttonOf(inRunningScene<RateDialog>().front(), RateDialog::kNoTag));
    // The count stays at 1, so a touch on the No button is kept by the prompt.
    EXPECT_EQ(beneath, 1);
}

} // namespace
} // namespace game::test
