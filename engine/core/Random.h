// Random - the process-wide random engine the game draws from. Depends on nothing but the C++
// library and the system's /dev/urandom.
#pragma once

#include <random>

namespace gale {

class RandomHelper {
public:
    /// The process-wide MT19937 engine, seeded once, on the first call, from one 32-bit value of
    /// /dev/urandom (from the clock, with a log line, when the device cannot be read). The first call
    /// is thread-safe; drawing is not locked, so draw on one thread (the main thread).
    static std::mt19937& getEngine();
};

} // namespace gale
