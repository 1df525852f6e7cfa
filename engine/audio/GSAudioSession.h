// GSAudioSession - the process's audio session: the category the audio manager asks for, activation,
// whether another program's audio is playing, and interruptions. On Linux nothing outside the program
// interrupts it; tests raise interruptions and set the other-audio and activation answers. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GSAudioSession {
public:
    using Token = std::uint64_t;

    static GSAudioSession& sharedInstance();

    /// Stores the category; always accepted.
    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    /// Activation succeeds unless failures were asked for with setActivationFailures.
    bool setActive(bool active);
    bool isActive() const { return _active; }
    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    /// The audio route's name; empty means no route.
    const std::string& route() const { return _route; }

    /// Listeners hear `true` when an interruption begins and `false` when it ends, in the order they
    /// were added (so the audio manager, added first, restores the session before players resume).
    Token addInterruptionListener(std::function<void(bool began)> listener);
    void removeInterruptionListener(Token token);
    void raiseInterruptionBegin();
    void raiseInterruptionEnd();

    /// Waits between activation retries (a real sleep unless replaced).
    void sleep(double seconds);

    // Test hooks.
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setRoute(const std::string& route) { _route = route; }
    /// The next `count` activations are refused.
    void setActivationFailures(int count) { _activationFailures = count; }
    void setSleepFunction(std::function<void(double)> sleeper) { _sleeper = std::move(sleeper); }
    /// Back to the first state; listeners stay.
    void reset();

private:
    struct Listener {
        Token token;
        std::function<void(bool)> callback;
    };
    std::string _category;
    std::string _route = "Speaker";
    bool _active = false;
    bool _otherAudioPlaying = false;
    int _activationFailures = 0;
    std::function<void(double)> _sleeper;
    std::vector<Listener> _listeners;
    Token _nextToken = 1;
};
