// The fixture of the run's parts: a game stage whose run has started, rebuilt on demand, so that each
// row of a table meets a fresh figure.
#pragma once

#include "support/GameHarness.h"

#include "play/Game.h"
#include "play/Strell.h"

#include "scene/Director.h"
#include "scene/Scene.h"

namespace game::test {

class RunFixture : public GameHarness {
protected:
    using GameHarness::GameHarness;

    static constexpr float kDt = 1.0f / 60.0f;

    /// A new game scene on the stage, its run started (no tutorial, daily mode).
    Game* freshRun(bool daily = true) {
        Game* game = titleScene(daily);
        game->startPlay();
        return game;
    }
    /// A new game scene showing the title.
    Game* titleScene(bool daily = true) {
        gale::Scene* scene = gale::Scene::create();
        Game* game = Game::create(0, false, daily);
        scene->addChild(game);
        gale::Director* director = gale::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        step();
        return game;
    }
};

} // namespace game::test
