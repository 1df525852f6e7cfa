// VideoHold - keeps SDL's video subsystem started, and with it SDL's connection to the display
// server, for as long as it lives. SDL counts the starts and closes the connection with the last stop,
// so a probe for the display and the window made after it share one connection while the probe's hold
// lives: an X server whose last client leaves resets, and drops a client that connects meanwhile.
#pragma once

#include <string>
#include <utility>

namespace gale {

class VideoHold {
public:
    VideoHold() = default; // holds nothing
    ~VideoHold() { release(); }
    VideoHold(VideoHold&& other) noexcept : _held(std::exchange(other._held, false)) {}
    VideoHold& operator=(VideoHold&& other) noexcept {
        if (this != &other) {
            release();
            _held = std::exchange(other._held, false);
        }
        return *this;
    }
    VideoHold(const VideoHold&) = delete;
    VideoHold& operator=(const VideoHold&) = delete;

    /// Starts SDL's video (loading SDL2 on first use). An empty hold, with SDL's own reason in `why`,
    /// when SDL2 is missing or video cannot start.
    static VideoHold start(std::string& why);
    /// The name of the video driver SDL chose; empty when nothing is held.
    std::string driverName() const;
    /// Stops this hold's start of video (the connection closes when it was the last one).
    void release();
    explicit operator bool() const { return _held; }

private:
    bool _held = false;
};

} // namespace gale
