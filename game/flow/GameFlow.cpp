/*
 * Carries out every report the host receives: the constructor binds each host handler to a lambda
 * over this flow. The flow follows the current game, settings panel, exit dialog, rating prompt
 * and gift bubble through weak references that clear when those nodes die. `_run` is set only when
 * a game reports `runCreated`, and the prompt and bubble only when they report themselves. Games
 * replace the scene, the chooser is pushed and popped, and panels and dialogs are added to the
 * running scene.
 */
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
#include "screens/NewHeroLayer.h"
#include "screens/SplashLayer.h"
#include "screens/StartGiftLayer.h"
#include "screens/ThemeChooser.h"
#include "tutorial/HelpHud.h"
#include "tutorial/HelpState.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/Director.h"
#include "scene/Scene.h"

using namespace gale;

// The lambdas capture this, which stays valid because the flow cannot be copied and the host is
// its own member.
GameFlow::GameFlow() { _host.bind(handlers()); }

// Games are handed `&_host`, so a game outliving the flow is told to leave it before the host is
// destroyed.
GameFlow::~GameFlow() {
    if (Game* game = _run.get()) {
        game->leaveFlow();
    }
}

void GameFlow::replaceWithGame(int helpStep, bool dailyMode) {
    Scene* scene = Scene::create();
    if (scene == nullptr) {
        return;
    }
    if (Game* game = Game::create(helpStep, true, dailyMode, &_host)) {
        scene->addChild(game);
    }
    Director::getInstance()->replaceScene(scene);
}

void GameFlow::openSettings() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // A panel hidden under a pushed scene does not count, so opening settings over the chooser
    // adds a new panel there and `_settings` then refers to it.
    if (isSettingsShown() || scene == nullptr) {
        return;
    }
    if (SettingLayer* panel = SettingLayer::create(&_host)) {
        scene->addChild(panel);
        _settings = panel;
    }
}

// A panel under a scene pushed over it is not shown until that scene is popped.
bool GameFlow::isSettingsShown() const {
    const SettingLayer* panel = _settings.get();
    return panel != nullptr && panel->isRunning();
}

void GameFlow::openExit() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // A second open is refused while `_exit` still refers to a dialog, and the game is paused only
    // once a dialog was made.
    if (_exit.get() != nullptr || scene == nullptr) {
        return;
    }
    ExitDialog* dialog = ExitDialog::create(&_host);
    if (dialog == nullptr) {
        return;
    }
    pauseRun(true);
    _exit = dialog;
    scene->addChild(dialog);
}

void GameFlow::closeExit() {
    ExitDialog* dialog = _exit.get();
    if (dialog == nullptr) {
        return;
    }
    // `_exit` is cleared before removal, so from this point the dialog no longer counts as shown.
    _exit = nullptr;
    dialog->removeFromParentAndCleanup(true);
    // The settings panel under the dialog holds its own pause, which only its continue releases.
    pauseRun(isSettingsShown());
}

void GameFlow::pauseRun(bool paused) {
    if (Game* game = _run.get()) {
        game->setPaused(paused);
    }
}

int GameFlow::runMetres() const {
    const Game* game = _run.get();
    const Strell* strell = game != nullptr ? game->getStrell() : nullptr;
    // Distance over 100, truncated: 12345.0 gives 123 metres; 0 without a game or a figure.
    return strell != nullptr ? static_cast<int>(strell->getDistance() / 100.0f) : 0;
}

bool GameFlow::isDailyRun() const {
    const Game* game = _run.get();
    // True without a game, like the host's default, so a replay then starts in daily mode.
    return game == nullptr || game->isDailyMode();
}

bool GameFlow::isRunInProgress() const {
    // The figure's states from which no run is in progress (electrocuted, falling, gone) start here.
    constexpr int kStrellRunOverState = 4;
    const Game* game = _run.get();
    // False while paused, so a run under the settings panel or the exit dialog is not in progress.
    return game != nullptr && game->isPlaying() && !game->isPaused() && game->getStrell() != nullptr &&
           game->getStrell()->getState() < kStrellRunOverState;
}

// A bubble that left the scene is not current until it enters again (and says so).
GiftTips* GameFlow::currentGiftTips() const {
    GiftTips* tips = _tips.get();
    return tips != nullptr && tips->isRunning() ? tips : nullptr;
}

