// FrameDriver - steps the director frame by frame with a fixed delta time. It replaces the
// director's clock with a fake one for its lifetime, so every frame sees exactly the time the test
// advanced. Header only: it needs the scene library, which only the suites that include it link.
#pragma once

#include "scene/Director.h"

#include <chrono>

namespace gale::test {

class FrameDriver {
public:
    using Clock = Director::Clock;

    /// Installs the fake clock; `dt` is the default step in seconds.
    explicit FrameDriver(float dt = 1.0f / 60.0f) : _dt(dt) {
        Director::setTimeSource([this] { return _now; });
    }
    ~FrameDriver() { Director::setTimeSource({}); }
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    /// Advances the clock by the default step and runs one display refresh, `frames` times.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepBy(_dt);
        }
    }
    /// Advances the clock by `seconds` (which may be negative: a clock that goes back) and runs
    /// one display refresh of the current director.
    void stepBy(float seconds) {
        advance(seconds);
        Director::getInstance()->mainLoop();
    }
    /// Moves the clock without running a frame.
    void advance(float seconds) {
        _now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    Clock::time_point now() const { return _now; }

private:
    float _dt;
    Clock::time_point _now{}; // starts at the clock's epoch
};

} // namespace gale::test
