/*
 * Builds, steps and ends one run of the game. create gives init the flow, and init loads the
 * sheets, then makes the batches, background, optional best-distance marker, figure, object and
 * cloud managers, tutorial script and heads-up display in that order, and finally shows the title
 * or starts automatically. startPlay starts the map and object manager (outside the tutorial) and
 * sets the figure walking. From then on update steps each part in a fixed order, and the tutorial
 * script can hold the whole frame. Touches reach the script first and then the figure, and
 * onGameOver ends play once and hands the end screen to the flow.
 */
#include "play/Game.h"

#include "host/FlowHost.h"
#include "play/Background.h"
#include "play/GiftCoinHud.h"
#include "play/GameObjectManager.h"
#include "play/HighScoreTag.h"
#include "play/Hud.h"
#include "play/RunScript.h"
#include "play/Strell.h"
#include "play/scenery/CloudManager.h"
#include "model/AdPacer.h"
#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "model/ThemeManager.h"
#include "model/MapManager.h"
#include "support/GameContext.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"

#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <new>
#include <string>
#include <utility>

using namespace gale;

namespace {

// Each of the three batches is made with room for this many sprites.
constexpr int kBatchCapacity = 29;
constexpr float kStrellBelowTop = 340.0f;
// The figure's skeleton without a character catalogue (character 1).
constexpr const char* kDefaultSkeleton = "heros/luke.json";
constexpr const char* kDefaultAtlas = "heros/luke.atlas";
constexpr int kDefaultCharacter = 1;
constexpr float kAutoStartDelay = 0.7f;
constexpr float kAdCountDelay = 0.5f;
// The scenery sheet without a character catalogue (a bare test stage).
constexpr const char* kDefaultMapThemeSheet = "theme_default.plist";

// Truncates to whole metres, so 1599 px is 15 m.
int metresOf(float pixels) { return static_cast<int>(pixels / 100.0f); }

} // namespace

// Without a stage flow the observer is dropped.
void Game::setStepObserver(std::function<void(const char*)> observer) {
    if (FlowHost* flow = FlowHost::get()) {
        flow->observeRunSteps(std::move(observer));
    }
}

// Reports only while a flow is attached, so leaveFlow also silences tracing.
void Game::trace(const char* part) const {
    if (_flow != nullptr) {
        _flow->runStep(part);
    }
}

Game* Game::current() {
    const FlowHost* flow = FlowHost::get();
    return flow != nullptr ? flow->currentRun() : nullptr;
}

Scene* Game::createScene() { return createScene(FlowHost::get()); }

Scene* Game::createScene(FlowHost* flow) {
    Scene* scene = Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    SettingsStore* settings = SettingsStore::getInstance();
    // The tutorial opens at step 1 when the settings ask for help; with no settings store, the
    // game plays normally.
    const int helpStep = settings != nullptr && settings->isHelpNeeded() ? 1 : 0;
    // The game is neither auto-started nor daily here, so the title waits for the player; a game
    // that fails leaves an empty scene rather than a null one.
    if (Game* game = Game::create(helpStep, false, true, flow)) {
        scene->addChild(game);
    }
    return scene;
}

Game* Game::create(int helpStep, bool autoStart, bool dailyMode) {
    return create(helpStep, autoStart, dailyMode, FlowHost::get());
}

Game* Game::create(int helpStep, bool autoStart, bool dailyMode, FlowHost* flow) {
    auto* game = new (std::nothrow) Game();
    if (game == nullptr) {
        return nullptr;
    }
    // Set before init, because init announces the game to the flow and asks the flow for the
    // tutorial script and the title.
    game->_flow = flow;
    // The object came from new with a count of one, so release frees it here instead of leaving a
    // broken game to autorelease.
    if (!game->init(helpStep, autoStart, dailyMode)) {
        game->release();
        return nullptr;
    }
    game->autorelease();
    return game;
}

void Game::restart() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->replay();
    }
}

void Game::restartWithMode(bool daily) {
    if (FlowHost* flow = FlowHost::get()) {
        flow->replayWithMode(daily);
    }
}

void Game::restartWithHelpStep(int step) {
    if (FlowHost* flow = FlowHost::get()) {
        flow->replayWithHelpStep(step);
    }
}

