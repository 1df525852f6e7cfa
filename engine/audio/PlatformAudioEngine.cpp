#include "audio/PlatformAudioEngine.h"

#include "audio/GSAudioManager.h"
#include "audio/GSBufferManager.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundSource.h"

#include <mutex>

namespace {

std::mutex& classMutex() {
    static std::mutex mutex;
    return mutex;
}

SimpleAudioEngine*& sharedInstance() {
    static SimpleAudioEngine* instance = nullptr;
    return instance;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard lock(classMutex());
    if (!sharedInstance()) {
        sharedInstance() = new SimpleAudioEngine();
    }
    return sharedInstance();
}

void SimpleAudioEngine::end() {
    std::lock_guard lock(classMutex());
    delete sharedInstance();
    sharedInstance() = nullptr;
    GSAudioManager::end();
}

SimpleAudioEngine::SimpleAudioEngine()
    : _audioManager(GSAudioManager::sharedManager()), _soundEngine(_audioManager->soundEngine()),
      _bufferManager(std::make_unique<GSBufferManager>(_soundEngine)) {}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path) {
    _audioManager->preloadBackgroundMusic(path);
}
void SimpleAudioEngine::playBackgroundMusic(const std::string& path) {
    _audioManager->playBackgroundMusic(path, true);
}
void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    _audioManager->playBackgroundMusic(path, loop);
}
void SimpleAudioEngine::stopBackgroundMusic() {
    _audioManager->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    _audioManager->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    _audioManager->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    _audioManager->rewindBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return _audioManager->isBackgroundMusicPlaying();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return _audioManager->willPlayBackgroundMusic();
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop) {
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    int soundId = _bufferManager->bufferForFile(path, true);
    if (soundId == kGSBufferNone) {
        return kGSPlayRefused;
    }
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(std::uint32_t soundId) {
    _soundEngine->stopSound(soundId);
}
void SimpleAudioEngine::pauseEffect(std::uint32_t soundId) {
    _soundEngine->pauseSound(soundId);
}
void SimpleAudioEngine::resumeEffect(std::uint32_t soundId) {
    _soundEngine->resumeSound(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
    _soundEngine->stopAllSounds();
}
void SimpleAudioEngine::pauseAllEffects() {
    _soundEngine->pauseAllSounds();
}
void SimpleAudioEngine::resumeAllEffects() {
    _soundEngine->resumeAllSounds();
}
void SimpleAudioEngine::preloadEffect(const std::string& path) {
    _bufferManager->bufferForFile(path, true);
}
void SimpleAudioEngine::unloadEffect(const std::string& path) {
    _bufferManager->releaseBufferForFile(path);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute != _mute) {
        _mute = mute;
        _audioManager->setMute(mute);
    }
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled != _enabled) {
        _enabled = enabled;
        _audioManager->setEnabled(enabled);
    }
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return _audioManager->backgroundMusic()->volume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    _audioManager->backgroundMusic()->setVolume(volume);
}
float SimpleAudioEngine::effectsVolume() const {
    return _soundEngine->masterGain();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    _soundEngine->setMasterGain(volume);
}

std::shared_ptr<GSSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& path) {
    int soundId = _bufferManager->bufferForFile(path, true);
    if (soundId == kGSBufferNone) {
        return nullptr;
    }
    return _soundEngine->soundSourceForSound(soundId, 0);
}
