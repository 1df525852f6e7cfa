/*
 * Checks that the seeded random source replays the same draws after a reseed, on both its rand()
 * stream and its raw engine, and that its draws stay in range. It also checks that the manual
 * clock's local time follows the TZ environment variable.
 */
#include "support/GameClock.h"
#include "support/GameRandom.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Interleaves one rand() draw with one raw engine draw per round, so a single vector compares both
// streams. The mask keeps the low 31 bits so that an engine value fits a non-negative int.
std::vector<int> draws(GameRandom& random, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(random.rand());
        out.push_back(static_cast<int>(random.engine()() & 0x7fffffff));
    }
    return out;
}

TEST(GameRandomTest, TheSameSeedRepeatsBothStreams) {
    GameRandom a(42);
    const std::vector<int> first = draws(a, 50);
    a.seed(42);
    EXPECT_EQ(draws(a, 50), first);
    GameRandom b(43);
    EXPECT_NE(draws(b, 50), first);
}

TEST(GameRandomTest, DrawsStayInTheirRanges) {
    GameRandom random(7);
    for (int i = 0; i < 1000; ++i) {
        const int r = random.rand();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, RAND_MAX);
        const int u = random.uniformInt(2, 5);
        EXPECT_GE(u, 2);
        EXPECT_LE(u, 5);
    }
    // An inverted range (low 3, high 1) gives back the low bound.
    EXPECT_EQ(random.uniformInt(3, 1), 3);
}

TEST(GameClockTest, LocalTimeFollowsTheTimeZone) {
    ManualClock clock(0);
    // tzset makes the C library reread TZ after setenv.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(clock.localTime(clock.now()).tm_hour, 0);
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(clock.localTime(clock.now()).tm_hour, 9);
    clock.advance(86400 * 3); // 1970-01-04 was a Sunday
    EXPECT_EQ(clock.localTime(clock.now()).tm_wday, 0);
    // The variable is cleared and reread at the end, so later tests are back on the default zone.
    unsetenv("TZ");
    tzset();
}

} // namespace
