// GameHarness - the game's test stage: the director harness with the game's services made by the game
// stage over a manual clock, a seeded random source, a settings storage in memory, the sound facade
// with a recording backend and the device services over a per-test writable folder; a launch runs the
// game's first scene.
#pragma once

#include "support/DirectorHarness.h"

#include "host/FlowHost.h"

class Game;

namespace game::test {

class GameHarness : public DirectorHarness {
protected:
    using DirectorHarness::DirectorHarness;

    /// The director harness and the game's services; no scene yet.
    void SetUp() override;
    /// Ends the director (and with it the scenes and the services) with the context still current.
    void TearDown() override;
    void endServices() override;

    /// Runs the scene of a launch (title, or the tutorial when due) and draws its first frame.
    Game* launch();
    /// The live game (`Game::current`).
    Game* game() const;
    /// What the stage's flow keeps from run to run.
    FlowHost::RunMemory& runMemory() const;

    /// Ends and remakes the game's services over the same store, clock, random source and sound.
    void restartServices();
};

} // namespace game::test
