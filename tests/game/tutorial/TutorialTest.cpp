// The four tutorial steps played as a player would, with synthetic touches on the window's halves:
// what holds the run, which touches reach the figure, what releases it, and where each step leads.
#include "tutorial/TutorialFixture.h"

#include "model/TiltModel.h"
#include "play/Hud.h"
#include "play/Wind.h"
#include "support/SettingsStore.h"
#include "tutorial/WindHelpState.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

using TutorialTest = TutorialFixture;

TEST_F(TutorialTest, StepOneTakesNoTouchForTwoSecondsThenALeftTapReleasesTheHoldAndPushesLeft) {
    Game* first = startStep(1);
    Strell* strell = figure();
    touchDown(kLeftX, kTouchY, 1);
    EXPECT_EQ(strell->getTilt().tapOmega(), 0.0f); // taken by the step
    stepSeconds(0.8f);
    touchUp(kLeftX, kTouchY, 1);
    EXPECT_GT(strell->getRotation(), 2.0f); // leaning further right, unpushed
    EXPECT_FALSE(help()->isBlocking());

    ASSERT_TRUE(stepUntil([&] { return help()->isBlocking(); }, 2));
    EXPECT_NEAR(help()->getTimer(), 2.0f, 0.02f);
    stepSeconds(0.3f); // the board slides up
    EXPECT_EQ(tipShown(), 14);
    EXPECT_EQ(hands(), "l");
    const float held = strell->getRotation();
    const float walked = strell->getDistance();
    step(30);
    EXPECT_EQ(strell->getRotation(), held); // the run is frozen
    EXPECT_EQ(strell->getDistance(), walked);

    touchDown(kLeftX, kTouchY, 2); // held until the figure leans back
    EXPECT_FALSE(help()->isBlocking());
    EXPECT_EQ(strell->getTilt().tapOmega(), -TiltModel::kPushOmega); // the touch reached the figure
    ASSERT_TRUE(stepUntilPhase(2, 2));
    EXPECT_LT(strell->getRotation(), 2.0f);
    touchUp(kLeftX, kTouchY, 2);
    tap(kLeftX, 3); // taken by the step again
    EXPECT_FALSE(help()->isPassThrough());
    ASSERT_TRUE(stepUntilPhase(3, 1));
    EXPECT_TRUE(help()->isBlocking());
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 19);
    EXPECT_EQ(hands(), "");

    tap(kRightX); // too early after the tip
    EXPECT_EQ(help()->getPhase(), 3);
    stepSeconds(0.3f);
    tap(kRightX);
    EXPECT_EQ(help()->getPhase(), 4);
    EXPECT_EQ(game(), first);
    stepSeconds(0.45f); // the curtain slides over, then the next step
    ASSERT_NE(game(), first);
    EXPECT_EQ(help()->getStep(), 2);
    EXPECT_TRUE(game()->isDailyMode());
}

TEST_F(TutorialTest, StepTwoHoldsForTheWindThenOnceAtTheEdgeOfAFallAndEndsNearlyUpright) {
    Game* second = startStep(2);
    auto* script = dynamic_cast<WindHelpState*>(help());
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(stepUntil([&] { return help()->isBlocking(); }, 3));
    EXPECT_EQ(help()->getPhase(), 1);
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 16);
    EXPECT_EQ(script->getWind()->getState(), Wind::WAITING);

    tap(kLeftX); // any tap sends the warning away and lets the wind come
    EXPECT_FALSE(help()->isBlocking());
    ASSERT_TRUE(stepUntilPhase(2, 4));
    EXPECT_TRUE(script->getWind()->isFinished());
    EXPECT_TRUE(help()->isBlocking());
    EXPECT_TRUE(help()->isPassThrough());
    EXPECT_LT(figure()->getRotation(), WindHelpState::kUprightAbove); // blown over to the left
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 15);
    EXPECT_EQ(hands(), "r");

    tap(kRightX, 1); // one short push right; the lean then carries the figure to the edge
    EXPECT_FALSE(help()->isBlocking());
    int holds = 0;
    bool wasHeld = false;
    bool pushing = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            const bool held = help()->isBlocking();
            if (held && !wasHeld) {
                ++holds;
                EXPECT_LE(figure()->getRotation(), WindHelpState::kLimitLean);
                touchDown(kRightX, kTouchY, 2); // held down until the figure stands
                pushing = true;
                EXPECT_FALSE(help()->isBlocking());
            }
            wasHeld = held;
            return help()->getPhase() == 3;
        },
        6));
    EXPECT_EQ(holds, 1);
    EXPECT_TRUE(pushing);
    EXPECT_GT(figure()->getRotation(), WindHelpState::kUprightAbove);
    touchUp(kRightX, kTouchY, 2);
    EXPECT_FALSE(help()->isPassThrough());
    EXPECT_EQ(figure()->getState(), Strell::WALKING);

    ASSERT_TRUE(stepUntilPhase(4, 1));
    stepSeconds(0.55f);
    EXPECT_EQ(tipShown(), 19);
    tap(kLeftX);
    stepSeconds(0.45f);
    ASSERT_NE(game(), second);
    EXPECT_EQ(help()->getStep(), 3);
}