// Only the three retained helpers are released here; the children go with the node tree.
Game::~Game() {
    if (_script != nullptr) {
        _script->release();
    }
    if (_cloudManager != nullptr) {
        _cloudManager->release();
    }
    if (_objectManager != nullptr) {
        _objectManager->release();
    }
}

namespace {

// The sheets every game scene loads first, in order.
std::vector<std::string> gameSheets(bool smallScreen) {
    // The third sheet depends on the screen size. launchPictures and loadSpriteSheets read this
    // same list, so the pages decoded ahead match the sheets that are loaded.
    return {"splash.plist", "main.plist", smallScreen ? "ui_small.plist" : "ui_big.plist"};
}

// A sheet's page: the generator names it after the sheet.
std::string pageOf(const std::string& sheet) { return sheet.substr(0, sheet.rfind('.')) + ".png"; }

} // namespace

std::vector<std::string> Game::launchPictures(bool smallScreen) {
    std::vector<std::string> pictures;
    // Each sheet maps to its page, for example main.plist to main.png.
    for (const std::string& sheet : gameSheets(smallScreen)) {
        pictures.push_back(pageOf(sheet));
    }
    // The title sheet's page is added next, then the curtain background as it is named.
    pictures.push_back(pageOf(ScreenSheets::titleSheet(smallScreen)));
    pictures.push_back(ScreenSheets::kCurtainBackground);
    return pictures;
}

std::vector<std::string> Game::characterPictures() {
    const ThemeManager* themes = ThemeManager::getInstance();
    if (themes == nullptr) {
        return {};
    }
    // The scenery page follows the current map theme.
    return {pageOf(ThemeManager::mapThemeSheet(themes->getCurrentMapThemeType()))};
}

// Always returns true; a missing sheet only shows up when createBatches finds no frame.
bool Game::loadSpriteSheets() {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (const std::string& sheet : gameSheets(LayoutUtil::isSmallScreen())) {
        frames->addSpriteFramesWithFile(sheet);
    }
    // The scenery's sheet: its pieces draw through the decor batch on its texture.
    if (const ThemeManager* themes = ThemeManager::getInstance()) {
        // The theme manager loads its current scenery sheet; without one, the default test-stage
        // sheet is used.
        themes->loadMapThemeSpriteSheet(*frames);
    } else {
        frames->addSpriteFramesWithFile(kDefaultMapThemeSheet);
    }
    return true;
}

void Game::loadDeferredResources(float) {
    // What the first picture does not need: the sheets of the screens opened over the game (each of
    // them also loads its own when it opens first) and the sound effects.
    ScreenSheets::ensureAll();
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->preloadEffects();
    }
}

bool Game::createBatches() {
    // Back and front batches share the box texture at z -1 and 2, on either side of the figure at
    // 1; the decor batch uses the start base's texture.
    _decorBatch = GameUtil::createBatchNodeForFrame("start_base.png", kBatchCapacity);
    _backBatch = GameUtil::createBatchNodeForFrame("box_red.png", kBatchCapacity);
    _frontBatch = GameUtil::createBatchNodeForFrame("box_red.png", kBatchCapacity);
    // A null batch means its frame is missing; nothing is added and init fails.
    if (_decorBatch == nullptr || _backBatch == nullptr || _frontBatch == nullptr) {
        return false;
    }
    addChild(_decorBatch, kDecorBatchZ);
    addChild(_backBatch, kBackBatchZ);
    addChild(_frontBatch, kFrontBatchZ);
    return true;
}

