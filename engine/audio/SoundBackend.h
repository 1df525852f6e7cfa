// galesound::SoundBackend - what the sound facade (SimpleAudioEngine.h) forwards to, with every file
// name already resolved to a full path. The platform audio engine is the one the program uses; a test
// installs its own (a recorder) to see which effects and music were asked for without a sound device.
// Depends on nothing but the standard library. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace galesound {

class SoundBackend {
public:
    virtual ~SoundBackend() = default;

    virtual void preloadBackgroundMusic(const std::string& path) = 0;
    virtual void playBackgroundMusic(const std::string& path, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual void rewindBackgroundMusic() = 0;
    virtual bool willPlayBackgroundMusic() const = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual float backgroundMusicVolume() const = 0;
    /// The facade has clamped the value to 0..1.
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;
    /// The facade has clamped the value to 0..1.
    virtual void setEffectsVolume(float volume) = 0;

    /// The sound id, or kGSPlayRefused / kGSPlayNoSource (GSAudioTypes.h).
    virtual std::uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) = 0;
    virtual void pauseEffect(std::uint32_t soundId) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeEffect(std::uint32_t soundId) = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopEffect(std::uint32_t soundId) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
};

} // namespace galesound
