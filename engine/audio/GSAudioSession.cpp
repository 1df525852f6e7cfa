/*
 * The session keeps its state in memory only: the category is stored as given, activation can be
 * refused a set number of times, and interruptions are raised by hand and delivered to listeners
 * in the order they were added. Tokens start at 1 and only grow.
 */
#include "audio/GSAudioSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

GSAudioSession& GSAudioSession::sharedInstance() {
    static GSAudioSession session;
    return session;
}

bool GSAudioSession::setCategory(const std::string& category) {
    _category = category;
    return true;
}

// Each refused activation uses up one requested failure and leaves _active unchanged; deactivation
// is never refused and uses none. Example: after setActivationFailures(2), two setActive(true)
// calls return false and the third succeeds.
bool GSAudioSession::setActive(bool active) {
    if (active && _activationFailures > 0) {
        --_activationFailures;
        return false;
    }
    _active = active;
    return true;
}

GSAudioSession::Token GSAudioSession::addInterruptionListener(std::function<void(bool)> listener) {
    Token token = _nextToken++;
    _listeners.push_back({token, std::move(listener)});
    return token;
}

void GSAudioSession::removeInterruptionListener(Token token) {
    std::erase_if(_listeners, [token](const Listener& l) { return l.token == token; });
}

void GSAudioSession::raiseInterruptionBegin() {
    // The walk goes over a copy, so a listener added during the walk first hears the next event.
    auto listeners = _listeners; // a listener may remove itself
    for (auto& l : listeners) {
        l.callback(true);
    }
}

void GSAudioSession::raiseInterruptionEnd() {
    auto listeners = _listeners;
    for (auto& l : listeners) {
        l.callback(false);
    }
}

void GSAudioSession::sleep(double seconds) {
    if (_sleeper) {
        _sleeper(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

// Listeners and the token counter survive a reset, so tokens handed out earlier can still be
// removed.
void GSAudioSession::reset() {
    _category.clear();
    _route = "Speaker";
    _active = false;
    _otherAudioPlaying = false;
    _activationFailures = 0;
    _sleeper = nullptr;
}
