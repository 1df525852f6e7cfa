/*
 * Implements the sound facade by forwarding each call to the target picked by target(): the
 * installed backend, or else the platform audio engine, made on demand. File names become the full
 * path the file utilities keep, and volumes are clamped to 0..1 before they go on. When no target
 * can be had, commands do nothing, queries answer false or 0, and playEffect answers
 * kGSPlayNoSource.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/GSAudioTypes.h"
#include "audio/PlatformAudioEngine.h"
#include "audio/SoundBackend.h"
#include "core/FileUtils.h"
#include "core/Services.h"

#include <new>
#include <string>

namespace galesound {

namespace {

// The file's full path as the file utilities keep it: playing a sound again builds no path. "" when
// the file is not found.
const std::string& fullPath(const char* filePath) {
    // Static, so the reference returned for a missing utilities object or a null name stays valid
    // after the call.
    static const std::string kNotFound;
    gale::FileUtils* files = gale::FileUtils::getInstance();
    if (!files || !filePath) {
        return kNotFound;
    }
    return files->keptFullPathForFilename(filePath);
}

// The order of the tests matters: NaN fails every comparison, so it gets past the first test and
// is caught only by the self-inequality. For example, -0.5 gives 0, 1.7 gives 1 and 0.4 passes
// unchanged.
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

// Made at its first use, like the audio owner it reaches: the sound library waits for a sound.
SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    return gale::Service<SimpleAudioEngine>::getOrMake("SimpleAudioEngine",
                                                       [] { return new (std::nothrow) SimpleAudioEngine(); });
}

// An installed backend always wins. Otherwise the platform engine is reached and made on first
// use, so even a query such as getEffectsVolume can create it. It can still be null, and every
// caller below checks for that.
SoundBackend* SimpleAudioEngine::target() {
    if (_backend) {
        return _backend;
    }
    return PlatformAudioEngine::sharedEngine();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    if (SoundBackend* backend = target()) {
        backend->preloadBackgroundMusic(fullPath(filePath));
    }
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    if (SoundBackend* backend = target()) {
        backend->playBackgroundMusic(fullPath(filePath), loop);
    }
}
void SimpleAudioEngine::stopBackgroundMusic(bool) {
    if (SoundBackend* backend = target()) {
        backend->stopBackgroundMusic();
    }
}
void SimpleAudioEngine::pauseBackgroundMusic() {
    if (SoundBackend* backend = target()) {
        backend->pauseBackgroundMusic();
    }
}
void SimpleAudioEngine::resumeBackgroundMusic() {
    if (SoundBackend* backend = target()) {
        backend->resumeBackgroundMusic();
    }
}
void SimpleAudioEngine::rewindBackgroundMusic() {
    if (SoundBackend* backend = target()) {
        backend->rewindBackgroundMusic();
    }
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
    SoundBackend* backend = target();
    return backend && backend->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    SoundBackend* backend = target();
    return backend && backend->isBackgroundMusicPlaying();
}
// Without a target, volume queries answer 0 and the setters below do nothing, so a volume set then
// is not remembered for a later backend.
float SimpleAudioEngine::getBackgroundMusicVolume() {
    SoundBackend* backend = target();
    return backend ? backend->backgroundMusicVolume() : 0.0f;
}
// Clamped here so each backend receives only 0..1, as SoundBackend's setters expect; for example,
// 2.5 arrives as 1.
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (SoundBackend* backend = target()) {
        backend->setBackgroundMusicVolume(clampVolume(volume));
    }
}
float SimpleAudioEngine::getEffectsVolume() {
    SoundBackend* backend = target();
    return backend ? backend->effectsVolume() : 0.0f;
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (SoundBackend* backend = target()) {
        backend->setEffectsVolume(clampVolume(volume));
    }
}

// The path and all four parameters go through unchanged; gain, pitch and pan are not clamped here.
// With no target the id is kGSPlayNoSource, the same code a backend returns when no source was
// had.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    SoundBackend* backend = target();
    return backend ? backend->playEffect(fullPath(filePath), loop, pitch, pan, gain) : kGSPlayNoSource;
}
// Ids are passed through exactly as playEffect returned them, and nothing here checks them, so a
// refusal code reaches the backend like any other id.
void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (SoundBackend* backend = target()) {
        backend->pauseEffect(soundId);
    }
}
void SimpleAudioEngine::pauseAllEffects() {
    if (SoundBackend* backend = target()) {
        backend->pauseAllEffects();
    }
}
void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (SoundBackend* backend = target()) {
        backend->resumeEffect(soundId);
    }
}
void SimpleAudioEngine::resumeAllEffects() {
    if (SoundBackend* backend = target()) {
        backend->resumeAllEffects();
    }
}
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (SoundBackend* backend = target()) {
        backend->stopEffect(soundId);
    }
}
void SimpleAudioEngine::stopAllEffects() {
    if (SoundBackend* backend = target()) {
        backend->stopAllEffects();
    }
}
// Preload and unload resolve the name through the same fullPath lookup as playEffect, so the
// backend sees the same kind of full path for one file name in all three calls.
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    if (SoundBackend* backend = target()) {
        backend->preloadEffect(fullPath(filePath));
    }
}
void SimpleAudioEngine::unloadEffect(const char* filePath) {
    if (SoundBackend* backend = target()) {
        backend->unloadEffect(fullPath(filePath));
    }
}

} // namespace galesound
