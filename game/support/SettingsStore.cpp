/*
 * Wraps the borrowed storage. Each getter reads a key with the game's default for it, and each
 * setter writes the key, saves the storage at once and returns whether that save worked. Only
 * "sound" is cached, in _soundOn after its first read. setMusicOn calls the listener after saving,
 * whether the save worked or not.
 */
#include "support/SettingsStore.h"

#include "core/Services.h"
#include "core/SettingsStorage.h"

SettingsStore::SettingsStore(gale::SettingsStorage& storage) : _storage(storage) {}

SettingsStore* SettingsStore::getInstance() { return gale::Service<SettingsStore>::get(); }

// The storage logs a failed write where it happens.
bool SettingsStore::save() { return _storage.save(); }

bool SettingsStore::isSoundOn() {
    if (!_soundLoaded) {
        _soundOn = _storage.readBool(kSound, true);
        _soundLoaded = true;
    }
    return _soundOn;
}

bool SettingsStore::setSoundOn(bool on) {
    _soundOn = on;
    // Marking it loaded stops a later isSoundOn from reading the store again, so the value in
    // memory wins even when the save below fails.
    _soundLoaded = true;
    _storage.writeBool(kSound, on);
    return save();
}

bool SettingsStore::isMusicOn() { return _storage.readBool(kMusic, true); }

bool SettingsStore::setMusicOn(bool on) {
    _storage.writeBool(kMusic, on);
    const bool saved = save();
    if (_musicListener) {
        _musicListener(on);
    }
    return saved;
}

int SettingsStore::getBest() { return _storage.readInt(kBest, 0); }

bool SettingsStore::setBestIfHigher(int metres) {
    // An equal score counts as nothing to write: with a stored best of 120 and metres 120, it
    // returns true with no write and no save.
    if (getBest() >= metres) {
        return true;
    }
    return setInt(kBest, metres);
}

bool SettingsStore::isHelpNeeded() { return _storage.readBool(kHelp, true); }

bool SettingsStore::setHelpDone() { return setBool(kHelp, false); }

bool SettingsStore::getBool(const char* key) { return _storage.readBool(key, false); }

bool SettingsStore::setBool(const char* key, bool value) {
    _storage.writeBool(key, value);
    return save();
}

int SettingsStore::getInt(const char* key) { return _storage.readInt(key, 0); }

int SettingsStore::getIntWithDefault(const char* key, int fallback) { return _storage.readInt(key, fallback); }

bool SettingsStore::setInt(const char* key, int value) {
    _storage.writeInt(key, value);
    return save();
}

std::int64_t SettingsStore::getTime(const char* key) { return _storage.readInt64(key, 0); }

bool SettingsStore::setTime(const char* key, std::int64_t seconds) {
    _storage.writeInt64(key, seconds);
    return save();
}

std::string SettingsStore::getString(const char* key, const std::string& fallback) {
    return _storage.readString(key, fallback);
}
