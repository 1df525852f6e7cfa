// The audio engine behind galesound::SimpleAudioEngine: ties the audio manager (music, session), its
// sound engine (effects) and a buffer manager (file to buffer id) together. Every effect plays in source
// group 0. Paths arrive resolved. Main thread; the instance is made once, under a lock.
#pragma once

#include "audio/GSAudioTypes.h"
#include "audio/SoundBackend.h"

#include <cstdint>
#include <memory>
#include <string>

class GSAudioManager;
class GSBufferManager;
class GSSoundEngine;
class GSSoundSource;

class SimpleAudioEngine : public GSAudioInterruptProtocol, public galesound::SoundBackend {
public:
    /// Made on first use, with the audio manager (created in mode 2 unless configured).
    static SimpleAudioEngine* sharedEngine();
    /// Releases the instance and ends the audio manager; the next sharedEngine starts afresh.
    static void end();

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void rewindBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    bool willPlayBackgroundMusic() const override;

    /// Pitch 1, pan 0, gain 1.
    std::uint32_t playEffect(const std::string& path, bool loop);
    /// Loads the file on its first play. The source's name, or kGSPlayRefused (no buffer, or the engine
    /// refused), or kGSPlayNoSource.
    std::uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(std::uint32_t soundId) override;
    void pauseEffect(std::uint32_t soundId) override;
    void resumeEffect(std::uint32_t soundId) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    /// The music's volume; not clamped here.
    float backgroundMusicVolume() const override;
    void setBackgroundMusicVolume(float volume) override;
    /// The effects' master gain.
    float effectsVolume() const override;
    void setEffectsVolume(float volume) override;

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
