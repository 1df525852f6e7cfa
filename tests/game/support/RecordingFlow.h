// A game flow that records what the screens report to it (one name a call) and changes no scene,
// so a screen's test sees its outcomes without the run or the other screens.
#pragma once

#include "host/FlowHost.h"

#include <string>
#include <vector>

namespace game::test {

class RecordingFlow final : public FlowHost {
public:
    std::vector<std::string> calls;
    // The run the game-over screen reads.
    int metres = 0;
    bool daily = true;
    gale::Node* run = nullptr;
    bool ratingShown = false;

    void replay() override { calls.push_back("replay"); }
    void replayWithMode(bool daily) override { calls.push_back(daily ? "replay daily" : "replay random"); }
    void replayWithHelpStep(int step) override { calls.push_back("tutorial " + std::to_string(step)); }
    void showTitle() override { calls.push_back("title"); }
    void openChooser(bool withPrizeMachine) override {
        calls.push_back(withPrizeMachine ? "chooser with machine" : "chooser");
    }
    void closeChooser() override { calls.push_back("close chooser"); }
    void openSettings() override { calls.push_back("settings"); }
    bool isSettingsShown() const override { return false; }
    void openAbout() override { calls.push_back("about"); }
    void openRating() override { calls.push_back("rating"); }
    bool openRatingIfDue(bool) override { return false; }
    bool isRatingShown() const override { return ratingShown; }
    void toggleExit() override { calls.push_back("exit"); }
    void openGift(int coins) override { calls.push_back("gift " + std::to_string(coins)); }
    void openGiftOffer() override { calls.push_back("offer gift"); }
    void showGiftTips(bool) override { calls.push_back("gift tips"); }
    void hideGiftTips() override { calls.push_back("hide gift tips"); }
    void refreshGiftTips() override {}
    void showCrossPromotion(int kind) override { calls.push_back("promotion " + std::to_string(kind)); }
    int runMetres() const override { return metres; }
    bool isDailyRun() const override { return daily; }
    gale::Node* runNode() const override { return run; }
    void hideCoinBadge() override { calls.push_back("hide coin badge"); }
    gale::Node* createTitle() override { return nullptr; }
    void dismissTitle(gale::Node&) override {}
    void showStartCurtain(gale::Node&, int) override {}
    void showGameOver(gale::Node&, int) override { calls.push_back("game over"); }
    RunScript* createRunScript(int, Game&) override { return nullptr; }
    void showTutorialHud(Game&) override {}
};

} // namespace game::test
