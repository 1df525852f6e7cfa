// A game flow that records what the screens report to it (one name a call) and changes no scene,
// so a screen's test sees its outcomes without the run or the other screens.
#pragma once

#include "host/FlowHost.h"

#include <string>
#include <utility>
#include <vector>

namespace game::test {

// Binds every handler it sets to a lambda that either appends a short text to calls or returns one
// of the public fields. A test sets the fields to shape what the screens read, then checks calls
// for what they asked the flow to do.
class RecordingFlow final : public FlowHost {
public:
    // One entry per handler call, in call order, with any arguments folded into the text; for
    // example, openNewHero(3, true) records "new hero 3 new".
    std::vector<std::string> calls;
    // The run the game-over screen reads.
    int metres = 0;
    bool daily = true;
    // Null by default, so a screen that asks for the run node gets none unless the test sets one.
    gale::Node* run = nullptr;
    bool runInProgress = false;
    bool ratingShown = false;
    // The exit dialog the flow holds as shown.
    gale::Node* exit = nullptr;

    RecordingFlow() {
        Handlers on;
        on.replay = [this] { record("replay"); };
        on.replayWithMode = [this](bool inDaily) { record(inDaily ? "replay daily" : "replay random"); };
        // The step goes into the text, so replayWithHelpStep(2) records "tutorial 2".
        on.replayWithHelpStep = [this](int step) { record("tutorial " + std::to_string(step)); };
        on.showTitle = [this] { record("title"); };
        on.openChooser = [this](bool withMachine) { record(withMachine ? "chooser with machine" : "chooser"); };
        on.closeChooser = [this] { record("close chooser"); };
        on.openNewHero = [this](int theme, bool isNew) {
            record("new hero " + std::to_string(theme) + (isNew ? " new" : ""));
        };
        on.openSettings = [this] { record("settings"); };
        on.openAbout = [this] { record("about"); };
        on.openRating = [this] { record("rating"); };
        // Query handlers record nothing. They return the field's value at call time, so a test may
        // change a field between calls.
        on.isRatingShown = [this] { return ratingShown; };
        on.openExit = [this] { record("exit"); };
        on.closeExit = [this] { record("close exit"); };
        on.exitDialog = [this] { return exit; };
        on.openGift = [this](int coins) { record("gift " + std::to_string(coins)); };
        on.openGiftOffer = [this] { record("offer gift"); };
        // The flag is ignored, so both forms record the same text.
        on.showGiftTips = [this](bool) { record("gift tips"); };
        on.hideGiftTips = [this] { record("hide gift tips"); };
        on.showCrossPromotion = [this](int kind) { record("promotion " + std::to_string(kind)); };
        on.pauseRun = [this](bool paused) { record(paused ? "pause" : "resume"); };
        on.runMetres = [this] { return metres; };
        on.isDailyRun = [this] { return daily; };
        on.runNode = [this] { return run; };
        on.startRun = [this] { record("start run"); };
        on.isRunInProgress = [this] { return runInProgress; };
        on.showCoinBadge = [this] { record("show coin badge"); };
        on.updateCoinBadge = [this] { record("update coin badge"); };
        on.hideCoinBadge = [this] { record("hide coin badge"); };
        // Neither the node nor the number passed in is recorded, only that the call happened.
        on.showGameOver = [this](gale::Node&, int) { record("game over"); };
        // The lambdas capture this, so they read and write this object's fields only.
        bind(std::move(on));
    }

private:
    void record(std::string call) { calls.push_back(std::move(call)); }
};

} // namespace game::test
