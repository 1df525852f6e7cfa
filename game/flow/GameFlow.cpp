#include "flow/GameFlow.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/QlvAd.h"
#include "dialogs/RateDialog.h"
#include "dialogs/SettingLayer.h"
#include "play/Game.h"
#include "play/Strell.h"
#include "screens/AboutLayer.h"
#include "screens/AutoSplashLayer.h"
#include "screens/GameOverLayer.h"
#include "screens/GiftAnimationLayer.h"
#include "screens/GiftTips.h"
#include "screens/SplashLayer.h"
#include "screens/StartGiftLayer.h"
#include "screens/ThemeChooser.h"
#include "tutorial/HelpHud.h"
#include "tutorial/HelpState.h"

#include "core/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"

using namespace gale;

void GameFlow::replaceWithGame(int helpStep, bool dailyMode) {
    Scene* scene = Scene::create();
    if (scene == nullptr) {
        return;
    }
    if (Game* game = Game::create(helpStep, true, dailyMode)) {
        scene->addChild(game);
    }
    Director::getInstance()->replaceScene(scene);
}

void GameFlow::replay() { replaceWithGame(0, isDailyRun()); }

void GameFlow::replayWithMode(bool daily) { replaceWithGame(0, daily); }

void GameFlow::replayWithHelpStep(int step) { replaceWithGame(step, true); }

void GameFlow::showTitle() {
    if (Scene* title = Game::createScene()) {
        Director::getInstance()->replaceScene(title);
    }
}

void GameFlow::openChooser(bool withPrizeMachine) {
    if (Scene* chooser = withPrizeMachine ? ThemeChooser::showWithDollScene() : ThemeChooser::createScene()) {
        Director::getInstance()->pushScene(chooser);
    }
}

void GameFlow::closeChooser() { Director::getInstance()->popScene(); }

void GameFlow::openSettings() { SettingLayer::show(); }

bool GameFlow::isSettingsShown() const { return SettingLayer::isShown(); }

void GameFlow::openAbout() { AboutLayer::showScene(); }

void GameFlow::openRating() { RateDialog::show(); }

bool GameFlow::openRatingIfDue(bool newBest) { return RateDialog::showIfDue(newBest); }

bool GameFlow::isRatingShown() const { return RateDialog::isShown(); }

void GameFlow::toggleExit() {
    if (ExitDialog::isShown()) {
        ExitDialog::dismiss();
    } else {
        ExitDialog::show();
    }
}

void GameFlow::openGift(int coins) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        log("GameFlow: no scene for a gift of %d coins", coins);
        return;
    }
    if (GiftAnimationLayer* animation = GiftAnimationLayer::create(coins)) {
        scene->addChild(animation);
    }
}

void GameFlow::openGiftOffer() { StartGiftLayer::show(); }

void GameFlow::showGiftTips(bool afterGame) {
    if (afterGame) {
        GiftTips::showAfterGame();
    } else {
        GiftTips::showIfAffordable();
    }
}

void GameFlow::hideGiftTips() { GiftTips::hideCurrent(); }

void GameFlow::refreshGiftTips() { GiftTips::refreshCurrent(); }

void GameFlow::showCrossPromotion(int kind) { QlvAd::show(kind); }

int GameFlow::runMetres() const {
    const Game* game = Game::current.get();
    const Strell* strell = game != nullptr ? game->getStrell() : nullptr;
    return strell != nullptr ? static_cast<int>(strell->getDistance() / 100.0f) : 0;
}

bool GameFlow::isDailyRun() const {
    const Game* game = Game::current.get();
    return game == nullptr || game->isDailyMode();
}

Node* GameFlow::runNode() const { return Game::current.get(); }

void GameFlow::hideCoinBadge() {
    if (Game* game = Game::current.get()) {
        game->hideGiftCoinHud();
    }
}

Node* GameFlow::createTitle() { return SplashLayer::create(); }

void GameFlow::dismissTitle(Node& title) {
    if (auto* splash = dynamic_cast<SplashLayer*>(&title)) {
        splash->dismiss();
    }
}

void GameFlow::showStartCurtain(Node& game, int z) {
    if (AutoSplashLayer* curtain = AutoSplashLayer::create()) {
        game.addChild(curtain, z);
        curtain->slideOut();
        curtain->dismiss();
    }
}

void GameFlow::showGameOver(Node& game, int z) {
    if (GameOverLayer* over = GameOverLayer::create()) {
        game.addChild(over, z);
    }
}

RunScript* GameFlow::createRunScript(int step, Game& game) { return HelpState::create(step, game); }

void GameFlow::showTutorialHud(Game& game) { HelpHud::show(game); }
