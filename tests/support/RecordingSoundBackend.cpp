/*
 * Each override appends one Call through record(), then fills any extra fields (loop, pitch,
 * volume) on the entry it just added. The music overrides also keep path, loop, playing and paused
 * flags that the header's getters read back. Queries filter the log by exact operation name, and
 * playedEffects, playedMusic and effectCount all build on callsOf. Installation follows the
 * object's lifetime: built after the facade exists, it takes over, and on destruction it steps
 * down only if it is still the installed backend.
 */
#include "support/RecordingSoundBackend.h"

#include "audio/SimpleAudioEngine.h"

#include <algorithm>
#include <utility>

namespace gale::test {

RecordingSoundBackend::RecordingSoundBackend() {
    // When the facade has not been made, the backend still records calls made on it directly but
    // is never installed.
    if (galesound::SimpleAudioEngine* facade = galesound::SimpleAudioEngine::getInstance()) {
        facade->setBackend(this);
    }
}

RecordingSoundBackend::~RecordingSoundBackend() {
    galesound::SimpleAudioEngine* facade = galesound::SimpleAudioEngine::getInstance();
    // Checking identity first means that destroying an older recorder after a newer one was
    // installed leaves the newer one in place.
    if (facade && facade->backend() == this) {
        facade->setBackend(nullptr);
    }
}

std::vector<RecordingSoundBackend::Call> RecordingSoundBackend::callsOf(std::string_view op) const {
    std::vector<Call> out;
    std::copy_if(_calls.begin(), _calls.end(), std::back_inserter(out), [op](const Call& c) { return c.op == op; });
    return out;
}

std::vector<std::string> RecordingSoundBackend::playedEffects() const {
    std::vector<std::string> out;
    for (const Call& c : callsOf("playEffect")) {
        out.push_back(c.path);
    }
    return out;
}

std::vector<std::string> RecordingSoundBackend::playedMusic() const {
    std::vector<std::string> out;
    for (const Call& c : callsOf("playBackgroundMusic")) {
        out.push_back(c.path);
    }
    return out;
}

int RecordingSoundBackend::effectCount(std::string_view name) const {
    const std::vector<std::string> played = playedEffects();
    return static_cast<int>(std::count_if(played.begin(), played.end(), [name](const std::string& path) {
        // The whole name, or its end after a folder separator: "jump.wav" is not "superjump.wav".
        if (name.empty() || path.size() < name.size() ||
            path.compare(path.size() - name.size(), name.size(), name) != 0) {
            return false;
        }
        // The character before the match must be '/': for path "sfx/jump.wav" (12) and name
        // "jump.wav" (8), index 12 - 8 - 1 = 3 holds '/', so it counts; an empty name counts
        // nothing.
        return path.size() == name.size() || path[path.size() - name.size() - 1] == '/';
    }));
}

void RecordingSoundBackend::record(std::string op, std::string path, std::uint32_t soundId) {
    Call call;
    call.op = std::move(op);
    call.path = std::move(path);
    call.soundId = soundId;
    _calls.push_back(std::move(call));
}

void RecordingSoundBackend::preloadBackgroundMusic(const std::string& path) {
    record("preloadBackgroundMusic", path);
    _musicPath = path;
}

void RecordingSoundBackend::playBackgroundMusic(const std::string& path, bool loop) {
    record("playBackgroundMusic", path);
    _calls.back().loop = loop;
    _musicPath = path;
    _musicLoops = loop;
    // An empty path, a name that was not found, is logged and clears the music path, but it does
    // not count as playing.
    _musicPlaying = !path.empty();
    _musicPaused = false;
}

void RecordingSoundBackend::stopBackgroundMusic() {
    record("stopBackgroundMusic");
    _musicPath.clear();
    _musicPlaying = false;
    _musicPaused = false;
}

void RecordingSoundBackend::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    // Pausing only moves playing to paused, so a pause while stopped leaves both flags false and a
    // later resume changes nothing.
    if (_musicPlaying) {
        _musicPlaying = false;
        _musicPaused = true;
    }
}

void RecordingSoundBackend::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    if (_musicPaused) {
        _musicPlaying = true;
        _musicPaused = false;
    }
}

void RecordingSoundBackend::rewindBackgroundMusic() {
    record("rewindBackgroundMusic");
}

void RecordingSoundBackend::setBackgroundMusicVolume(float volume) {
    record("setBackgroundMusicVolume");
    _calls.back().volume = volume;
    _musicVolume = volume;
}

void RecordingSoundBackend::setEffectsVolume(float volume) {
    record("setEffectsVolume");
    _calls.back().volume = volume;
    _effectsVolume = volume;
}

std::uint32_t RecordingSoundBackend::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                                float gain) {
    // A pending answer is used once and reset to 0 without using up a fresh id: play gives 1,
    // refuseNextEffect(7) then play gives 7, and the next play gives 2. Because 0 means no pending
    // answer, refusing with 0 has no effect.
    const std::uint32_t id = _nextEffectAnswer ? std::exchange(_nextEffectAnswer, 0u) : _nextId++;
    record("playEffect", path, id);
    Call& call = _calls.back();
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    return id;
}

void RecordingSoundBackend::pauseEffect(std::uint32_t soundId) {
    record("pauseEffect", {}, soundId);
}
void RecordingSoundBackend::pauseAllEffects() {
    record("pauseAllEffects");
}
void RecordingSoundBackend::resumeEffect(std::uint32_t soundId) {
    record("resumeEffect", {}, soundId);
}
void RecordingSoundBackend::resumeAllEffects() {
    record("resumeAllEffects");
}
void RecordingSoundBackend::stopEffect(std::uint32_t soundId) {
    record("stopEffect", {}, soundId);
}
void RecordingSoundBackend::stopAllEffects() {
    record("stopAllEffects");
}
void RecordingSoundBackend::preloadEffect(const std::string& path) {
    record("preloadEffect", path);
}
void RecordingSoundBackend::unloadEffect(const std::string& path) {
    record("unloadEffect", path);
}

} // namespace gale::test
