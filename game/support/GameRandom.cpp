/*
 * Keeps a private Mersenne Twister for rand and uniformInt, and hands out the process-wide engine
 * for rules that draw from it directly. Seeding restarts both together, so a run repeats from one
 * seed. The default constructor takes its seed from one draw of the process engine.
 */
#include "support/GameRandom.h"

#include "core/Random.h"

#include <cstdlib>

GameRandom::GameRandom() : _stream(gale::RandomHelper::getEngine()()) {}

GameRandom::GameRandom(std::uint32_t seed) {
    this->seed(seed);
}

void GameRandom::seed(std::uint32_t seed) {
    _stream.seed(seed);
    // The engine's stream follows from the same seed but not the same sequence.
    gale::RandomHelper::getEngine().seed(seed ^ 0x9e3779b9u);
}

int GameRandom::rand() {
    return std::uniform_int_distribution<int>(0, RAND_MAX)(_stream);
}

int GameRandom::uniformInt(int lo, int hi) {
    // An equal or reversed range returns lo without building a distribution, so a reversed pair
    // never reaches uniform_int_distribution.
    if (hi <= lo) {
        return lo;
    }
    return std::uniform_int_distribution<int>(lo, hi)(_stream);
}

std::mt19937& GameRandom::engine() {
    return gale::RandomHelper::getEngine();
}
