// GaleDirectorCaller - drives the director's main loop from a display-refresh timer. On Linux the
// "display link" is a frame timer on the main thread: the program's loop calls `tick` once per
// display refresh (1/60 s), and every `interval`-th refresh runs one frame. Times come from a
// replaceable FrameClock, so a test with a fake clock counts frames per refresh without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace gale {

/// Where the frame timer reads the time and how it waits.
class FrameClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~FrameClock() = default;
    virtual Clock::time_point now() = 0;
    /// Returns at or after `when` (at once when it has passed).
    virtual void sleepUntil(Clock::time_point when) = 0;
};

class GaleDirectorCaller {
public:
    /// Seconds between two display refreshes.
    static constexpr double kRefreshPeriod = 1.0 / 60.0;

    /// What `tick` did.
    enum class Tick { NO_LINK, WAITED, FIRED };

    /// The shared caller, made on first use (no display link, interval 0).
    static GaleDirectorCaller* sharedDirectorCaller();
    /// True while the shared caller exists.
    static bool exists();
    /// Stops the loop and frees the shared caller. Called during a frame, the caller goes once the
    /// frame has returned. Nothing happens when there is none.
    static void destroy();

    /// Replaces the clock of every caller; null restores the system's monotonic clock. Not owned:
    /// the clock must outlive its use.
    static void setFrameClock(FrameClock* clock);
    /// Replaces what a frame runs; empty restores the director's main loop (with the GL view's
    /// context made current first).
    static void setFrameCallback(std::function<void()> callback);

    /// Replaces the display link with a new one at the stored interval.
    void startMainLoop();
    /// Drops the display link; no more frames until the next start.
    void stopMainLoop();
    /// interval = seconds * 60 truncated, then a new display link as `startMainLoop`.
    void setAnimationInterval(double seconds);
    /// One frame: the GL view's context is made current and the director runs its main loop.
    void doCaller();

    /// Display refreshes per frame as stored; a display link uses at least 1.
    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    /// True while a display link is live.
    bool hasDisplayLink() const { return _displayLink.has_value(); }
    /// Counts display links made; a replaced link never fires again.
    std::uint64_t linkGeneration() const { return _generation; }

    /// One display refresh on the shared caller: waits for the refresh time, then runs a frame on
    /// every interval-th refresh of the live link. NO_LINK (at once) when there is no caller or link.
    static Tick tick();

private:
    struct DisplayLink {
        int frameInterval = 1;            // refreshes per frame, at least 1
        int refreshes = 0;                // refreshes since the link was made
        FrameClock::Clock::time_point nextRefresh;
    };

    template <class T>
    friend class Service;
    GaleDirectorCaller() = default;
    ~GaleDirectorCaller() = default;
    /// The slot's end: stops the link and deletes the caller, or marks it when a frame is running.
    static void end();

    std::optional<DisplayLink> _displayLink;
    int _interval = 0;
    std::uint64_t _generation = 0;
    bool _inFrame = false;        // inside doCaller
    bool _destroyPending = false; // destroyed during a frame: freed when the frame returns
};

} // namespace gale
