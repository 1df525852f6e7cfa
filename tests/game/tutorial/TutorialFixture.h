// The tutorial's test stage: a tutorial step played from its automatic start, taps on either half of
// the window, the tip on the board read back as its text id, and stepping until a condition holds.
// A system-font text that draws boxes is installed, so the SKIP item has a size.
#pragma once

#include "support/GameHarness.h"

#include "play/Game.h"
#include "tutorial/HelpState.h"
#include "play/Strell.h"
#include "support/TextTable.h"
#include "tutorial/HelpTipsLayer.h"

#include "renderer/Device.h"
#include "support/BoxTextBackend.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace game::test {

class TutorialFixture : public GameHarness {
protected:
    // Window pixels (540 x 960): the left half ends at 270.
    static constexpr float kLeftX = 100;
    static constexpr float kRightX = 440;
    static constexpr float kTouchY = 500;

    void SetUp() override {
        GameHarness::SetUp();
        if (!IsSkipped()) {
            gale::Device::setBackend(&_device);
        }
    }
    void TearDown() override {
        GameHarness::TearDown();
        gale::Device::setBackend(nullptr);
    }

    /// Tutorial step `step` in a new scene (as a change of step makes it), played until its run began.
    Game* startStep(int step) {
        gale::Scene* scene = gale::Scene::create();
        Game* game = Game::create(step, true, true);
        scene->addChild(game);
        gale::Director* director = gale::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        stepSeconds(0.75f); // the curtain of the automatic start
        EXPECT_TRUE(game->isPlaying());
        return game;
    }
    HelpState* help() const {
        Game* live = game();
        return live != nullptr ? live->getHelpState() : nullptr;
    }
    Strell* figure() const { return game()->getStrell(); }
    /// Steps frames until `done` holds, for at most `seconds`; false when it never did.
    bool stepUntil(const std::function<bool()>& done, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) {
                return true;
            }
            step();
        }
        return done();
    }
    bool stepUntilPhase(int phase, float seconds) {
        return stepUntil([&] { return help() != nullptr && help()->getPhase() == phase; }, seconds);
    }
    void tap(float x, std::intptr_t id = 0) {
        touchDown(x, kTouchY, id);
        touchUp(x, kTouchY, id);
    }
    /// The text id (14..20) of the tip on `tips`, 0 when none is up or it is on its way out.
    static int tipShown(const HelpTipsLayer* tips) {
        if (tips == nullptr || !tips->isShown() || tips->isHiding() || tips->getBoard() == nullptr) {
            return 0;
        }
        for (gale::Node* child : tips->getBoard()->getChildren()) {
            if (auto* label = dynamic_cast<gale::Label*>(child)) {
                for (int id = 14; id <= 20; ++id) {
                    if (label->getString() == TextTable::getInstance()->getText(id)) {
                        return id;
                    }
                }
            }
        }
        return 0;
    }
    int tipShown() const { return help() != nullptr ? tipShown(help()->getTips()) : 0; }
    /// "l" for a left hand, "r" for a right one, "lr" for both.
    static std::string hands(const HelpTipsLayer* tips) {
        std::string shown;
        shown += tips != nullptr && tips->getLeftHand() != nullptr ? "l" : "";
        shown += tips != nullptr && tips->getRightHand() != nullptr ? "r" : "";
        return shown;
    }
    std::string hands() const { return help() != nullptr ? hands(help()->getTips()) : ""; }

    gale::test::BoxTextBackend _device;
};

} // namespace game::test
