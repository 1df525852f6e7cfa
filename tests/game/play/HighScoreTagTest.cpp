// The best-distance marker: when it sets off and how fast it rises.
#include "play/RunFixture.h"

#include "play/HighScoreTag.h"
#include "support/SettingsStore.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

class HighScoreTagTest : public RunFixture {};

// With a best of 13 the trigger is 1400, compared against distance plus the figure's y, and a tag
// made for a best of 11 counts as already passed.
TEST_F(HighScoreTagTest, RisesAtTheFiguresSpeedOnceDistancePlusHeightReachesTheBest) {
    SettingsStore::getInstance()->setInt(SettingsStore::kBest, 13);
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    HighScoreTag* tag = game->getHighScoreTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_FLOAT_EQ(tag->getTriggerDistance(), 1400);
    EXPECT_TRUE(HighScoreTag::create(11, *game)->hasPassed());

    game->startRush();
    float reach = 0;
    // Steps at most 120 rush frames, keeping the reach from before each step, so the tag is shown
    // to start on the first frame the reach crosses 1400.
    for (int i = 0; i < 120 && !tag->isScrolling(); ++i) {
        reach = strell->getDistance() + strell->getPositionY();
        step();
    }
    ASSERT_TRUE(tag->isScrolling());
    EXPECT_LT(reach, 1400);
    EXPECT_GE(strell->getDistance() + strell->getPositionY(), 1400);
    const float y = tag->getPositionY();
    step();
    EXPECT_NEAR(tag->getPositionY() - y, 600.0f / 60.0f, 1e-3f); // the forward speed, not the scroll
}

} // namespace
} // namespace game::test
