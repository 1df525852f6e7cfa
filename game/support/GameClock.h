// GameClock - the wall clock the game's rules read (gift times, advertisement pacing, the weekday of
// the daily course). Rules are handed one and never call time() or localtime() themselves, so tests
// can set the time and the time zone.
#pragma once

#include <cstdint>
#include <ctime>

class GameClock {
public:
    virtual ~GameClock() = default;
    /// Seconds since the Unix epoch, in 64 bits.
    virtual std::int64_t now() const = 0;
    /// The local calendar time of `seconds` (the process's TZ); a zeroed tm when it cannot be had.
    virtual std::tm localTime(std::int64_t seconds) const;
};

/// The system's clock.
class SystemClock final : public GameClock {
public:
    std::int64_t now() const override;
};

/// A clock that stands still until told otherwise (tests, scripted runs).
class ManualClock final : public GameClock {
public:
    explicit ManualClock(std::int64_t seconds = 0) : _seconds(seconds) {}
    std::int64_t now() const override { return _seconds; }
    void set(std::int64_t seconds) { _seconds = seconds; }
    void advance(std::int64_t seconds) { _seconds += seconds; }

private:
    std::int64_t _seconds;
};
