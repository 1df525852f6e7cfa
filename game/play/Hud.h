// Hud - the layer over the run: the score board with the metres walked and the coin count, the pause
// button, the rush offer of the first five seconds of a game scene (50 coins for a 3 s sprint), and the
// daily/random switch that slides in at the start of a run with a tip (and, after several daily game
// overs, an arrow pointing at it). Its menu takes the touches on its buttons, so they never push the
// figure. Created hidden by the game (its HudHost); the game shows and steps it. The mode switch and
// pause are reported to the game's flow, which also keeps the mode arrow's counts from run to run.
#pragma once

#include "scene/layers/Layer.h"

class CoinWallet;
class FlowHost;
class RunScript;
class Strell;

namespace gale {
class Label;
class Menu;
class MenuItemSprite;
class Sprite;
} // namespace gale

/// What the display reads of, and asks of, the run under it; the game implements it.
class HudHost {
public:
    virtual ~HudHost() = default;
    /// The figure; null only while the game is still being built.
    virtual Strell* getStrell() const = 0;
    /// The tutorial step scripting the run; null outside the tutorial.
    virtual RunScript* getRunScript() const = 0;
    virtual bool isDailyMode() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    /// The game's flow: what the display reports to, and what keeps the mode arrow's counts across
    /// runs; null without one.
    virtual FlowHost* getFlow() const = 0;
    virtual void startRush() = 0;
};

class Hud : public gale::Layer {
public:
    // Tags of the buttons (and of the rush button's glow).
    static constexpr int kPauseTag = 1;
    static constexpr int kRushTag = 2;
    static constexpr int kRushGlowTag = 3;
    static constexpr int kDailyTag = 4;
    static constexpr int kRandomTag = 5;
    /// The tip that rises with the mode switch at the start of a run.
    static constexpr int kModeTipTag = 6;
    /// Seconds the rush offer stays after the game scene starts.
    static constexpr float kRushOfferTime = 5.0f;
    /// Daily game overs after which the mode arrow is shown, and how often it is shown at most.
    static constexpr int kArrowAfterGameOvers = 6;
    static constexpr int kMaxArrows = 4;

    /// Null when the layer cannot be made. The game is borrowed and outlives the display; the wallet
    /// may be null (no coins, no rush offer).
    static Hud* create(HudHost& game, CoinWallet* wallet);

    /// Makes the display visible, refreshes the coins and slides the mode switch in.
    void show();
    /// Rewrites the metres when the whole number changed (called by the game each frame).
    void update(float dt) override;
    /// Pays coins into the wallet and shows the new count.
    void addCoins(int count);
    /// The buttons' handler: nothing unless the game plays, is not paused and the figure is at most
    /// jumping. Pause opens the settings panel, rush starts the sprint for 50 coins, the mode buttons
    /// restart in the other mode.
    void onButton(gale::Ref* sender);

    gale::Menu* getMenu() const { return _menu; }
    gale::Label* getMetresLabel() const { return _metresLabel; }
    gale::Label* getCoinLabel() const { return _coinLabel; }
    /// The rush button, or null when not offered.
    gale::Node* getRushButton() const;

protected:
    Hud(HudHost& game, CoinWallet* wallet) : _game(game), _wallet(wallet) {}
    bool init() override;

private:
    void createPauseButton();
    void createModeButton();
    bool isRushAvailable() const;
    void showRushButton();
    void hideRushButton();
    void onRushOfferOver(float dt);
    void refreshCoins();
    void showModeTips();
    void showModeArrow();
    bool isTutorial() const;

    HudHost& _game;
    CoinWallet* _wallet;        // borrowed; may be null
    int _shownMetres = 0;
    gale::Sprite* _scoreBoard = nullptr; // children; the scene graph keeps them
    gale::Label* _metresLabel = nullptr;
    gale::Label* _coinLabel = nullptr;
    gale::Menu* _menu = nullptr;
    gale::MenuItemSprite* _modeItem = nullptr; // null once it has slid away
};
