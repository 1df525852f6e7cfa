/*
 * Maps effect ids to files through kEffects and plays them on the borrowed audio engine, checking
 * the sound switch on every play. Id 2, the near fall, is swapped at play time for one of three
 * variants drawn from the game's random source. _gameMusicPlaying records whether the game's own
 * track is on. Because of it, playBackgroundMusic does not restart that track, stopBackgroundMusic
 * acts only then, and the chooser's track clears it.
 */
#include "support/SoundManager.h"

#include "support/GameRandom.h"
#include "support/SettingsStore.h"

#include "audio/SimpleAudioEngine.h"
#include "core/Services.h"

#include <string_view>

namespace {

constexpr const char* kEffects[SoundManager::kEffectCount] = {
    "sfx/click.mp3",    "sfx/elec.mp3",         "sfx/almost_1.mp3",      "sfx/jump.mp3",
    "sfx/hit.mp3",      "sfx/dropping.mp3",     "sfx/nb.mp3",            "sfx/coin.mp3",
    "sfx/rush.mp3",     "sfx/doll_runing.mp3",  "sfx/openbox_wow.mp3",   "sfx/coininput.mp3",
};
// The first entry is the same file as kEffects[2], which preloadEffects skips on its second pass.
constexpr const char* kNearFallVariants[] = {"sfx/almost_1.mp3", "sfx/almost_2.mp3", "sfx/almost_3.mp3"};
constexpr int kNearFall = 2;
constexpr float kGameMusicVolume = 0.5f;

} // namespace

SoundManager::SoundManager(SettingsStore& settings, galesound::SimpleAudioEngine& audio, GameRandom& random)
    : _settings(settings), _audio(audio), _random(random) {}

SoundManager* SoundManager::getInstance() { return gale::Service<SoundManager>::get(); }

const char* SoundManager::effectFile(int id) { return id >= 0 && id < kEffectCount ? kEffects[id] : nullptr; }

void SoundManager::preloadEffects() {
    for (const char* file : kEffects) {
        _audio.preloadEffect(file);
    }
    // The other near-fall variants too: a first play in the middle of a run then loads no file.
    for (const char* file : kNearFallVariants) {
        if (std::string_view(file) != kEffects[kNearFall]) {
            _audio.preloadEffect(file);
        }
    }
}

void SoundManager::playEffect(int id, bool loop) {
    const char* file = effectFile(id);
    if (file == nullptr || !_settings.isSoundOn()) {
        return;
    }
    if (id == kNearFall) {
        // The remainder picks index 0, 1 or 2: a draw of 7 gives 1, the second variant.
        file = kNearFallVariants[_random.rand() % 3];
    }
    _audio.playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void SoundManager::playBackgroundMusic() {
    if (_gameMusicPlaying || !_settings.isMusicOn()) {
        return;
    }
    _audio.setBackgroundMusicVolume(kGameMusicVolume);
    _audio.playBackgroundMusic(kGameMusic, true);
    _gameMusicPlaying = true;
}

void SoundManager::stopBackgroundMusic() {
    if (!_gameMusicPlaying) {
        return;
    }
    _audio.stopBackgroundMusic(false);
    _gameMusicPlaying = false;
}

void SoundManager::playSelectHeroMusic() {
    if (!_settings.isMusicOn()) {
        return;
    }
    _audio.playBackgroundMusic(kChooserMusic, true);
    // The chooser's track replaces the game's, so a later playBackgroundMusic starts bg.mp3 again
    // instead of returning early.
    _gameMusicPlaying = false;
}

void SoundManager::pauseMusic() { _audio.pauseBackgroundMusic(); }

void SoundManager::resumeMusic() { _audio.resumeBackgroundMusic(); }
