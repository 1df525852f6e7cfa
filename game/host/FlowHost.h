// FlowHost - what the run, the screens, the dialogs and the tutorial ask of the game's flow. They
// report an outcome (replay, a screen to open, a game that ended) and the flow decides what follows
// and changes the scenes; none of them names another. The game stage makes and owns the one flow and
// publishes it; screens and dialogs are handed it when they are made. Main thread only.
#pragma once

class Game;
class RunScript;

namespace gale {
class Node;
}

class FlowHost {
public:
    virtual ~FlowHost() = default;
    /// The flow the game stage made; null outside the stage.
    static FlowHost* get();
    /// Set by the game stage as it starts (its flow) and ends (null).
    static void publish(FlowHost* flow);

    // New games.
    /// An automatically started game in the current game's mode (daily when there is none).
    virtual void replay() = 0;
    virtual void replayWithMode(bool daily) = 0;
    /// An automatically started game at tutorial step `step` (0: an ordinary run), in daily mode.
    virtual void replayWithHelpStep(int step) = 0;
    /// A new game behind the title (the tutorial skipped).
    virtual void showTitle() = 0;

    // The screens and dialogs over the running scene.
    /// The character chooser over the running scene; with the prize machine open over it when asked.
    virtual void openChooser(bool withPrizeMachine) = 0;
    /// Back from the chooser (and any card over it) to the scene below.
    virtual void closeChooser() = 0;
    virtual void openSettings() = 0;
    virtual bool isSettingsShown() const = 0;
    virtual void openAbout() = 0;
    virtual void openRating() = 0;
    /// The rating prompt after a game over when it is due; true when it opened.
    virtual bool openRatingIfDue(bool newBest) = 0;
    virtual bool isRatingShown() const = 0;
    /// The exit dialog opens, or closes when it is open (the back key).
    virtual void toggleExit() = 0;
    /// The gift animation of `coins` over the running scene.
    virtual void openGift(int coins) = 0;
    /// The gift offer over the running scene.
    virtual void openGiftOffer() = 0;
    /// The gift tips bubble after a game over, or when a gift can be afforded.
    virtual void showGiftTips(bool afterGame) = 0;
    virtual void hideGiftTips() = 0;
    /// The gift tips bubble, when shown, builds its content again.
    virtual void refreshGiftTips() = 0;
    /// The cross-promotion card of `kind` over the running scene.
    virtual void showCrossPromotion(int kind) = 0;

    // The run that ended, as the game-over screen shows and shares it.
    /// The metres the current game's figure covered (0 without a game).
    virtual int runMetres() const = 0;
    /// The current game plays the daily course (true without a game).
    virtual bool isDailyRun() const = 0;
    /// The current game's layer, to snapshot; null without a game.
    virtual gale::Node* runNode() const = 0;
    /// The coin badge over the current game, when shown, slides away.
    virtual void hideCoinBadge() = 0;

    // What a run shows over itself.
    /// The title over a game waiting for its first tap; null when it cannot be made.
    virtual gale::Node* createTitle() = 0;
    /// The title slides away (the run starts).
    virtual void dismissTitle(gale::Node& title) = 0;
    /// The curtain of an automatic start: over `game` at `z`, sliding away at once.
    virtual void showStartCurtain(gale::Node& game, int z) = 0;
    /// The game-over screen over `game` at `z`.
    virtual void showGameOver(gale::Node& game, int z) = 0;
    /// The script of tutorial step `step` for `game` (count one for the caller); null when it cannot
    /// be made.
    virtual RunScript* createRunScript(int step, Game& game) = 0;
    /// The tutorial's heads-up display (its skip button) over `game`.
    virtual void showTutorialHud(Game& game) = 0;
};
