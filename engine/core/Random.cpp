/*
 * Supplies the process-wide MT19937, seeded once from the system's random device or, failing that,
 * from the clock.
 */
#include "core/Random.h"

#include "core/Log.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace gale {

namespace {

std::uint32_t drawSeed() {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> device(std::fopen("/dev/urandom", "rbe"), &std::fclose);
    std::uint32_t seed = 0;
    // Only a full four-byte read counts; a failed open or a short read falls back to the clock.
    if (device && std::fread(&seed, sizeof seed, 1, device.get()) == 1) {
        return seed;
    }
    log("RandomHelper: cannot read /dev/urandom, seeding from the clock");
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

std::mt19937& RandomHelper::getEngine() {
    static std::mt19937 engine(drawSeed());
    return engine;
}

} // namespace gale
