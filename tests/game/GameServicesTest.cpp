// The game stage: what a run keeps from one run to the next lives in the stage's flow and starts again
// with a new stage, and a game that outlives its stage asks nothing of what has gone.
#include "play/RunFixture.h"

#include "GameServices.h"
#include "host/FlowHost.h"
#include "support/GameContext.h"
#include "support/GameUtil.h"

#include "core/Services.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

class GameServicesTest : public RunFixture {};

TEST_F(GameServicesTest, TheCountsOfARunOutliveItsGameButNotItsStage) {
    Game* first = freshRun(true);
    first->onGameOver();
    Game::restart();
    step();
    Game* second = game();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(runMemory().dailyGameOvers, 1) << "the flow keeps the count across runs";
    runMemory().switchedToRandom = true;

    restartServices(); // a new launch
    EXPECT_EQ(runMemory().dailyGameOvers, 0);
    EXPECT_FALSE(runMemory().switchedToRandom);
    EXPECT_EQ(Game::current(), nullptr) << "the new flow has no game yet";
}

TEST_F(GameServicesTest, AGameThatOutlivesItsStageReportsNothingAndFindsNothing) {
    Game* run = freshRun();
    GameUtil::setLanguage(GameUtil::kLanguageChinese);
    ASSERT_TRUE(GameUtil::isChinese());
    ASSERT_NE(GameContext::current().random, nullptr);

    GameServices::end();
    for (const char* name : {"GameStage", "GameContext", "FlowHost"}) {
        EXPECT_FALSE(gale::Services::isLive(name)) << name;
    }
    EXPECT_EQ(FlowHost::get(), nullptr);
    EXPECT_EQ(Game::current(), nullptr);
    EXPECT_EQ(GameContext::current().random, nullptr);
    EXPECT_FALSE(GameUtil::isChinese()) << "English without a context";
    // Each of these reported to the flow; the game forgot it when the flow ended.
    backKey();
    run->pause();
    Game::restart();
    EXPECT_EQ(game(), nullptr);
    restartServices(); // the scenes end with the services they use
}

} // namespace
} // namespace game::test
