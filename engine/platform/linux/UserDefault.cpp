#include "platform/linux/UserDefault.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/FileUtilsApple.h"
#include "core/internal/PropertyList.h"

#include <tinyxml2.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio> // renameat2
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <utility>

namespace gale {

std::string UserDefault::s_xmlFilePath;

namespace {

// The leading decimal integer of text, as atoi reads it, clamped to the int range; 0 when there is none.
int leadingInteger(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Renames path to path.bad, or path.bad.1 and on when that is taken, never over an existing file (an
// earlier damaged file stays for inspection). Answers the new name, or empty when it stays in place.
std::string setAside(const std::string& path) {
    constexpr int kMaxKept = 100;
    for (int i = 0; i < kMaxKept; ++i) {
        std::string kept = path + ".bad";
        if (i > 0) {
            kept += '.';
            kept += std::to_string(i);
        }
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            return kept;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without the no-replace rename: a hard link refuses an existing name too.
        if (errno == EINVAL && ::link(path.c_str(), kept.c_str()) == 0) {
            ::unlink(path.c_str());
            return kept;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

} // namespace

UserDefault* UserDefault::getInstance() {
    return Service<UserDefault>::getOrMake("UserDefault", [] {
        initXMLFilePath();
        return new (std::nothrow) UserDefault();
    });
}

void UserDefault::destroyInstance() {
    Service<UserDefault>::destroy();
}

UserDefault::UserDefault() : _path(FileUtilsApple::getDataDirectory() + kFileName) {
    // A flush or legacy save killed midway leaves its temporary file; none of ours runs yet.
    const int stale = removeStaleTemporaryFiles(_path) + removeStaleTemporaryFiles(s_xmlFilePath);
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

void UserDefault::initXMLFilePath() {
    s_xmlFilePath = FileUtilsApple::getDataDirectory() + kLegacyFileName;
}

void UserDefault::load() {
    std::string text;
    if (!readWholeFile(_path, text)) {
        return; // no store yet
    }
    Value root;
    if (detail::parsePropertyList(text.data(), text.size(), root) && root.getType() == Value::Type::MAP) {
        _values = std::move(root.asValueMap());
        return;
    }
    // Keep the damaged file for inspection instead of overwriting it on the next flush.
    const std::string kept = setAside(_path);
    if (kept.empty()) {
        log("USERDEFAULT: [%s] damaged, starting empty", _path.c_str());
    } else {
        log("USERDEFAULT: [%s] damaged, starting empty; kept as %s", _path.c_str(), kept.c_str());
    }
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
    if (writeFileAtomically(_path, detail::writePropertyList(_values))) {
        _dirty = false;
    }
}

bool UserDefault::isXMLFileExist() {
    const int fd = ::open(s_xmlFilePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key, std::unique_ptr<tinyxml2::XMLDocument>& doc) {
    doc.reset();
    if (!isXMLFileExist()) {
        return nullptr;
    }
    doc = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    std::string text;
    readWholeFile(s_xmlFilePath, text);
    text.resize(std::strlen(text.c_str())); // the text ends at its first zero byte
    // Each lookup reads the file again; a damaged one is named once, with the store's tag.
    if (text.empty()) {
        if (!std::exchange(_legacyDamageLogged, true)) {
            log("USERDEFAULT: [%s] can not read xml file", s_xmlFilePath.c_str());
        }
        return nullptr;
    }
    doc->Parse(text.c_str(), text.size());
    tinyxml2::XMLElement* root = doc->FirstChildElement();
    if (root == nullptr) {
        if (!std::exchange(_legacyDamageLogged, true)) {
            log("USERDEFAULT: [%s] read root node error", s_xmlFilePath.c_str());
        }
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (node == nullptr) {
        // Every entry has moved over: the legacy file has done its work.
        std::remove(s_xmlFilePath.c_str());
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement()) {
        if (std::strcmp(node->Name(), key) == 0) {
            return node;
        }
    }
    return nullptr;
}

void UserDefault::deleteNode(std::unique_ptr<tinyxml2::XMLDocument>& doc, tinyxml2::XMLElement* node) {
    if (node == nullptr || !doc) {
        return;
    }
    node->Parent()->DeleteChild(node);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    // Atomic, so a crash while saving cannot lose the entries still waiting to move.
    writeFileAtomically(s_xmlFilePath, std::string_view(printer.CStr(), printer.CStrSize() - 1));
    doc.reset();
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value =
        findMigrating(key, [](const char* text) { return Value(text != nullptr && std::strcmp(text, "true") == 0); });
    return value != nullptr ? value->asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value = findMigrating(key, [](const char* text) { return Value(leadingInteger(text)); });
    return value != nullptr ? value->asInt() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    const Value* value = findMigrating(key, [](const char* text) { return Value(text != nullptr ? text : ""); });
    return value != nullptr && value->getType() == Value::Type::STRING ? value->asString() : defaultValue;
}

const Value* UserDefault::findMigrating(const char* key, Value (*parse)(const char* text)) {
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    if (tinyxml2::XMLElement* node = getXMLNodeForKey(key, doc)) {
        if (node->FirstChild() != nullptr) {
            const tinyxml2::XMLText* text = node->FirstChild()->ToText();
            // Store and flush first, then drop the legacy entry: a crash in between keeps the value.
            store(key, parse(text != nullptr ? text->Value() : nullptr));
            flush();
        }
        deleteNode(doc, node);
    }
    return find(key);
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) {
        return;
    }
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    deleteNode(doc, getXMLNodeForKey(key, doc));
    store(key, Value(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (key == nullptr) {
        return;
    }
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    deleteNode(doc, getXMLNodeForKey(key, doc));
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
    const Value* value = findMigrating(key, [](const char* text) { return Value(leadingInteger(text)); });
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
    const Value* value = findMigrating(key, [](const char* text) { return Value(text); });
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
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    deleteNode(doc, getXMLNodeForKey(key, doc));
    store(key, Value(value));
}

bool UserDefault::save() {
    if (!writeFileAtomically(_path, detail::writePropertyList(_values))) {
        return false;
    }
    _dirty = false;
    return true;
}

} // namespace gale
