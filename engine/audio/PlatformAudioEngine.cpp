/*
 * Puts effect and background-music calls behind one process-wide engine held as a service. On
 * first use it fetches the audio manager and builds a buffer manager over the manager's sound
 * engine; music calls go to the manager, and effect calls go to the sound engine after the buffer
 * manager maps a path to a sound id, always in source group 0. A scheduler, when set, pumps all
 * music players each frame.
 */
#include "audio/PlatformAudioEngine.h"

#include "audio/GSAudioManager.h"
#include "audio/GSAudioSession.h"
#include "audio/GSBufferManager.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundSource.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Services.h"

#include <mutex>
#include <new>

namespace {

constexpr const char* kServiceName = "PlatformAudioEngine";

// A function-local static, so the lock exists before its first use whatever the static
// initialisation order.
std::mutex& classMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Made at its first use: a program without sound never loads the sound library or opens a device.
PlatformAudioEngine* PlatformAudioEngine::sharedEngine() {
    // Holding the class lock keeps creation and end() from running at once.
    std::lock_guard lock(classMutex());
    return gale::Service<PlatformAudioEngine>::getOrMake(kServiceName,
                                                         [] { return new (std::nothrow) PlatformAudioEngine(); });
}

// Unlike sharedEngine it takes no lock and passes no factory, so it cannot make the engine.
PlatformAudioEngine* PlatformAudioEngine::liveEngine() {
    return gale::Service<PlatformAudioEngine>::get();
}

void PlatformAudioEngine::end() {
    std::lock_guard lock(classMutex());
    gale::Service<PlatformAudioEngine>::destroy();
}

PlatformAudioEngine::PlatformAudioEngine() = default;

// Fills both members on the first call, so the buffer manager exists whenever the manager does;
// being set from a const method, they are mutable.
GSAudioManager* PlatformAudioEngine::audioManager() const {
    if (_audioManager == nullptr) {
        _audioManager = GSAudioManager::sharedManager();
        _bufferManager = std::make_unique<GSBufferManager>(_audioManager->soundEngine());
    }
    return _audioManager;
}

GSSoundEngine* PlatformAudioEngine::soundEngine() const { return audioManager()->soundEngine(); }

GSBufferManager* PlatformAudioEngine::bufferManager() const {
    // Called only so that the buffer manager is created.
    audioManager();
    return _bufferManager.get();
}

PlatformAudioEngine::~PlatformAudioEngine() {
    // Unscheduling first keeps the per-frame pump away from the music players while they are torn
    // down.
    setFrameScheduler(nullptr);
    // The buffer manager borrows the manager's sound engine, so it goes first; the manager takes the
    // sound engine (and its loader thread), the music players and the music output (and its streaming
    // thread) with it.
    _bufferManager.reset();
    _audioManager = nullptr;
    GSAudioManager::end();
    GSAudioSession::sharedInstance().reset();
}

void PlatformAudioEngine::setFrameScheduler(gale::Scheduler* scheduler) {
    // The pump is keyed by this, so the old scheduler drops it before the pointer is replaced;
    // null just unschedules.
    if (_frameScheduler) {
        _frameScheduler->unscheduleUpdate(this);
    }
    _frameScheduler = gale::RefPtr<gale::Scheduler>(scheduler);
    if (_frameScheduler) {
        // Each frame advances every music player, whatever the frame time.
        _frameScheduler->schedulePerFrame([](float) { GSMusicPlayer::pumpAll(); }, this, 0, false);
    }
}

void PlatformAudioEngine::preloadBackgroundMusic(const std::string& path) {
    audioManager()->preloadBackgroundMusic(path);
}
void PlatformAudioEngine::playBackgroundMusic(const std::string& path) {
    audioManager()->playBackgroundMusic(path, true);
}
void PlatformAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    audioManager()->playBackgroundMusic(path, loop);
}
void PlatformAudioEngine::stopBackgroundMusic() {
    audioManager()->stopBackgroundMusic();
}
void PlatformAudioEngine::pauseBackgroundMusic() {
    audioManager()->pauseBackgroundMusic();
}
void PlatformAudioEngine::resumeBackgroundMusic() {
    audioManager()->resumeBackgroundMusic();
}
void PlatformAudioEngine::rewindBackgroundMusic() {
    audioManager()->rewindBackgroundMusic();
}
bool PlatformAudioEngine::isBackgroundMusicPlaying() const {
    return audioManager()->isBackgroundMusicPlaying();
}
bool PlatformAudioEngine::willPlayBackgroundMusic() const {
    return audioManager()->willPlayBackgroundMusic();
}

std::uint32_t PlatformAudioEngine::playEffect(const std::string& path, bool loop) {
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

std::uint32_t PlatformAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    int soundId = bufferManager()->bufferForFile(path, true);
    // A path that cannot be loaded is refused without touching the sound engine.
    if (soundId == kGSBufferNone) {
        return kGSPlayRefused;
    }
    return soundEngine()->playSound(soundId, 0, pitch, pan, gain, loop);
}

// The id is the source name playEffect returned, not a buffer id.
void PlatformAudioEngine::stopEffect(std::uint32_t soundId) {
    soundEngine()->stopSound(soundId);
}
void PlatformAudioEngine::pauseEffect(std::uint32_t soundId) {
    soundEngine()->pauseSound(soundId);
}
void PlatformAudioEngine::resumeEffect(std::uint32_t soundId) {
    soundEngine()->resumeSound(soundId);
}
void PlatformAudioEngine::stopAllEffects() {
    soundEngine()->stopAllSounds();
}
void PlatformAudioEngine::pauseAllEffects() {
    soundEngine()->pauseAllSounds();
}
void PlatformAudioEngine::resumeAllEffects() {
    soundEngine()->resumeAllSounds();
}
void PlatformAudioEngine::preloadEffect(const std::string& path) {
    bufferManager()->bufferForFile(path, true);
}
void PlatformAudioEngine::unloadEffect(const std::string& path) {
    bufferManager()->releaseBufferForFile(path);
}

void PlatformAudioEngine::setMute(bool mute) {
    // Forwarded only on a change, so repeated calls do not reach the manager.
    if (mute != _mute) {
        _mute = mute;
        audioManager()->setMute(mute);
    }
}

void PlatformAudioEngine::setEnabled(bool enabled) {
    if (enabled != _enabled) {
        _enabled = enabled;
        audioManager()->setEnabled(enabled);
    }
}

float PlatformAudioEngine::backgroundMusicVolume() const {
    return audioManager()->backgroundMusic()->volume();
}
void PlatformAudioEngine::setBackgroundMusicVolume(float volume) {
    audioManager()->backgroundMusic()->setVolume(volume);
}
float PlatformAudioEngine::effectsVolume() const {
    // The effects volume is the sound engine's listener gain, so it scales every effect at once.
    return soundEngine()->masterGain();
}
void PlatformAudioEngine::setEffectsVolume(float volume) {
    soundEngine()->setMasterGain(volume);
}

std::shared_ptr<GSSoundSource> PlatformAudioEngine::soundSourceForFile(const std::string& path) {
    int soundId = bufferManager()->bufferForFile(path, true);
    if (soundId == kGSBufferNone) {
        // Null when the file cannot be loaded; otherwise the source comes locked in group 0 and
        // stays locked until the caller drops it.
        return nullptr;
    }
    return soundEngine()->soundSourceForSound(soundId, 0);
}
