// UserDefault - the typed settings store (booleans and integers). Values live in memory and in the
// property list "defaults.plist" in the writable folder, and the same text in "defaults.plist.bak":
// every flush rewrites both atomically, the first then the second, so two separate files hold each
// completed flush. A damaged or missing one is restored from the other when the store opens.
// The entries of the older "UserDefault.xml" store move over all at once when the store opens, and the
// legacy file is then removed. Temporary files an interrupted write left behind are removed when the
// store opens. It is also the storage behind core's SettingsStorage (strings and 64-bit integers
// besides), which the application installs for the layers below the platform. Main thread only;
// tinyxml2 stays inside the source.
#pragma once

#include "core/FileIO.h"
#include "core/SettingsStorage.h"
#include "core/Value.h"

#include <string>

namespace gale {

class UserDefault final : public SettingsStorage {
public:
    /// Name of the store's file in the writable folder; a corrupt one (or one over 1 MiB) is kept as
    /// "defaults.plist.bad" (or "defaults.plist.bad.1" and on when that is taken: an older one is never
    /// replaced).
    static constexpr const char* kFileName = "defaults.plist";
    /// Name of the legacy store's file in the writable folder.
    static constexpr const char* kLegacyFileName = "UserDefault.xml";

    /// The store, made at the launch by makeInstance.
    static UserDefault* getInstance();
    /// Loads the store from the writable folder unless it is made; the live one (null only when
    /// out of memory).
    static UserDefault* makeInstance();
    /// Writes unflushed values, deletes the store and clears the pointer; no-op without a store.
    static void destroyInstance();

    /// A null key gives the default.
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    /// A text value (a <string> in the store's file, or a legacy entry's text); any other type, a
    /// missing or a null key gives the default. A legacy entry's text reads as a boolean only when it
    /// is "true", as an integer by its leading decimal digits.
    std::string getStringForKey(const char* key, const std::string& defaultValue);
    /// Stores the value in memory (flush writes it); a null key is ignored.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);

    /// Rewrites the store's file, then its backup, each atomically. On failure (logged) the values stay
    /// in memory for the next flush; each file holds the new text or the old.
    void flush();

    // SettingsStorage. A 64-bit integer that does not fit an int is kept as its decimal text.
    bool readBool(const char* key, bool fallback) override;
    int readInt(const char* key, int fallback) override;
    std::int64_t readInt64(const char* key, std::int64_t fallback) override;
    std::string readString(const char* key, const std::string& fallback) override;
    void writeBool(const char* key, bool value) override;
    void writeInt(const char* key, int value) override;
    void writeInt64(const char* key, std::int64_t value) override;
    void writeString(const char* key, const std::string& value) override;
    /// The flush, answering whether the file was written (a failure is logged by the writer).
    bool save() override;

private:
    template <class>
    friend class Service;
    UserDefault();
    ~UserDefault() override;
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    /// Reads the file, else its backup (then copied as the file at once), then moves the legacy file
    /// over. A backup that does not hold the file's text is replaced by a copy of it (a damaged one is
    /// set aside first).
    void load();
    /// Fills the values from the property list at path, its text left in text; false when it is
    /// missing, too large or damaged (the last two set aside and logged).
    bool loadFile(const std::string& path, std::string& text);
    /// The backup beside a file that loaded from text: copied from it unless it holds the same.
    void checkBackup(const std::string& text);
    /// Moves every entry of the legacy file into the store, flushes, then removes the legacy file. One
    /// that cannot be read stays where it is, logged once.
    void migrateLegacyFile();
    const std::string& storePath() const { return _names.file.path; }
    const std::string& backupPath() const { return _names.backup.path; }
    void store(const char* key, Value value);
    const Value* find(const char* key) const;

    BackedUpNames _names;    // the store's file and its backup, fixed at creation so teardown needs no other service
    std::string _legacyPath; // the legacy store's file, in the same folder
    ValueMap _values;
    bool _dirty = false;
};

} // namespace gale
