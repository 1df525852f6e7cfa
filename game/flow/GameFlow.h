// GameFlow - the one owner of the game's flow: the run, the screens, the dialogs and the tutorial
// report their outcomes to its host (FlowHost) and it decides what comes next, makes the next screen
// and changes the scenes. The only unit that knows play/, screens/, dialogs/ and tutorial/ together.
// Made and owned by the game stage; the current game and the dialogs it opened are weak references.
// Main thread only.
#pragma once

#include "host/FlowHost.h"

#include "core/WeakRef.h"

class ExitDialog;
class Game;
class GiftTips;
class RateDialog;
class SettingLayer;

class GameFlow final {
public:
    /// Binds every handler of its host to itself.
    GameFlow();
    /// The current game, when it outlives the flow, reports nothing more.
    ~GameFlow();
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    /// What those below report to; lives as long as the flow.
    FlowHost& host() { return _host; }

private:
    /// Replaces the running scene with an automatically started game.
    void replaceWithGame(int helpStep, bool dailyMode);
    FlowHost::Handlers handlers();

    void openSettings();
    bool isSettingsShown() const;
    void openExit();
    void closeExit();
    void pauseRun(bool paused);
    int runMetres() const;
    bool isDailyRun() const;
    bool isRunInProgress() const;
    GiftTips* currentGiftTips() const;

    FlowHost _host;
    gale::WeakRef<Game> _run;               // the current game; not retained: its scene holds it
    gale::WeakRef<SettingLayer> _settings;  // the last panel opened; not retained: its scene holds it
    gale::WeakRef<ExitDialog> _exit;        // the shown exit dialog; not retained: its scene holds it
    gale::WeakRef<RateDialog> _rating;      // the shown rating prompt; not retained: its scene holds it
    gale::WeakRef<GiftTips> _tips;          // the last bubble that entered; current while it runs, until hidden
};
