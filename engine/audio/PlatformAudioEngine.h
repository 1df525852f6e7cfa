// PlatformAudioEngine - the platform side of the sound facade and the owner of everything audio: the
// audio manager (session mode, music, interruptions), its sound engine (effects), the music players
// and their output, and the audio session's state, with a buffer manager (file to buffer id). It is a
// listed service (core/Services.h) that ends before the director's reset and takes all of them with it,
// so no audio thread or device outlives the program. Every effect plays in source group 0. Paths
// arrive resolved. Main thread.
#pragma once

#include "audio/GSAudioTypes.h"
#include "audio/SoundBackend.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <memory>
#include <string>

class GSAudioManager;
class GSBufferManager;
class GSSoundEngine;
class GSSoundSource;

namespace gale {
class Scheduler;
template <class T> class Service;
} // namespace gale

class PlatformAudioEngine : public GSAudioInterruptProtocol, public galesound::SoundBackend {
public:
    /// The service, made on first use. Null when it cannot be allocated. The audio manager (created in
    /// mode 2 unless configured), which loads the sound libraries and opens the devices, is made by the
    /// first call that needs it, so a launch that plays nothing before its first frame loads neither.
    static PlatformAudioEngine* sharedEngine();
    /// The live service, or null; makes nothing.
    static PlatformAudioEngine* liveEngine();
    /// Ends the service and everything it owns (music stops, the audio threads are joined, the devices
    /// close, the session goes back to its first state); the next sharedEngine starts afresh.
    static void end();

    /// Delivers the music players' ends of playback (and refills music a caller renders) once per frame
    /// through `scheduler`'s per-frame callbacks. Retained until the engine ends or another is set;
    /// null stops it (then nothing delivers them but an explicit GSMusicPlayer::pumpAll).
    void setFrameScheduler(gale::Scheduler* scheduler);

    void preloadBackgroundMusic(const std::string& path) override;
    /// Loops.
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

    /// The audio manager, its sound engine and the buffer manager; the first of these calls makes them.
    GSAudioManager* audioManager() const;
    GSSoundEngine* soundEngine() const;
    GSBufferManager* bufferManager() const;

    PlatformAudioEngine(const PlatformAudioEngine&) = delete;
    PlatformAudioEngine& operator=(const PlatformAudioEngine&) = delete;

private:
    friend class gale::Service<PlatformAudioEngine>;

    PlatformAudioEngine();
    ~PlatformAudioEngine() override;

    // Made together by the first call that needs them.
    mutable GSAudioManager* _audioManager = nullptr; // the shared manager, ended with this engine
    mutable std::unique_ptr<GSBufferManager> _bufferManager;
    gale::RefPtr<gale::Scheduler> _frameScheduler; // may be null
    bool _mute = false;
    bool _enabled = true;
};
