// MemorySettings - a settings storage kept in memory, so a rule's test can see which keys were
// written at all; `saves` counts the writes to disk it was asked for. A save keeps a copy of the values
// as the disk would (none while `failSaves` is set), and `reload` drops what no save kept, as a new
// process finds the store.
#pragma once

#include "core/SettingsStorage.h"

#include <cstdint>
#include <map>
#include <string>

namespace game::test {

class MemorySettings final : public gale::SettingsStorage {
public:
    bool readBool(const char* key, bool fallback) override { return has(key) ? _values[key] != 0 : fallback; }
    int readInt(const char* key, int fallback) override {
        return has(key) ? static_cast<int>(_values[key]) : fallback;
    }
    std::int64_t readInt64(const char* key, std::int64_t fallback) override {
        return has(key) ? _values[key] : fallback;
    }
    std::string readString(const char* key, const std::string& fallback) override {
        return _strings.count(key) != 0 ? _strings[key] : fallback;
    }
    void writeBool(const char* key, bool value) override { _values[key] = value ? 1 : 0; }
    void writeInt(const char* key, int value) override { _values[key] = value; }
    void writeInt64(const char* key, std::int64_t value) override { _values[key] = value; }
    void writeString(const char* key, const std::string& value) override { _strings[key] = value; }
    bool save() override {
        ++saves;
        if (failSaves) {
            return false;
        }
        _savedValues = _values;
        _savedStrings = _strings;
        return true;
    }
    void reload() {
        _values = _savedValues;
        _strings = _savedStrings;
    }

    bool has(const char* key) const { return _values.count(key) != 0; }

    int saves = 0;
    bool failSaves = false;

private:
    std::map<std::string, std::int64_t> _values;
    std::map<std::string, std::string> _strings;
    std::map<std::string, std::int64_t> _savedValues;
    std::map<std::string, std::string> _savedStrings;
};

} // namespace game::test