TEST_F(TutorialTest, StepThreeStopsBeforeTheBallAndOnlyAJumpGoesOn) {
    Game* third = startStep(3);
    ASSERT_TRUE(stepUntilPhase(1, 4));
    EXPECT_GE(figure()->getDistance(), 430.0f);
    EXPECT_TRUE(help()->isBlocking());
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 17);
    EXPECT_EQ(hands(), "lr");

    // Half a second after the stop even a jump is still the step's.
    stepSeconds(0.1f);
    ASSERT_LT(help()->getTimer(), 0.5f);
    touchDown(kLeftX, kTouchY, 1);
    touchDown(kRightX, kTouchY, 2);
    EXPECT_EQ(figure()->getState(), Strell::WALKING);
    touchUp(kLeftX, kTouchY, 1);
    touchUp(kRightX, kTouchY, 2);

    stepSeconds(0.3f);
    tap(kLeftX, 3); // a plain tap reaches the figure but does not release the run
    step(10);
    EXPECT_TRUE(help()->isBlocking());
    EXPECT_EQ(help()->getPhase(), 1);
    EXPECT_EQ(figure()->getState(), Strell::WALKING);

    touchDown(kLeftX, kTouchY, 4);
    touchDown(kRightX, kTouchY, 5);
    touchUp(kLeftX, kTouchY, 4);
    touchUp(kRightX, kTouchY, 5);
    EXPECT_EQ(figure()->getState(), Strell::JUMPING);
    step();
    EXPECT_FALSE(help()->isBlocking());
    EXPECT_EQ(help()->getPhase(), 2);

    ASSERT_TRUE(stepUntilPhase(3, 3));
    EXPECT_EQ(figure()->getState(), Strell::WALKING); // over the ball, not shocked
    EXPECT_GT(figure()->getDistance(), 500.0f);
    stepSeconds(0.55f);
    EXPECT_EQ(tipShown(), 19);
    tap(kRightX);
    stepSeconds(0.45f);
    ASSERT_NE(game(), third);
    EXPECT_EQ(help()->getStep(), 4);
}

