// Helpers for the save tests: a store over a temporary folder, files enciphered with the shipped
// key, and a store that counts its saves.
#pragma once

#include "save/SecureStore.h"
#include "save/XxteaCipher.h"
#include "support/GameClock.h"

#include "support/TestSupport.h"

#include <memory>
#include <string>

namespace savetest {

inline std::string encipher(const std::string& text, const std::string& key = SecureStore::kShippedKey) {
    const XxteaCipher::Bytes out = XxteaCipher::encrypt(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
        {reinterpret_cast<const std::uint8_t*>(key.data()), std::min<std::size_t>(key.size(), 16)});
    return std::string(out.begin(), out.end());
}

inline std::string decipher(const std::string& bytes) {
    const std::string key = SecureStore::kShippedKey;
    const auto out = XxteaCipher::decrypt({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                          {reinterpret_cast<const std::uint8_t*>(key.data()), 16});
    return out ? std::string(out->begin(), out->end()) : std::string("<does not decipher>");
}

/// A store that counts the saves its setters make.
class CountingStore : public SecureStore {
public:
    using SecureStore::SecureStore;
    bool save() override {
        ++saves;
        return SecureStore::save();
    }
    int saves = 0;
};

/// A temporary writable folder with a clock.
struct SaveFolder {
    gale::test::TempDir dir;
    ManualClock clock{1'700'000'000};

    std::string folder() const { return dir.path().string() + "/"; }
    std::string file(const std::string& name) const { return dir.file(name); }
    std::unique_ptr<CountingStore> open(SecureStore::Writes writes = SecureStore::Writes::NOW) {
        return std::make_unique<CountingStore>(folder(), SecureStore::kShippedKey, clock, writes);
    }
};

} // namespace savetest