bool Game::init(int helpStep, bool autoStart, bool dailyMode) {
    if (!Layer::init()) {
        return false;
    }
    _layer = this;
    _random = GameContext::current().random;
    if (_flow != nullptr) {
        // The flow learns of the game before anything can fail, which is why Game::current already
        // sees a game that is still initialising.
        _flow->runCreated(*this);
    }
    ThemeManager* themes = ThemeManager::getInstance();
    if (themes != nullptr) {
        // The theme is resolved before the sheets load, because the scenery sheet and the figure's
        // skeleton come from it.
        themes->resolveCurrentTheme();
    }
    _dailyMode = dailyMode;
    loadSpriteSheets();
    // The rest loads once the first frame is up (a later game finds it loaded).
    scheduleOnce(static_cast<SEL_SCHEDULE>(&Game::loadDeferredResources), 0);
    if (!createBatches()) {
        log("Game: the sprite sheets lack the batch frames");
        return false;
    }
    _background = Background::create(*this);
    if (_background == nullptr) {
        return false;
    }
    addChild(_background, kBackgroundZ);
    SettingsStore* settings = SettingsStore::getInstance();
    // The marker appears only once the best reaches kHighScoreTagMinBest metres; a marker that
    // cannot be made does not fail init.
    if (settings != nullptr && settings->getBest() >= kHighScoreTagMinBest) {
        _highScoreTag = HighScoreTag::create(settings->getBest(), *this);
        if (_highScoreTag != nullptr) {
            addChild(_highScoreTag, kHighScoreTagZ);
        }
    }
    // The default figure files and character 1 hold only when there is no theme manager.
    StrellSetup figure;
    figure.skeletonFile = kDefaultSkeleton;
    figure.atlasFile = kDefaultAtlas;
    figure.themeId = kDefaultCharacter;
    if (themes != nullptr) {
        const Theme& theme = themes->getCurrentTheme();
        figure.skeletonFile = theme.getSkeletonJsonPath();
        figure.atlasFile = theme.getAtlasPath();
        figure.themeId = theme.id;
    }
    const Vec2 centre = LayoutUtil::visibleCenter();
    // left mirrors the visible right about the centre: a centre of 360 and a right of 720 give a
    // left of 0, so the rect spans the visible width and height up to the visible top.
    const float left = 2 * centre.x - LayoutUtil::visibleRight();
    figure.visible = Rect(left, LayoutUtil::visibleTop() - LayoutUtil::visibleHeight(),
                          LayoutUtil::visibleRight() - left, LayoutUtil::visibleHeight());
    figure.host = figureHost();
    figure.random = _random;
    _strell = Strell::create(figure);
    if (_strell == nullptr) {
        return false;
    }
    // The figure stands kStrellBelowTop below the visible top, centred horizontally.
    _strell->setPosition(LayoutUtil::visibleCenter().x, LayoutUtil::visibleTop() - kStrellBelowTop);
    addChild(_strell, kStrellZ);
    // The manager pulls patterns through this lambda, which yields null when there is no map
    // manager.
    _objectManager = GameObjectManager::create(*this, [] {
        MapManager* maps = MapManager::getInstance();
        return maps != nullptr ? maps->nextPattern() : nullptr;
    });
    _cloudManager = CloudManager::create(*this);
    // A manager made without the other is still released by the destructor, which skips only
    // nulls.
    if (_objectManager == nullptr || _cloudManager == nullptr) {
        return false;
    }
    // The tutorial step places its own objects on this game, so everything above comes first.
    if (helpStep != 0) {
        // A tutorial step needs the flow, so a non-zero step without one fails init.
        _script = _flow != nullptr ? _flow->createRunScript(helpStep, *this) : nullptr;
        if (_script == nullptr) {
            return false;
        }
    }
    _hud = Hud::create(*this, CoinWallet::getInstance());
    if (_hud == nullptr) {
        return false;
    }
    // The display stays hidden until startPlay shows it outside the tutorial.
    _hud->setVisible(false);
    addChild(_hud, kHudZ);
    if (!autoStart) {
        // Without a flow there is no title, and the game waits with nothing on top until startPlay
        // is called.
        _splash = _flow != nullptr ? _flow->createTitle() : nullptr;
        if (_splash != nullptr) {
            addChild(_splash, kSplashZ);
        }
    } else {
        this->autoStart();
    }
    // update runs every frame from here, but it returns early until startPlay sets _playing.
    scheduleUpdate();
    return true;
}

void Game::autoStart() {
    if (_flow != nullptr) {
        _flow->showStartCurtain(*this, kAutoSplashZ);
    }
    // The curtain shows first, and play starts kAutoStartDelay seconds later.
    runAction(Sequence::create(DelayTime::create(kAutoStartDelay), CallFunc::create([this] { startPlay(); })));
}

