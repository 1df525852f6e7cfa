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

::SimpleAudioEngine* platform() {
    return ::SimpleAudioEngine::sharedEngine();
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) SimpleAudioEngine();
    }
    return s_instance;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    platform()->preloadBackgroundMusic(fullPath(filePath));
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}
void SimpleAudioEngine::stopBackgroundMusic(bool) {
    platform()->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    platform()->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    platform()->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    platform()->rewindBackgroundMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return platform()->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return platform()->isBackgroundMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume() {
    return platform()->backgroundMusicVolume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}
float SimpleAudioEngine::getEffectsVolume() {
    return platform()->effectsVolume();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    platform()->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return platform()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}
void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    platform()->pauseEffect(soundId);
}
void SimpleAudioEngine::pauseAllEffects() {
    platform()->pauseAllEffects();
}
void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    platform()->resumeEffect(soundId);
}
void SimpleAudioEngine::resumeAllEffects() {
    platform()->resumeAllEffects();
}
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    platform()->stopEffect(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
    platform()->stopAllEffects();
}
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    platform()->preloadEffect(fullPath(filePath));
}
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    platform()->unloadEffect(fullPath(filePath));
}

} // namespace galesound
