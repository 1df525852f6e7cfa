#include "audio/SimpleAudioEngine.h"

#include "audio/PlatformAudioEngine.h"
#include "core/FileUtils.h"

#include <new>
#include <string>

namespace galesound {

namespace {

SimpleAudioEngine* s_instance = nullptr;

std::string fullPath(const char* filePath) {
    gale::FileUtils* files = gale::FileUtils::getInstance();
    if (!files || !filePath) {
        return {};
    }
    return files->fullPathForFilename(filePath);
}

float clampVolume(float volume) {
    if (volume <= 0.0f) {
        return 0.0f;
    }
    if (volume >= 1.0f || volume != volume) {
        return 1.0f;
    }
    return volume;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) SimpleAudioEngine();
    }
    return s_instance;
}

SoundBackend* SimpleAudioEngine::target() {
    if (_backend) {
        return _backend;
    }
    return ::SimpleAudioEngine::sharedEngine();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    target()->preloadBackgroundMusic(fullPath(filePath));
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    target()->playBackgroundMusic(fullPath(filePath), loop);
}
void SimpleAudioEngine::stopBackgroundMusic(bool) {
    target()->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    target()->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    target()->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    target()->rewindBackgroundMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return target()->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return target()->isBackgroundMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume() {
    return target()->backgroundMusicVolume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    target()->setBackgroundMusicVolume(clampVolume(volume));
}
float SimpleAudioEngine::getEffectsVolume() {
    return target()->effectsVolume();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    target()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return target()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}
void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    target()->pauseEffect(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    target()->pauseAllEffects();
}
void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    target()->resumeEffect(soundId);
}
void SimpleAudioEngine::resumeAllEffects() {
    target()->resumeAllEffects();
}
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    target()->stopEffect(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
    target()->stopAllEffects();
}
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    target()->preloadEffect(fullPath(filePath));
}
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    target()->unloadEffect(fullPath(filePath));
}

} // namespace galesound