FlowHost::Handlers GameFlow::handlers() {
    FlowHost::Handlers on;
    // `replay` keeps the current game's mode; `replayWithHelpStep` always starts in daily mode.
    on.replay = [this] { replaceWithGame(0, isDailyRun()); };
    on.replayWithMode = [this](bool daily) { replaceWithGame(0, daily); };
    on.replayWithHelpStep = [this](int step) { replaceWithGame(step, true); };
    on.showTitle = [this] {
        if (Scene* title = Game::createScene(&_host)) {
            Director::getInstance()->replaceScene(title);
        }
    };

    on.openChooser = [this](bool withPrizeMachine) {
        // The chooser is pushed, so `closeChooser`'s pop returns to the scene beneath it.
        Scene* chooser = withPrizeMachine ? ThemeChooser::showWithDollScene(&_host) : ThemeChooser::createScene(&_host);
        if (chooser != nullptr) {
            Director::getInstance()->pushScene(chooser);
        }
    };
    on.closeChooser = [] { Director::getInstance()->popScene(); };
    on.openNewHero = [this](int theme, bool isNew) {
        NewHeroLayer* hero = NewHeroLayer::show(theme, &_host);
        if (hero == nullptr) {
            return;
        }
        if (isNew) {
            hero->markNew();
        }
        // Over the chooser, the chooser's own controls would show beside the card's: hidden while it is up.
        for (Node* beside : hero->getParent()->getChildren()) {
            // Only the first chooser among the card's siblings is used; `kept` holds a reference
            // so the callback can reach the chooser while the card keeps it.
            if (auto* chooser = dynamic_cast<ThemeChooser*>(beside)) {
                RefPtr<ThemeChooser> kept(chooser);
                hero->hideBeneathWhileShown([kept](bool shown) { kept->setControlsShown(shown); });
                break;
            }
        }
    };
    on.openSettings = [this] { openSettings(); };
    on.isSettingsShown = [this] { return isSettingsShown(); };
    on.openAbout = [] { AboutLayer::showScene(); };
    on.openRating = [this] { RateDialog::show(&_host); };
    on.openRatingIfDue = [this](bool newBest) { return RateDialog::showIfDue(newBest, &_host); };
    // Unlike the settings panel, the prompt counts as shown while it lives, whether or not its
    // scene is running.
    on.isRatingShown = [this] { return _rating.get() != nullptr; };
    // A node that is not a `RateDialog` casts to null and clears the shown prompt.
    on.ratingPromptUp = [this](Node& prompt) { _rating = dynamic_cast<RateDialog*>(&prompt); };
    on.ratingPromptGone = [this](Node& prompt) {
        // Clearing only for the same prompt means an older prompt going away leaves a newer one
        // shown.
        if (_rating.refersTo(dynamic_cast<RateDialog*>(&prompt))) {
            _rating = nullptr;
        }
    };
    on.openExit = [this] { openExit(); };
    on.closeExit = [this] { closeExit(); };
    on.exitDialog = [this]() -> Node* { return _exit.get(); };
    on.openGift = [this](int coins) {
        Scene* scene = Director::getInstance()->getRunningScene();
        // Without a running scene the gift is only logged and no animation is made.
        if (scene == nullptr) {
            log("GameFlow: no scene for a gift of %d coins", coins);
            return;
        }
        if (GiftAnimationLayer* animation = GiftAnimationLayer::create(coins, &_host)) {
            scene->addChild(animation);
        }
    };
    on.openGiftOffer = [] { StartGiftLayer::show(); };
    on.showGiftTips = [this](bool afterGame) {
        if (afterGame) {
            GiftTips::showAfterGame(&_host);
        } else {
            GiftTips::showIfAffordable(&_host);
        }
    };
    on.hideGiftTips = [this] {
        if (GiftTips* tips = currentGiftTips()) {
            tips->hide();
        }
    };
    on.refreshGiftTips = [this] {
        if (GiftTips* tips = currentGiftTips()) {
            tips->refresh();
        }
    };
    // The bubble follows the rating prompt's pattern: the last to enter is current, and only that
    // one clears it.
    on.giftTipsEntered = [this](Node& tips) { _tips = dynamic_cast<GiftTips*>(&tips); };
    on.giftTipsHidden = [this](Node& tips) {
        if (_tips.refersTo(dynamic_cast<GiftTips*>(&tips))) {
            _tips = nullptr;
        }
    };
    on.giftTips = [this]() -> Node* { return currentGiftTips(); };
    on.showCrossPromotion = [](int kind) { QlvAd::show(kind); };

    on.runCreated = [this](Game& run) { _run = &run; };
    on.currentRun = [this] { return _run.get(); };
    on.pauseRun = [this](bool paused) { pauseRun(paused); };
    on.runMetres = [this] { return runMetres(); };
    on.isDailyRun = [this] { return isDailyRun(); };
    on.runNode = [this]() -> Node* { return _run.get(); };
    on.startRun = [this] {
        // Like the other run handlers, this does nothing without a current game.
        if (Game* game = _run.get()) {
            game->startPlay();
        }
    };
    on.isRunInProgress = [this] { return isRunInProgress(); };
    on.showCoinBadge = [this] {
        if (Game* game = _run.get()) {
            game->showGiftCoinHud();
        }
    };
    on.updateCoinBadge = [this] {
        if (Game* game = _run.get()) {
            game->updateGiftCoinHud();
        }
    };
    on.hideCoinBadge = [this] {
        if (Game* game = _run.get()) {
            game->hideGiftCoinHud();
        }
    };

    on.createTitle = [this]() -> Node* { return SplashLayer::create(&_host); };
    on.dismissTitle = [](Node& title) {
        if (auto* splash = dynamic_cast<SplashLayer*>(&title)) {
            splash->dismiss();
        }
    };
    on.showStartCurtain = [](Node& game, int z) {
        if (AutoSplashLayer* curtain = AutoSplashLayer::create()) {
            game.addChild(curtain, z);
            curtain->slideOut();
            curtain->dismiss();
        }
    };
    on.showGameOver = [this](Node& game, int z) {
        if (GameOverLayer* over = GameOverLayer::create(&_host)) {
            game.addChild(over, z);
        }
    };
    on.createRunScript = [this](int step, Game& game) -> RunScript* { return HelpState::create(step, game, &_host); };
    on.showTutorialHud = [this](Game& game) { HelpHud::show(game, &_host); };
    return on;
}
