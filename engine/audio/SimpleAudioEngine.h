// galesound::SimpleAudioEngine - the game's one way to sound. Resolves every file name through the file
// utilities and hands the full path to its backend (SoundBackend.h): the platform audio engine
// (PlatformAudioEngine.h) unless another one is installed; everything else is passed on unchanged.
// Main thread.
#pragma once

#include <cstdint>

namespace galesound {

class SoundBackend;

class SimpleAudioEngine {
public:
    /// The instance (a listed service that goes with the application), made on first use; null when it
    /// cannot be allocated (the next call tries again).
    static SimpleAudioEngine* getInstance();

    virtual ~SimpleAudioEngine() {}

    /// Sends every call to `backend` (borrowed: whoever installs it puts null back before it goes);
    /// null sends them to the platform audio engine again.
    void setBackend(SoundBackend* backend) { _backend = backend; }
    /// The installed backend; null when calls go to the platform audio engine.
    SoundBackend* backend() const { return _backend; }

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    /// The flag is ignored.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    /// Clamped to 0..1 (not a number becomes 1).
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    /// Clamped to 0..1 (not a number becomes 1).
    virtual void setEffectsVolume(float volume);
    /// The sound id: the source's name, 0x0FEEDBAB when refused, 0x0FEEDFAC when no source was had.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;

private:
    SoundBackend* target();

    SoundBackend* _backend = nullptr; // borrowed, may be null
};

} // namespace galesound