void Game::startPlay() {
    FlowHost* flow = _flow;
    // The title is dismissed through the flow and then forgotten, since the game never retained
    // it.
    if (_splash != nullptr) {
        if (flow != nullptr) {
            flow->dismissTitle(*_splash);
        }
        _splash = nullptr;
    }
    if (flow != nullptr) {
        flow->hideGiftTips();
    }
    hideGiftCoinHud();
    // A script at step 0 counts as no tutorial.
    const bool tutorial = _script != nullptr && _script->getStep() != 0;
    if (!tutorial) {
        // Outside the tutorial the display, map and object manager start. Inside it they do not,
        // and update never steps the object manager while a script exists.
        _hud->show();
        if (MapManager* maps = MapManager::getInstance()) {
            maps->load(_dailyMode);
        }
        _objectManager->start();
    }
    _strell->startWalking();
    // Only from here do update and touch handling act.
    _playing = true;
    if (tutorial && flow != nullptr) {
        flow->showTutorialHud(*this);
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playBackgroundMusic();
    }
    if (!tutorial) {
        gale::bridge::PlatformBridge::beginTimedEvent("play");
        const ThemeManager* themes = ThemeManager::getInstance();
        // The stored theme type reads 0 when there is no theme manager.
        const int stored = themes != nullptr ? themes->getStoredThemeType() : 0;
        gale::bridge::PlatformBridge::logEventWithAttribute("theme", "t", std::to_string(stored));
    }
}

void Game::update(float dt) {
    if (!_playing) {
        return;
    }
    // The script steps even while the game is paused, and a blocking script holds the whole frame,
    // including the figure and background.
    if (_script != nullptr) {
        trace("help");
        _script->update(dt);
        if (_script->isBlocking()) {
            return;
        }
    }
    if (_paused) {
        return;
    }
    trace("background");
    _background->update(dt);
    trace("figure");
    _strell->step(dt);
    trace("clouds");
    _cloudManager->update(dt);
    // While a script exists, placing objects is left to it.
    if (_script == nullptr) {
        trace("objects");
        _objectManager->update(dt);
    }
    trace("hud");
    _hud->update(dt);
    if (_highScoreTag != nullptr) {
        trace("marker");
        _highScoreTag->update(dt);
        // A marker that has passed is removed and forgotten, so it is not stepped again.
        if (_highScoreTag->hasPassed()) {
            _highScoreTag->removeFromParentAndCleanup(true);
            _highScoreTag = nullptr;
        }
    }
}

void Game::onEnter() {
    Layer::onEnter();
    EventDispatcher* dispatcher = getEventDispatcher();
    auto* touches = EventListenerTouchOneByOne::create();
    if (touches != nullptr) {
        // The lambdas capture this; both listeners are bound to this node and removed again in
        // onExit.
        touches->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        touches->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        touches->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    }
    auto* keys = EventListenerKeyboard::create();
    if (keys != nullptr) {
        keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
        dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    }
}

void Game::onExit() {
    // _exiting is true only during the base onExit, so a pause it triggers takes the node's own
    // path instead of opening settings.
    getEventDispatcher()->removeEventListenersForTarget(this);
    _exiting = true;
    Layer::onExit();
    _exiting = false;
}

bool Game::onTouchBegan(Touch* touch, Event*) {
    // Returning false declines the touch, so its later events are not delivered here.
    if (!_playing) {
        return false;
    }
    if (_script != nullptr) {
        trace("help.touchBegan");
        // A touch the script claims never reaches the figure, and the script hears touches even
        // while paused.
        if (_script->onTouchBegan(touch)) {
            return true;
        }
    }
    if (_paused) {
        return false;
    }
    trace("figure.touchBegan");
    return _strell->onTouchBegan(touch);
}

void Game::onTouchEnded(Touch* touch, Event*) {
    // Ended touches reach the script and the figure without any playing or paused check, so a
    // touch begun before a pause still ends.
    if (_script != nullptr) {
        trace("help.touchEnded");
        _script->onTouchEnded(touch);
    }
    trace("figure.touchEnded");
    _strell->onTouchEnded(touch);
}

void Game::onTouchCancelled(Touch* touch, Event*) {
    trace("figure.touchCancelled");
    _strell->onTouchCancelled(touch);
}

void Game::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    // Only the back key counts.
    if (static_cast<int>(keyCode) != kBackKey) {
        return;
    }
    if (_flow != nullptr) {
        _flow->toggleExit();
    }
}

