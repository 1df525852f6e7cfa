// SettingsStorage - the door to the platform's settings store for the layers below the platform: typed
// values under string keys, kept in memory and written to disk by `save`. The platform installs a
// provider of its store at start-up (the store itself is made on first use and may go before the
// application); the composition root asks for it and hands it to the code that uses it.
// Main thread only; depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <string>

namespace gale {

class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;

    /// The stored value, or `fallback` when the key is absent (or null).
    virtual bool readBool(const char* key, bool fallback) = 0;
    virtual int readInt(const char* key, int fallback) = 0;
    /// Reads an integer written by either writeInt or writeInt64.
    virtual std::int64_t readInt64(const char* key, std::int64_t fallback) = 0;
    virtual std::string readString(const char* key, const std::string& fallback) = 0;

    /// Sets the value in memory; `save` writes it. A null key is ignored.
    virtual void writeBool(const char* key, bool value) = 0;
    virtual void writeInt(const char* key, int value) = 0;
    /// Kept as a plain integer while it fits one, so older readers still read it.
    virtual void writeInt64(const char* key, std::int64_t value) = 0;
    virtual void writeString(const char* key, const std::string& value) = 0;

    /// Writes the values to disk. False when that failed (logged where it failed); the values stay
    /// in memory and the next save tries again.
    virtual bool save() = 0;

    using Provider = SettingsStorage* (*)();
    /// The platform's store (borrowed), or null when no provider is installed or it has none.
    static SettingsStorage* getInstalled();
    /// Installs the function that answers the platform's store; null uninstalls it.
    static void setProvider(Provider provider);
};

} // namespace gale
