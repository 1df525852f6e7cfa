// FlowHost - what the run, the screens, the dialogs and the tutorial report to the game's flow. They
// report an outcome (replay, a screen to open, a game that ended) and the flow decides what follows
// and changes the scenes; none of them names another, nor the flow. The host holds the flow's
// handlers, one for each outcome, bound by the flow that owns it (a test binds recording ones), so the
// reports travel up through it without those below knowing who answers. A report without a handler
// does nothing and a question without one answers its default. The host also keeps what the flow
// remembers from one run to the next (RunMemory). The game stage makes the one flow and lends its host
// to the composition root's "FlowHost" slot; the run, screens and dialogs are handed it when they are
// made. Main thread only.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

class Game;
class RunScript;

namespace gale {
class Node;
}

class FlowHost {
public:
    /// The flow's answers, one for each report below (same names and arguments).
    struct Handlers {
        std::function<void(bool daily)> replayWithMode;
        std::function<void(int step)> replayWithHelpStep;
        std::function<void()> replay;
        std::function<void()> showTitle;

        std::function<void(bool withPrizeMachine)> openChooser;
        std::function<void()> closeChooser;
        std::function<void(int theme, bool isNew)> openNewHero;
        std::function<void()> openSettings;
        std::function<bool()> isSettingsShown;
        std::function<void()> openAbout;
        std::function<void()> openRating;
        std::function<bool(bool newBest)> openRatingIfDue;
        std::function<bool()> isRatingShown;
        std::function<void(gale::Node& prompt)> ratingPromptUp;
        std::function<void(gale::Node& prompt)> ratingPromptGone;
        std::function<void()> openExit;
        std::function<void()> closeExit;
        std::function<gale::Node*()> exitDialog;
        std::function<void(int coins)> openGift;
        std::function<void()> openGiftOffer;
        std::function<void(bool afterGame)> showGiftTips;
        std::function<void()> hideGiftTips;
        std::function<void()> refreshGiftTips;
        std::function<void(gale::Node& tips)> giftTipsEntered;
        std::function<void(gale::Node& tips)> giftTipsHidden;
        std::function<gale::Node*()> giftTips;
        std::function<void(int kind)> showCrossPromotion;

        std::function<void(Game& run)> runCreated;
        std::function<Game*()> currentRun;
        std::function<void(bool paused)> pauseRun;
        std::function<int()> runMetres;
        std::function<bool()> isDailyRun;
        std::function<gale::Node*()> runNode;
        std::function<void()> startRun;
        std::function<bool()> isRunInProgress;
        std::function<void()> showCoinBadge;
        std::function<void()> updateCoinBadge;
        std::function<void()> hideCoinBadge;

        std::function<gale::Node*()> createTitle;
        std::function<void(gale::Node& title)> dismissTitle;
        std::function<void(gale::Node& game, int z)> showStartCurtain;
        std::function<void(gale::Node& game, int z)> showGameOver;
        std::function<RunScript*(int step, Game& game)> createRunScript;
        std::function<void(Game& game)> showTutorialHud;
    };

    /// What the flow keeps from one run to the next, in memory only (a new stage starts them again).
    struct RunMemory {
        int dailyGameOvers = 0;        // game overs ended in daily mode
        bool switchedToRandom = false; // the player has used the daily button
        int arrowShown = 0;            // mode arrows shown
    };

    FlowHost() = default;
    explicit FlowHost(Handlers handlers) : _on(std::move(handlers)) {}
    FlowHost(const FlowHost&) = delete;
    FlowHost& operator=(const FlowHost&) = delete;

    /// The host of the flow the game stage made (its slot in the composition root); null outside the
    /// stage. For the Parts' static entry points; everything the flow makes is handed its host.
    static FlowHost* get();

    RunMemory& memory() { return _memory; }

    /// For tests and diagnostics: called with the name of each part a run steps or hands a touch, and
    /// of each step the title takes; empty to stop.
    void observeRunSteps(std::function<void(const char* part)> observer) { _runSteps = std::move(observer); }
    void observeTitleSteps(std::function<void(const char* step)> observer) { _titleSteps = std::move(observer); }
    void runStep(const char* part) const { report(_runSteps, part); }
    void titleStep(const char* step) const { report(_titleSteps, step); }

    /// Replaces every handler.
    void bind(Handlers handlers) { _on = std::move(handlers); }

    // New games.
    /// An automatically started game in the current game's mode (daily when there is none).
    void replay() { report(_on.replay); }
    void replayWithMode(bool daily) { report(_on.replayWithMode, daily); }
    /// An automatically started game at tutorial step `step` (0: an ordinary run), in daily mode.
    void replayWithHelpStep(int step) { report(_on.replayWithHelpStep, step); }
    /// A new game behind the title (the tutorial skipped).
    void showTitle() { report(_on.showTitle); }

