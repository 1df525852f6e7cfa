// GameContext - what the game's services are made with (clock, random source, settings storage,
// audio, language, save key), all borrowed from the program. The game stage keeps its copy in the
// composition root's "GameContext" slot while its services live, so the screens reach the random
// source and the language without naming the stage above them. Main thread only.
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

    /// The context the game's services run with (empty before they start and after they end): a
    /// thin accessor over the stage's slot.
    static const GameContext& current();
};
