// A sound backend for tests: installed in the sound facade, it records every call with its resolved
// path and keeps the little state a caller can read back (music playing or paused, the two volumes),
// so a suite sees which effects and music were asked for without a sound device. Main thread.
#pragma once

#include "audio/SoundBackend.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gale::test {

class RecordingSoundBackend : public galesound::SoundBackend {
public:
    /// One call to the backend. `path` is the resolved full path ("" for a name the file utilities did not find).
    struct Call {
        std::string op; // the backend operation's name, e.g. "playEffect"
        std::string path;
        bool loop = false;
        float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
        float volume = 0.0f;       // the volume setters' value
        std::uint32_t soundId = 0; // the id playEffect returned, or the one a call named
    };

    /// Installs itself in the facade's instance (borrowed there) and takes itself out when it goes.
    RecordingSoundBackend();
    ~RecordingSoundBackend() override;
    RecordingSoundBackend(const RecordingSoundBackend&) = delete;
    RecordingSoundBackend& operator=(const RecordingSoundBackend&) = delete;

    const std::vector<Call>& calls() const { return _calls; }
    void clear() { _calls.clear(); }
    /// The calls of one operation, oldest first.
    std::vector<Call> callsOf(std::string_view op) const;
    /// The paths of the effects played, oldest first.
    std::vector<std::string> playedEffects() const;
    /// The paths of the music played, oldest first.
    std::vector<std::string> playedMusic() const;
    /// How many effects were played whose path ends in `name` (a resource name such as "sfx/jump.wav").
    int effectCount(std::string_view name) const;
    /// The next playEffect answers `soundId` instead of a fresh id (e.g. kGSPlayRefused), once.
    void refuseNextEffect(std::uint32_t soundId) { _nextEffectAnswer = soundId; }

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    bool willPlayBackgroundMusic() const override { return !_musicPath.empty(); }
    bool isBackgroundMusicPlaying() const override { return _musicPlaying; }
    float backgroundMusicVolume() const override { return _musicVolume; }
    void setBackgroundMusicVolume(float volume) override;
    float effectsVolume() const override { return _effectsVolume; }
    void setEffectsVolume(float volume) override;

    std::uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void pauseEffect(std::uint32_t soundId) override;
    void pauseAllEffects() override;
    void resumeEffect(std::uint32_t soundId) override;
    void resumeAllEffects() override;
    void stopEffect(std::uint32_t soundId) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    /// The music last played or preloaded ("" when none or after a stop).
    const std::string& musicPath() const { return _musicPath; }
    bool musicLoops() const { return _musicLoops; }
    bool musicPaused() const { return _musicPaused; }

private:
    void record(std::string op, std::string path = {}, std::uint32_t soundId = 0);

    std::vector<Call> _calls;
    std::string _musicPath;
    bool _musicLoops = false;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    std::uint32_t _nextId = 1;
    std::uint32_t _nextEffectAnswer = 0; // 0: answer a fresh id
};

} // namespace gale::test
