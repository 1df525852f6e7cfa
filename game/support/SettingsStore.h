// SettingsStore - the game's door to the settings store: every key the game keeps there, each read with
// the game's default for it, and each write saved to disk at once. "sound" is read from the store at
// most once (effects ask for it on every play). Times are 64-bit seconds. Main thread only; it holds
// the storage it was handed, which outlives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gale {
class SettingsStorage;
}

class SettingsStore {
public:
    // The keys the game keeps in the settings store.
    static constexpr const char* kSound = "sound";                 // bool, true: effects on
    static constexpr const char* kMusic = "music";                 // bool, true: background music on
    static constexpr const char* kBest = "best";                   // int, 0: best distance in metres
    static constexpr const char* kHelp = "help";                   // bool, true: the tutorial is due
    static constexpr const char* kRated = "rated";                 // bool, false: rating prompt shown once
    static constexpr const char* kRewardAdTime = "rewardAdTime";   // time, 0: last rewarded video start
    static constexpr const char* kRewardAdCount = "rewardAdCount"; // int, 0: videos that day
    static constexpr const char* kQlvadType = "qlvadType";         // int, 0: which promotion (1 brindor)
    static constexpr const char* kBrindorClick = "brindorClick";   // bool, false: brindor followed once
    static constexpr const char* kQlvadShow = "qlvadShow";         // time, 0: last promotion check
    static constexpr const char* kMapBuild = "map_build";          // int, read with default 1
    // int: the newest course build the update check refused, so that it is not fetched again
    static constexpr const char* kMapRefusedBuild = "map_refused_build";

    /// `storage` is borrowed and must outlive the store.
    explicit SettingsStore(gale::SettingsStorage& storage);

    /// The game stage's instance, or null outside a running game.
    static SettingsStore* getInstance();

    /// The first call reads "sound" (default true); later calls answer from memory.
    bool isSoundOn();
    /// Remembers and writes "sound". False when the save failed (the value stays in memory).
    bool setSoundOn(bool on);
    bool isMusicOn();
    /// Writes "music", then tells the music listener (which starts or stops the game's music).
    bool setMusicOn(bool on);
    int getBest();
    /// Writes "best" only when `metres` is strictly higher than the stored best; true otherwise.
    bool setBestIfHigher(int metres);
    bool isHelpNeeded();
    bool setHelpDone();

    /// Absent keys read false, 0 or the given default.
    bool getBool(const char* key);
    bool setBool(const char* key, bool value);
    int getInt(const char* key);
    int getIntWithDefault(const char* key, int fallback);
    bool setInt(const char* key, int value);
    /// Times (seconds since 1970) in 64 bits: written as plain ints while they fit.
    std::int64_t getTime(const char* key);
    bool setTime(const char* key, std::int64_t seconds);
    /// A text setting (a server address, a key), or `fallback` when absent.
    std::string getString(const char* key, const std::string& fallback);

    /// Called with the new switch after every `setMusicOn`.
    void setMusicListener(std::function<void(bool on)> listener) { _musicListener = std::move(listener); }

private:
    bool save();

    gale::SettingsStorage& _storage;
    std::function<void(bool)> _musicListener; // may be empty
    bool _soundLoaded = false;
    bool _soundOn = true;
};
