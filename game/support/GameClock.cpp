/*
 * Supplies the system clock's reading and the local-time conversion shared by every clock, turning
 * a failed conversion into a zeroed tm.
 */
#include "support/GameClock.h"

std::tm GameClock::localTime(std::int64_t seconds) const {
    std::tm out{};
    const std::time_t t = static_cast<std::time_t>(seconds);
    // localtime_r fills the caller's own tm rather than a shared static one.
    if (!localtime_r(&t, &out)) {
        return std::tm{};
    }
    return out;
}

std::int64_t SystemClock::now() const {
    return static_cast<std::int64_t>(std::time(nullptr));
}
