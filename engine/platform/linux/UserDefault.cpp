#include "platform/linux/UserDefault.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/FileUtilsApple.h"
#include "core/internal/PropertyList.h"

#include <tinyxml2.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <set>
#include <unistd.h>
#include <utility>

namespace gale {

namespace {

// A settings file holds a few dozen entries; anything near this size is not one of ours.
constexpr std::size_t kMaxFileBytes = 1u << 20;

// The property list text as the store's values: a dictionary at the root.
bool parseSettings(const std::string& text, Value& root) {
    return detail::parsePropertyList(text.data(), text.size(), root) && root.getType() == Value::Type::MAP;
}

// Keeps a damaged file for inspection instead of overwriting it at the next flush.
void keepDamagedFile(const std::string& path) {
    bool madeRoom = false;
    const std::string kept = setFileAside(path, &madeRoom);
    if (kept.empty()) {
        log("USERDEFAULT: [%s] damaged and cannot be moved aside", path.c_str());
    } else {
        log("USERDEFAULT: [%s] damaged, kept as %s%s", path.c_str(), kept.c_str(), madeRoom ? kAsideMadeRoomNote : "");
    }
}

// The legacy store's reading of an entry's text as a boolean: only "true" is true.
bool legacyBool(const std::string& text) {
    return text == "true";
}

} // namespace

UserDefault* UserDefault::getInstance() { return Service<UserDefault>::made("UserDefault"); }

UserDefault* UserDefault::makeInstance() {
    if (!Service<UserDefault>::get()) {
        if (auto* store = new (std::nothrow) UserDefault()) {
            Service<UserDefault>::install("UserDefault", store);
        }
    }
    return Service<UserDefault>::get();
}

void UserDefault::destroyInstance() {
    Service<UserDefault>::destroy();
}

UserDefault::UserDefault()
    : _names(backedUpNames(FileUtilsApple::getDataDirectory() + kFileName)),
      _legacyPath(FileUtilsApple::getDataDirectory() + kLegacyFileName) {
    // A flush killed midway leaves its temporary file; none of ours runs yet. The legacy file is only
    // read and removed, never written, so a temporary file of its name is not the store's.
    const int stale = removeStaleTemporaryFiles(storePath()) + removeStaleTemporaryFiles(backupPath());
    if (stale > 0) {
        log("USERDEFAULT: removed %d temporary file(s) left by an interrupted write", stale);
    }
    load();
}

UserDefault::~UserDefault() {
    if (_dirty) {
        flush();
    }
}

bool UserDefault::loadFile(const std::string& path, std::string& text) {
    if (!readSmallFile(path, kMaxFileBytes, text)) {
        return false; // missing (a huge file was set aside and logged)
    }
    Value root;
    if (parseSettings(text, root)) {
        _values = std::move(root.asValueMap());
        return true;
    }
    keepDamagedFile(path);
    return false;
}

void UserDefault::load() {
    std::string text;
    if (loadFile(storePath(), text)) {
        checkBackup(text);
    } else if (loadFile(backupPath(), text)) {
        // Two good copies again: the backup is copied as the store's file at once.
        log("USERDEFAULT: [%s] restored from the backup", storePath().c_str());
        writeFileAtomically(_names.file, text);
    }
    migrateLegacyFile();
}

void UserDefault::checkBackup(const std::string& text) {
    std::string backup;
    const bool read = readSmallFile(backupPath(), kMaxFileBytes, backup);
    if (read && backup == text) {
        return; // the usual case: both hold the last flush
    }
    // Otherwise it holds the flush before the last (a kill cut that flush short between the two
    // files), or it is missing or damaged (kept for inspection first): a copy of the file replaces it.
    Value root;
    const bool damaged = read && !parseSettings(backup, root);
    if (damaged) {
        keepDamagedFile(backupPath());
    }
    if (writeFileAtomically(_names.backup, text)) {
        log("USERDEFAULT: [%s] restored from the store's file", backupPath().c_str());
    }
}

void UserDefault::migrateLegacyFile() {
    std::string text;
    if (!readSmallFile(_legacyPath, kMaxFileBytes, text)) {
        return; // none (the normal case), or too large and set aside
    }
    text.resize(std::strlen(text.c_str())); // the text ends at its first zero byte
    if (text.empty()) {
        log("USERDEFAULT: [%s] can not read xml file", _legacyPath.c_str());
        return;
    }
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(text.c_str(), text.size());
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (root == nullptr) {
        log("USERDEFAULT: [%s] read root node error", _legacyPath.c_str());
        return;
    }
    // Every entry moves over as its text, which each reader takes as the legacy store did; the first
    // element of a name counts, and one without text is dropped.
    std::set<std::string> seen;
    int moved = 0;
    for (const tinyxml2::XMLElement* node = root->FirstChildElement(); node != nullptr;
         node = node->NextSiblingElement()) {
        if (!seen.insert(node->Name()).second || node->FirstChild() == nullptr) {
            continue;
        }
        const tinyxml2::XMLText* entry = node->FirstChild()->ToText();
        store(node->Name(), Value(entry != nullptr && entry->Value() != nullptr ? entry->Value() : ""));
        ++moved;
    }
    // Flushed first: a crash in between keeps the legacy file, which moves again at the next launch.
    if (moved > 0 && !save()) {
        return;
    }
    std::remove(_legacyPath.c_str());
    log("USERDEFAULT: [%s] %d entries moved over, file removed", _legacyPath.c_str(), moved);
}

const Value* UserDefault::find(const char* key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? nullptr : &found->second;
}

void UserDefault::store(const char* key, Value value) {
    _values.insert_or_assign(key, std::move(value));
    _dirty = true;
}

void UserDefault::flush() {
    save();
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value = find(key);
    if (value == nullptr) {
        return defaultValue;
    }
    return value->getType() == Value::Type::STRING ? legacyBool(value->asString()) : value->asBool();
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value = find(key);
    return value != nullptr ? value->asInt() : defaultValue; // text: its leading decimal integer
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value = find(key);
    return value != nullptr && value->getType() == Value::Type::STRING ? value->asString() : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) {
        return;
    }
    store(key, Value(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (key == nullptr) {
        return;
    }
    store(key, Value(value));
}

bool UserDefault::readBool(const char* key, bool fallback) {
    return getBoolForKey(key, fallback);
}

int UserDefault::readInt(const char* key, int fallback) {
    return getIntegerForKey(key, fallback);
}

std::int64_t UserDefault::readInt64(const char* key, std::int64_t fallback) {
    if (key == nullptr) {
        return fallback;
    }
    const Value* value = find(key);
    if (value == nullptr) {
        return fallback;
    }
    if (value->getType() == Value::Type::STRING) {
        const std::string text = value->asString();
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        return error == std::errc() && end == text.data() + text.size() ? parsed : fallback;
    }
    return value->asInt();
}

std::string UserDefault::readString(const char* key, const std::string& fallback) {
    if (key == nullptr) {
        return fallback;
    }
    const Value* value = find(key);
    return value != nullptr ? value->asString() : fallback;
}

void UserDefault::writeBool(const char* key, bool value) {
    setBoolForKey(key, value);
}

void UserDefault::writeInt(const char* key, int value) {
    setIntegerForKey(key, value);
}

void UserDefault::writeInt64(const char* key, std::int64_t value) {
    if (value >= INT_MIN && value <= INT_MAX) {
        setIntegerForKey(key, static_cast<int>(value));
    } else {
        writeString(key, std::to_string(value));
    }
}

void UserDefault::writeString(const char* key, const std::string& value) {
    if (key == nullptr) {
        return;
    }
    store(key, Value(value));
}

bool UserDefault::save() {
    if (!writeFileAndBackup(_names, detail::writePropertyList(_values))) {
        return false;
    }
    _dirty = false;
    return true;
}

} // namespace gale
