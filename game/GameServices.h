// GameServices - the game stage: the one ordered list that makes the game's services with the clock,
// random source, settings storage and audio they use. Each service's getInstance() answers from its
// slot; the slots end, newest first, with the director's reset (after the scenes, before the settings
// store). Main thread only.
#pragma once

#include <string>

class GameClock;
class GameRandom;

namespace gale {
class SettingsStorage;
}

namespace galesound {
class SimpleAudioEngine;
}

/// What the game's services are made with; all borrowed and alive until the services end.
struct GameContext {
    GameClock* clock = nullptr;
    GameRandom* random = nullptr;
    gale::SettingsStorage* settings = nullptr;
    galesound::SimpleAudioEngine* audio = nullptr;
    int language = 0; // the application's language value (1: Chinese)
    std::string secureKey; // the save file's cipher key; empty: the key the game ships with
};

namespace GameServices {

/// Makes every game service in order; false (logged, and the ones made ended) when something is
/// missing from the context or cannot be made.
bool start(const GameContext& context);
/// Ends the game's services, newest first; nothing for those already gone.
void end();
/// The context the services were started with (empty before start and after end).
const GameContext& context();

} // namespace GameServices
