// SoundManager - the game's sound effects by id (0-11) and its two pieces of music, over the audio
// facade. Effects obey the "sound" switch, music the "music" switch; the game's music is not restarted
// while it plays. It is handed the settings, the audio facade and the random source it uses.
#pragma once

class GameRandom;
class SettingsStore;

namespace galesound {
class SimpleAudioEngine;
}

class SoundManager {
public:
    static constexpr int kEffectCount = 12;
    static constexpr const char* kGameMusic = "bg.mp3";
    static constexpr const char* kChooserMusic = "select_hero.mp3";

    /// All three are borrowed and outlive the manager.
    SoundManager(SettingsStore& settings, galesound::SimpleAudioEngine& audio, GameRandom& random);

    /// The game stage's instance, or null outside a running game.
    static SoundManager* getInstance();

    /// The file of effect `id` (for id 2, of its first variant); null outside 0..11.
    static const char* effectFile(int id);

    /// Preloads the effects in id order (id 2: its first variant), then the other two near-fall variants,
    /// so that no effect loads a file in the middle of a run.
    void preloadEffects();
    /// Nothing when sound is off or `id` is outside 0..11.
    void playEffect(int id, bool loop = false);
    /// Starts "bg.mp3" at volume 0.5 when music is on and the game's music is not already playing.
    void playBackgroundMusic();
    void restartBackgroundMusic() { playBackgroundMusic(); }
    /// Stops the game's music (its data kept) when it plays.
    void stopBackgroundMusic();
    /// Replaces the track with the chooser's music when music is on.
    void playSelectHeroMusic();
    /// Pause and resume the current track whatever the switches.
    void pauseMusic();
    void resumeMusic();

    bool isGameMusicPlaying() const { return _gameMusicPlaying; }

private:
    SettingsStore& _settings;
    galesound::SimpleAudioEngine& _audio;
    GameRandom& _random;
    bool _gameMusicPlaying = false;
};
