// The fixture of the run's parts: a game stage whose run has started, rebuilt on demand, so that each
// row of a table meets a fresh figure.
#pragma once

#include "support/GameHarness.h"

#include "play/Game.h"
#include "play/Strell.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"

#include <string>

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
    /// What a node and its children show and run, one line each: position, visibility, rotation,
    /// scale, flip, texture rectangle and the number of running actions. Two pieces made differently
    /// that must be alike compare equal here.
    static std::string describe(gale::Node* node) {
        std::string text;
        const auto* sprite = dynamic_cast<const gale::Sprite*>(node);
        const gale::Rect rect = sprite != nullptr ? sprite->getTextureRect() : gale::Rect();
        text += "at " + std::to_string(node->getPositionX()) + "," + std::to_string(node->getPositionY()) +
                (node->isVisible() ? " shown" : " hidden") + " turned " + std::to_string(node->getRotation()) +
                " scaled " + std::to_string(node->getScaleX()) + "," + std::to_string(node->getScaleY()) +
                (sprite != nullptr && sprite->isFlippedX() ? " flipped" : "") + " frame " +
                std::to_string(rect.origin.x) + "," + std::to_string(rect.origin.y) + " actions " +
                std::to_string(node->getNumberOfRunningActions()) + "\n";
        for (gale::Node* child : node->getChildren()) {
            text += describe(child);
        }
        return text;
    }
};

} // namespace game::test
