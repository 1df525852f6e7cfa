// GameFlow - the one owner of the game's flow: the run, the screens, the dialogs and the tutorial
// report their outcomes to it (FlowHost) and it decides what comes next, makes the next screen and
// changes the scenes. The only unit that knows play/, screens/, dialogs/ and tutorial/ together. Made
// and owned by the game stage; the current game and dialogs it reaches are weak references. Main
// thread only.
#pragma once

#include "host/FlowHost.h"

class GameFlow final : public FlowHost {
public:
    void replay() override;
    void replayWithMode(bool daily) override;
    void replayWithHelpStep(int step) override;
    void showTitle() override;

    void openChooser(bool withPrizeMachine) override;
    void closeChooser() override;
    void openSettings() override;
    bool isSettingsShown() const override;
    void openAbout() override;
    void openRating() override;
    bool openRatingIfDue(bool newBest) override;
    bool isRatingShown() const override;
    void toggleExit() override;
    void openGift(int coins) override;
    void openGiftOffer() override;
    void showGiftTips(bool afterGame) override;
    void hideGiftTips() override;
    void refreshGiftTips() override;
    void showCrossPromotion(int kind) override;

    int runMetres() const override;
    bool isDailyRun() const override;
    gale::Node* runNode() const override;
    void hideCoinBadge() override;

    gale::Node* createTitle() override;
    void dismissTitle(gale::Node& title) override;
    void showStartCurtain(gale::Node& game, int z) override;
    void showGameOver(gale::Node& game, int z) override;
    RunScript* createRunScript(int step, Game& game) override;
    void showTutorialHud(Game& game) override;

private:
    /// Replaces the running scene with an automatically started game.
    static void replaceWithGame(int helpStep, bool dailyMode);
};