void Game::onGameOver() {
    // _playing is cleared below, so any later call returns here.
    if (!_playing) {
        return;
    }
    FlowHost* flow = _flow;
    if (_dailyMode && flow != nullptr) {
        // The flow keeps this count, because each run lives in a new Game.
        ++flow->memory().dailyGameOvers;
    }
    if (_script != nullptr) {
        // The step restarts in a new scene, which replaces this one before the next picture.
        _script->restartStep();
    } else {
        const int metres = metresOf(_strell->getDistance());
        gale::bridge::PlatformBridge::endTimedEvent("play");
        gale::bridge::PlatformBridge::logCountedEvent("die", metres);
        SettingsStore* settings = SettingsStore::getInstance();
        // A distance equal to the stored best also counts as a new best.
        const bool newBest = settings != nullptr && metres >= settings->getBest();
        // The ad count is skipped when the flow opens the rating prompt; otherwise, or with no
        // flow, it comes kAdCountDelay seconds later.
        if (flow == nullptr || !flow->openRatingIfDue(newBest)) {
            runAction(Sequence::create(DelayTime::create(kAdCountDelay),
                                       CallFunc::create([this] { countGameOverForAds(); })));
        }
        if (GiftTimer* gifts = GiftTimer::getInstance()) {
            gifts->onGamePlayed();
        }
    }
    _playing = false;
    if (flow != nullptr) {
        flow->showGameOver(*this, kGameOverZ);
    }
    // The display hides even during a tutorial restart.
    _hud->setVisible(false);
}

void Game::pause() {
    if (_exiting) {
        Layer::pause();
        return;
    }
    // A pause is refused outside play, while already paused, or once the figure's state is past
    // JUMPING.
    if (!_playing || _paused || _strell->getState() > Strell::JUMPING) {
        return;
    }
    _paused = true;
    if (_flow != nullptr) {
        _flow->openSettings();
    }
}

void Game::startRush() {
    // Only the figure and clouds switch here; the object manager enters rush when the figure calls
    // its onRushStarted callback.
    _strell->startRush();
    _cloudManager->startRush();
}

void Game::endRush() {
    // Clears the object manager's rush and ends the clouds' rush; the figure's onRushEnded
    // callback leads here.
    _objectManager->setRush(false);
    _cloudManager->endRush();
}

StrellHost Game::figureHost() {
    // The game outlives its figure (a child), so the callbacks may hold it.
    StrellHost host;
    host.onGameOver = [this] { onGameOver(); };
    // The rush start reaches the object manager only through this callback.
    host.onRushStarted = [this] { _objectManager->setRush(true); };
    host.onRushEnded = [this] { endRush(); };
    host.getHelpStep = [this] { return _script != nullptr ? _script->getStep() : 0; };
    host.getBest = [] {
        SettingsStore* settings = SettingsStore::getInstance();
        return settings != nullptr ? settings->getBest() : 0;
    };
    host.setBestIfHigher = [](int metres) {
        if (SettingsStore* settings = SettingsStore::getInstance()) {
            settings->setBestIfHigher(metres);
        }
    };
    host.reportScore = [](int metres) { gale::bridge::PlatformBridge::reportScore(metres); };
    host.playEffect = [this](int soundId) { playEffect(soundId); };
    // The figure's flashes are drawn on the game layer itself.
    host.getFlashLayer = [this]() -> gale::Node* { return this; };
    return host;
}

HelpState* Game::getHelpState() const { return _script != nullptr ? _script->getHelpState() : nullptr; }



void Game::showGiftCoinHud() {
    // A second badge would be forgotten on screen: a gift that opens while one shows keeps it.
    if (_giftCoinHud != nullptr) {
        return;
    }
    _giftCoinHud = GiftCoinHud::create();
    if (_giftCoinHud != nullptr) {
        addChild(_giftCoinHud, kGiftCoinHudZ);
    }
}

void Game::updateGiftCoinHud() {
    if (_giftCoinHud != nullptr) {
        _giftCoinHud->update();
    }
}

void Game::hideGiftCoinHud() {
    if (_giftCoinHud != nullptr) {
        // The badge is forgotten as it starts to slide away, so a later show makes a fresh badge
        // even while the old one is still leaving.
        _giftCoinHud->hide();
        _giftCoinHud = nullptr;
    }
}

void Game::refreshGiftTips() {
    if (_flow != nullptr) {
        _flow->refreshGiftTips();
    }
}

void Game::countGameOverForAds() {
    if (AdPacer* pacer = AdPacer::getInstance()) {
        pacer->onGameOver();
    }
}