TEST_F(TutorialTest, StepFourKeepsThePoleOffTheBoxTo900AndWarnsAtALeanOf40) {
    Game* fourth = startStep(4);
    ASSERT_TRUE(stepUntilPhase(1, 4));
    EXPECT_GE(figure()->getDistance(), 300.0f);
    EXPECT_TRUE(help()->isBlocking());
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 18);
    EXPECT_EQ(hands(), "r");

    touchDown(kRightX, kTouchY, 1); // held: the figure leans right, the pole end lifts off the box
    EXPECT_FALSE(help()->isBlocking());
    ASSERT_TRUE(stepUntilPhase(2, 2));
    EXPECT_GT(figure()->getRotation(), 20.0f);
    ASSERT_TRUE(stepUntil([&] { return help()->isBlocking(); }, 2));
    EXPECT_GE(figure()->getRotation(), 40.0f);
    touchUp(kRightX, kTouchY, 1);
    stepSeconds(0.25f);
    EXPECT_EQ(tipShown(), 14);
    EXPECT_EQ(hands(), "l");
    tap(kRightX, 2); // the right half does not release this hold
    EXPECT_TRUE(help()->isBlocking());

    // Keep the lean between 25 and 30 degrees with the left half until the step stops at 900.
    touchDown(kLeftX, kTouchY, 3);
    EXPECT_FALSE(help()->isBlocking());
    bool leftHeld = true;
    bool warningWent = false;
    ASSERT_TRUE(stepUntil(
        [&] {
            const float r = figure()->getRotation();
            if (r > 30 && !leftHeld) {
                touchDown(kLeftX, kTouchY, 3);
                leftHeld = true;
            } else if (r < 25 && leftHeld) {
                touchUp(kLeftX, kTouchY, 3);
                leftHeld = false;
            }
            warningWent = warningWent || (r < 40 && tipShown() != 14);
            return help()->getPhase() == 3;
        },
        6));
    if (leftHeld) {
        touchUp(kLeftX, kTouchY, 3);
    }
    EXPECT_TRUE(warningWent);
    EXPECT_GE(figure()->getDistance(), 900.0f);
    EXPECT_EQ(figure()->getState(), Strell::WALKING);
    EXPECT_TRUE(help()->isBlocking());
    stepSeconds(0.3f);
    EXPECT_EQ(tipShown(), 20);
    EXPECT_TRUE(SettingsStore::getInstance()->isHelpNeeded()); // not before the last tap

    stepSeconds(0.3f);
    tap(kLeftX);
    EXPECT_FALSE(SettingsStore::getInstance()->isHelpNeeded());
    stepSeconds(0.45f);
    ASSERT_NE(game(), fourth);
    EXPECT_EQ(help(), nullptr); // an ordinary run comes next, starting by itself
    stepSeconds(0.75f);
    EXPECT_TRUE(game()->isPlaying());
    EXPECT_TRUE(game()->getHud()->isVisible());
}

TEST_F(TutorialTest, AFailureRestartsTheSameStepAndLeavesTheBestAlone) {
    SettingsStore::getInstance()->setInt(SettingsStore::kBest, 7);
    struct Case {
        const char* name;
        int step;
        void (Strell::*fail)();
    };
    const Case cases[] = {{"fallen in step 1", 1, &Strell::fall}, {"shocked in step 3", 3, &Strell::electrocute}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game* failed = startStep(c.step);
        figure()->setDistance(2000); // 20 m, more than the best
        (figure()->*c.fail)();
        ASSERT_TRUE(stepUntil([&] { return game() != failed; }, 4));
        EXPECT_EQ(help()->getStep(), c.step);
        step();
        EXPECT_EQ(static_cast<gale::Node*>(gale::Director::getInstance()->getRunningScene()), game()->getParent());
        EXPECT_EQ(SettingsStore::getInstance()->getBest(), 7);
    }
}

TEST_F(TutorialTest, TheFirstLaunchPlaysTheTutorialAndSkipEndsItForGood) {
    // Window pixels of the SKIP item: design (730, visible height - 80), 0.675 pixels a unit.
    constexpr float kSkipX = 730 * 0.675f;
    constexpr float kSkipY = 80 * 0.675f;
    Game* launched = launch();
    ASSERT_NE(launched->getHelpState(), nullptr);
    EXPECT_EQ(launched->getHelpState()->getStep(), 1);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        SettingsStore::getInstance()->setBool(SettingsStore::kHelp, true);
        Game* tutorial = startStep(step);
        stepSeconds(0.2f);
        touchDown(kSkipX, kSkipY, 1);
        touchUp(kSkipX, kSkipY, 1);
        EXPECT_FALSE(SettingsStore::getInstance()->isHelpNeeded());
        this->step();
        ASSERT_NE(game(), tutorial);
        EXPECT_EQ(help(), nullptr);
        EXPECT_FALSE(game()->isPlaying()); // the title screen
    }
    Game::createScene(); // the next launch
    EXPECT_EQ(help(), nullptr);
}

} // namespace
} // namespace game::test
