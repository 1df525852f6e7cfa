// Game - the layer in which a run is played. It owns the run's scene graph (background, batches of
// rope objects and scenery, the figure, the heads-up display, the tutorial step), takes the touches and
// the back key, steps every part of the run once per frame in a fixed order, and starts and ends the
// run. Every (re)start builds a new scene holding a new Game; the live one is `Game::current`, the
// flow's current game. Main thread only. Depends on the scene graph and the game's own services,
// never on the platform.
#pragma once

#include "play/Hud.h"
#include "play/RunHost.h"
#include "play/Strell.h"

#include "scene/Event.h"
#include "scene/layers/Layer.h"

#include <functional>
#include <string>
#include <vector>

namespace gale {
class Scene;
class SpriteBatchNode;
class Touch;
} // namespace gale

class Background;
class FlowHost;
class GiftCoinHud;
class CloudManager;
class GameObjectManager;
class HelpState;
class HighScoreTag;
class RunScript;

// The game fills in its run's host for the run's parts, binds its figure's callbacks and is its heads-up
// display's host: they reach the run only through those.
class Game : public gale::Layer, public RunHost, public HudHost {
public:
    /// The live game: the one the game's flow holds as current (null when none, or without the flow).
    /// A game becomes current as it initialises; it reads null once that game has begun to die.
    static Game* current();

    // Local z-orders of the game's children.
    static constexpr int kBackgroundZ = -10;
    static constexpr int kDecorBatchZ = -2;
    static constexpr int kBackBatchZ = -1;
    static constexpr int kHighScoreTagZ = 0;
    static constexpr int kStrellZ = 1;
    static constexpr int kFrontBatchZ = 2;
    static constexpr int kSplashZ = 99;
    static constexpr int kHudZ = 100;
    static constexpr int kAutoSplashZ = 101;
    static constexpr int kGameOverZ = 999;
    static constexpr int kGiftCoinHudZ = 1000;
    /// The best distance (metres) from which the best-distance marker is shown.
    static constexpr int kHighScoreTagMinBest = 13;
    /// The key code of the device's back key (Escape on a keyboard).
    static constexpr int kBackKey = 6;

    /// A new scene holding a new game: the tutorial's first step when it is due, else the title.
    /// The scene holds no game when the game cannot be made. The form without a flow takes the stage's.
    static gale::Scene* createScene();
    static gale::Scene* createScene(FlowHost* flow);
    /// Null when the layer cannot be initialised. The game reports to `flow` (borrowed, may be null; a
    /// flow that ends first clears itself with leaveFlow), which also keeps the counts across runs.
    /// The form without it takes the stage's flow.
    static Game* create(int helpStep, bool autoStart, bool dailyMode);
    static Game* create(int helpStep, bool autoStart, bool dailyMode, FlowHost* flow);
    /// The picture files of the title's first frame that do not depend on the character: the pages of
    /// the game's and the title's sheets for a small screen or not, and the curtain's background. The
    /// launch decodes them ahead, while its services start.
    static std::vector<std::string> launchPictures(bool smallScreen);
    /// The page of the current character's scenery sheet (none without a character catalogue).
    static std::vector<std::string> characterPictures();
    /// Replaces the running scene with an automatically started game in the current mode.
    static void restart();
    static void restartWithMode(bool daily);
    /// An automatically started game at tutorial step `step`, in daily mode.
    static void restartWithHelpStep(int step);

    using gale::Layer::init;
    virtual bool init(int helpStep, bool autoStart, bool dailyMode);
    Strell* getStrell() const override { return _strell; }
    virtual HelpState* getHelpState() const;
    /// The tutorial step scripting this run; null outside the tutorial.
    RunScript* getRunScript() const override { return _script; }

    void onEnter() override;
    void onExit() override;
    /// One step of the run: tutorial, then (unless held or paused) background, figure, scenery,
    /// rope objects, heads-up display, best-distance marker.
    void update(float dt) override;
    bool onTouchBegan(gale::Touch* touch, gale::Event* event) override;
    void onTouchEnded(gale::Touch* touch, gale::Event* event) override;
    void onTouchCancelled(gale::Touch* touch, gale::Event* event) override;
    /// The back key toggles the exit dialog.
    void onKeyReleased(gale::EventKeyboard::KeyCode keyCode, gale::Event* event) override;

    void startPlay();
    FlowHost* getFlow() const override { return _flow; }
    /// The flow ends before the game: it reports nothing more.
    void leaveFlow() { _flow = nullptr; }
    /// Ends the run; a second call does nothing.
    void onGameOver();
    /// Freezes a run in progress and opens the settings panel; only while playing, not paused and the
    /// figure at most jumping. While the layer leaves the stage this is the node's own pause (its
    /// actions, timers and listeners stop), which the node's exit asks for.
    void pause() override;
    void startRush() override;
    void endRush();
    /// The coin badge over the game, showing the wallet's count now; one that is shown stays.
    void showGiftCoinHud();
    /// The badge, when shown, shows the wallet's new count.
    void updateGiftCoinHud();
    /// The badge, when shown, slides away; the game forgets it at once.
    void hideGiftCoinHud();
    GiftCoinHud* getGiftCoinHud() const { return _giftCoinHud; }
    /// The gift tips bubble, when shown, builds its content again (back in the foreground).
    void refreshGiftTips();
    /// A game over counted for the interstitial advertisements.
    void countGameOverForAds();

    bool isPlaying() const override { return _playing; }
    bool isPaused() const override { return _paused; }
    /// Set by the game's flow while a dialog is open.
    void setPaused(bool paused) { _paused = paused; }
    bool isDailyMode() const override { return _dailyMode; }
    Hud* getHud() const { return _hud; }
    Background* getBackground() const { return _background; }
    HighScoreTag* getHighScoreTag() const { return _highScoreTag; }
    GameObjectManager* getObjectManager() const { return _objectManager; }
    CloudManager* getCloudManager() const { return _cloudManager; }

    /// Called with the name of each part of the run as the game steps it or hands it a touch ("help",
    /// "background", "figure", "clouds", "objects", "hud", "marker", "help.touchBegan", ...); empty
    /// to stop; the stage's flow keeps it (nothing without one). For tests and diagnostics.
    static void setStepObserver(std::function<void(const char* part)> observer);

protected:
    Game() = default;
    ~Game() override;

private:
    // What the figure asks of its game.
    StrellHost figureHost();

    void autoStart();
    void trace(const char* part) const;
    /// The sheets the title and the run show; the screens' sheets wait for loadDeferredResources.
    bool loadSpriteSheets();
    void loadDeferredResources(float dt);
    bool createBatches();

    FlowHost* _flow = nullptr; // not owned: the game stage's flow, which clears it with leaveFlow
    bool _playing = false;
    bool _paused = false;
    bool _exiting = false; // within onExit
    bool _dailyMode = true;
    gale::Node* _splash = nullptr;             // the title; not retained: a child while shown, else null
    GiftCoinHud* _giftCoinHud = nullptr;       // not retained: a child while shown, else null
    Background* _background = nullptr;         // not retained: a child
    CloudManager* _cloudManager = nullptr;     // owned (count one)
    GameObjectManager* _objectManager = nullptr; // owned (count one)
    HighScoreTag* _highScoreTag = nullptr;     // not retained: a child until it has passed, else null
    RunScript* _script = nullptr; // the tutorial step; owned (count one), null outside the tutorial
};
