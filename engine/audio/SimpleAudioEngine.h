// galesound::SimpleAudioEngine - the game's one way to sound. Resolves every file name through the file
// utilities and hands the full path to the platform audio engine (PlatformAudioEngine.h); everything
// else is passed on unchanged. Main thread.
#pragma once

#include <cstdint>

namespace galesound {

class SimpleAudioEngine {
public:
    /// The instance, made on first use; null when it cannot be allocated (the next call tries again).
    /// It is never destroyed.
    static SimpleAudioEngine* getInstance();

    virtual ~SimpleAudioEngine() {}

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
};

} // namespace galesound
