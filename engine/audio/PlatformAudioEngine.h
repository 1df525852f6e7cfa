// The audio engine behind galesound::SimpleAudioEngine: ties the audio manager (music, session), its
// sound engine (effects) and a buffer manager (file to buffer id) together. Every effect plays in source
// group 0. Paths arrive resolved. Main thread; the instance is made once, under a lock.
#pragma once

#include "audio/GSAudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class GSAudioManager;
class GSBufferManager;
class GSSoundEngine;
class GSSoundSource;

class SimpleAudioEngine : public GSAudioInterruptProtocol {
public:
    /// Made on first use, with the audio manager (created in mode 2 unless configured).
    static SimpleAudioEngine* sharedEngine();
    /// Releases the instance and ends the audio manager; the next sharedEngine starts afresh.
    static void end();

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    /// Pitch 1, pan 0, gain 1.
    std::uint32_t playEffect(const std::string& path, bool loop);
    /// Loads the file on its first play. The source's name, or kGSPlayRefused (no buffer, or the engine
    /// refused), or kGSPlayNoSource.
    std::uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void stopEffect(std::uint32_t soundId);
    void pauseEffect(std::uint32_t soundId);
    void resumeEffect(std::uint32_t soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    /// The music's volume; not clamped here.
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    /// The effects' master gain.
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    /// A locked sound source with the file's buffer; null when the file cannot be loaded or no source is free.
    std::shared_ptr<GSSoundSource> soundSourceForFile(const std::string& path);

    GSAudioManager* audioManager() const { return _audioManager; }
    GSSoundEngine* soundEngine() const { return _soundEngine; }
    GSBufferManager* bufferManager() const { return _bufferManager.get(); }

    ~SimpleAudioEngine() override;

private:
    SimpleAudioEngine();

    GSAudioManager* _audioManager; // the shared manager, not owned
    GSSoundEngine* _soundEngine;   // the manager's, not owned
    std::unique_ptr<GSBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};
