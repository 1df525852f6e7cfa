// GameRandom - the game's one seedable random source. Every rule that draws (the figure's lean, the
// course pattern, gift amounts, blinks, scenery, reminder texts) is handed one, so a scripted run can
// be repeated with the same seed. Depends on core only.
#pragma once

#include <cstdint>
#include <random>

class GameRandom {
public:
    /// Seeds from the process-wide engine's stream (itself seeded from /dev/urandom).
    GameRandom();
    explicit GameRandom(std::uint32_t seed);

    /// Restarts both streams this source hands out from `seed`: its own and the engine's
    /// (`gale::RandomHelper::getEngine()`), so the two repeat together.
    void seed(std::uint32_t seed);

    /// A uniform integer in [0, RAND_MAX]: stands wherever a rule calls the C library's `rand()`.
    int rand();
    /// A uniform integer in [lo, hi] (both included); lo when hi < lo.
    int uniformInt(int lo, int hi);
    /// The engine's generator: stands wherever a rule draws from `gale::RandomHelper::getEngine()`.
    std::mt19937& engine();

private:
    std::mt19937 _stream;
};
