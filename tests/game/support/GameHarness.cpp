#include "support/GameHarness.h"

#include "GameServices.h"
#include "dialogs/RateDialog.h"
#include "play/Game.h"

#include "audio/SimpleAudioEngine.h"
#include "scene/Director.h"
#include "scene/Scene.h"

namespace game::test {

void GameHarness::SetUp() {
    DirectorHarness::SetUp();
    if (IsSkipped()) {
        return;
    }
    restartServices();
    // Each test is a fresh launch: the counts a process keeps from its start begin again (the
    // flow's are new with the stage).
    RateDialog::s_gameOverCount = 0;
}

void GameHarness::TearDown() {
    if (!IsSkipped()) {
        Game::setStepObserver({});
    }
    DirectorHarness::TearDown();
}

void GameHarness::endServices() { GameServices::end(); }

void GameHarness::restartServices() {
    GameServices::end();
    GameContext context;
    context.clock = &_clock;
    context.random = &_random;
    context.settings = &_settings;
    context.audio = galesound::SimpleAudioEngine::getInstance();
    ASSERT_TRUE(GameServices::start(context));
}

Game* GameHarness::launch() {
    gale::Director::getInstance()->runWithScene(Game::createScene());
    step();
    return game();
}

Game* GameHarness::game() const { return Game::current(); }

FlowHost::RunMemory& GameHarness::runMemory() const { return FlowHost::get()->memory(); }

} // namespace game::test