    // The screens and dialogs over the running scene.
    /// The character chooser over the running scene; with the prize machine open over it when asked.
    void openChooser(bool withPrizeMachine) { report(_on.openChooser, withPrizeMachine); }
    /// Back from the chooser (and any card over it) to the scene below.
    void closeChooser() { report(_on.closeChooser); }
    /// The card of the character `theme` the prize machine gave, marked new when it was locked.
    void openNewHero(int theme, bool isNew) { report(_on.openNewHero, theme, isNew); }
    /// The settings panel (which pauses the game); nothing while one is shown.
    void openSettings() { report(_on.openSettings); }
    bool isSettingsShown() const { return ask(_on.isSettingsShown, false); }
    void openAbout() { report(_on.openAbout); }
    void openRating() { report(_on.openRating); }
    /// The rating prompt after a game over when it is due; true when it opened.
    bool openRatingIfDue(bool newBest) { return ask(_on.openRatingIfDue, false, newBest); }
    bool isRatingShown() const { return ask(_on.isRatingShown, false); }
    /// A rating prompt is up (`prompt`, however it was opened): it is the shown one from now on.
    void ratingPromptUp(gale::Node& prompt) { report(_on.ratingPromptUp, prompt); }
    /// `prompt` was answered and has gone; nothing when it is not the shown one.
    void ratingPromptGone(gale::Node& prompt) { report(_on.ratingPromptGone, prompt); }
    /// The exit dialog opens (pausing the game), or closes (unpausing it unless the settings panel is
    /// up) when it is open: the back key.
    void toggleExit() {
        if (exitDialog() != nullptr) {
            closeExit();
        } else {
            openExit();
        }
    }
    /// The exit dialog over the running scene; nothing while one is shown.
    void openExit() { report(_on.openExit); }
    /// The shown exit dialog goes (the game unpaused unless the settings panel is up); nothing when
    /// none is shown.
    void closeExit() { report(_on.closeExit); }
    /// The shown exit dialog, or null.
    gale::Node* exitDialog() const { return ask(_on.exitDialog, nullptr); }
    /// The gift animation of `coins` over the running scene.
    void openGift(int coins) { report(_on.openGift, coins); }
    /// The gift offer over the running scene.
    void openGiftOffer() { report(_on.openGiftOffer); }
    /// The gift tips bubble after a game over, or when a gift can be afforded.
    void showGiftTips(bool afterGame) { report(_on.showGiftTips, afterGame); }
    void hideGiftTips() { report(_on.hideGiftTips); }
    /// The gift tips bubble, when shown, builds its content again.
    void refreshGiftTips() { report(_on.refreshGiftTips); }
    /// The bubble `tips` entered the scene: it is the current one from now on (until it leaves the
    /// scene, is hidden or dies).
    void giftTipsEntered(gale::Node& tips) { report(_on.giftTipsEntered, tips); }
    /// `tips` is on its way out; nothing when it is not the current one.
    void giftTipsHidden(gale::Node& tips) { report(_on.giftTipsHidden, tips); }
    /// The current bubble, or null (borrowed).
    gale::Node* giftTips() const { return ask(_on.giftTips, nullptr); }
    /// The cross-promotion card of `kind` over the running scene.
    void showCrossPromotion(int kind) { report(_on.showCrossPromotion, kind); }

    // The current game.
    /// A game was made: it is the current one from now on.
    void runCreated(Game& run) { report(_on.runCreated, run); }
    /// The current game; null when there is none (or it has begun to die).
    Game* currentRun() const { return ask(_on.currentRun, nullptr); }
    /// The dialogs hold (true) and release (false) the current game.
    void pauseRun(bool paused) { report(_on.pauseRun, paused); }
    /// The metres the current game's figure covered (0 without a game).
    int runMetres() const { return ask(_on.runMetres, 0); }
    /// The current game plays the daily course (true without a game).
    bool isDailyRun() const { return ask(_on.isDailyRun, true); }
    /// The current game's layer, to snapshot; null without a game.
    gale::Node* runNode() const { return ask(_on.runNode, nullptr); }
    /// Play on the title: the current game starts its run.
    void startRun() { report(_on.startRun); }
    /// The current game's run is under way (playing, not paused, the figure not yet out); false
    /// without a game.
    bool isRunInProgress() const { return ask(_on.isRunInProgress, false); }
    /// The coin badge over the current game shows the count before a gift is added.
    void showCoinBadge() { report(_on.showCoinBadge); }
    /// The coin badge over the current game shows the count after a gift arrived.
    void updateCoinBadge() { report(_on.updateCoinBadge); }
    /// The coin badge over the current game, when shown, slides away.
    void hideCoinBadge() { report(_on.hideCoinBadge); }

    // What a run shows over itself.
    /// The title over a game waiting for its first tap; null when it cannot be made.
    gale::Node* createTitle() { return ask(_on.createTitle, nullptr); }
    /// The title slides away (the run starts).
    void dismissTitle(gale::Node& title) { report(_on.dismissTitle, title); }
    /// The curtain of an automatic start: over `game` at `z`, sliding away at once.
    void showStartCurtain(gale::Node& game, int z) { report(_on.showStartCurtain, game, z); }
    /// The game-over screen over `game` at `z`.
    void showGameOver(gale::Node& game, int z) { report(_on.showGameOver, game, z); }
    /// The script of tutorial step `step` for `game` (count one for the caller); null when it cannot
    /// be made.
    RunScript* createRunScript(int step, Game& game) { return ask(_on.createRunScript, nullptr, step, game); }
    /// The tutorial's heads-up display (its skip button) over `game`.
    void showTutorialHud(Game& game) { report(_on.showTutorialHud, game); }

private:
    template <class F, class... Args> static void report(const F& handler, Args&&... args) {
        if (handler) {
            handler(std::forward<Args>(args)...);
        }
    }
    template <class R, class... Params, class... Args>
    static R ask(const std::function<R(Params...)>& handler, std::type_identity_t<R> fallback, Args&&... args) {
        return handler ? handler(std::forward<Args>(args)...) : fallback;
    }

    Handlers _on;
    RunMemory _memory;
    std::function<void(const char*)> _runSteps;
    std::function<void(const char*)> _titleSteps;
};
