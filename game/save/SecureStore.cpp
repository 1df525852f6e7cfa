#include "save/SecureStore.h"

#include "save/SaveWriter.h"

#include "core/Log.h"
#include "core/Services.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <optional>

struct SecureStore::Document {
    Json::Value root{Json::objectValue};
};

/// How the game reads a member: the getter, and the values it takes.
enum class SecureStore::Type {
    INT,   // getInt: a whole number in int's range (one past it was never saved as an int member)
    INT64, // getInt64: a whole number in 64-bit range
    BOOL,  // getBool: true or false
};

bool SecureStore::holdsType(const Json::Value& value, Type type) {
    switch (type) {
    case Type::INT:
        return value.isInt();
    case Type::INT64:
        return value.isInt64();
    case Type::BOOL:
        return value.isBool();
    }
    return false;
}

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// The JSON object in text, or false. The reader throws past its nesting limit; nothing escapes here.
bool parseObject(std::string_view text, Json::Value& out) {
    try {
        Json::Reader reader;
        Json::Value value;
        if (!reader.parse(text.data(), text.data() + text.size(), value, true) || !value.isObject()) {
            return false;
        }
        // A member name holding a NUL byte names no key the game keeps, and it would be written back
        // cut at the NUL, where it could stand for another key: such members are dropped.
        for (const std::string& name : value.getMemberNames()) {
            if (name.find('\0') != std::string::npos) {
                value.removeMember(name.data(), name.data() + name.size(), nullptr);
            }
        }
        out = std::move(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Room the save buffers start with: a document of a few dozen members, enciphered.
constexpr std::size_t kSaveRoom = 4096;
constexpr std::size_t kKeysRoom = 64;

bool hasComment(const Json::Value& value) {
    return value.hasComment(Json::commentBefore) || value.hasComment(Json::commentAfterOnSameLine) ||
           value.hasComment(Json::commentAfter);
}

/// Appends the text quoted when JSON needs no escape in it (printable ASCII other than the quote, the
/// backslash and the slash); false otherwise.
bool appendPlainQuoted(std::string& out, const char* begin, const char* end) {
    for (const char* c = begin; c != end; ++c) {
        if (*c < 0x20 || *c > 0x7e || *c == '"' || *c == '\\' || *c == '/') {
            return false;
        }
    }
    out += '"';
    out.append(begin, end);
    out += '"';
    return true;
}

template <class Number> void appendNumber(std::string& out, Number number) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end.ptr);
}

/// The text Json::StyledWriter gives an object whose members are whole numbers, booleans, nulls or
/// strings, without comments, and whose names and strings need no escapes: "{", each member on its
/// own line indented by three spaces as "name" : value with a comma between, then "}" and a newline
/// ("{}" and a newline when empty). Written into out (replaced) without allocating once its capacity
/// suffices. False for any other document, which the caller hands to StyledWriter itself.
bool writeScalarObject(const Json::Value& root, std::string& out) {
    out.clear();
    if (!root.isObject() || hasComment(root)) {
        return false;
    }
    if (root.empty()) {
        out += "{}\n";
        return true;
    }
    out += '{';
    for (auto it = root.begin(); it != root.end(); ++it) {
        const Json::Value& value = *it;
        if (hasComment(value)) {
            return false;
        }
        if (it != root.begin()) {
            out += ',';
        }
        out += "\n   ";
        const char* nameEnd = nullptr;
        const char* name = it.memberName(&nameEnd);
        if (name == nullptr || !appendPlainQuoted(out, name, nameEnd)) {
            return false;
        }
        out += " : ";
        const char* text = nullptr;
        const char* textEnd = nullptr;
        switch (value.type()) {
        case Json::intValue:
            appendNumber(out, value.asLargestInt());
            break;
        case Json::uintValue:
            appendNumber(out, value.asLargestUInt());
            break;
        case Json::booleanValue:
            out += value.asBool() ? "true" : "false";
            break;
        case Json::nullValue:
            out += "null";
            break;
        case Json::stringValue:
            if (!value.getString(&text, &textEnd) || !appendPlainQuoted(out, text, textEnd)) {
                return false;
            }
            break;
        default:
            return false;
        }
    }
    out += "\n}\n";
    return true;
}

} // namespace

SecureStore::SecureStore(std::string folder, std::string_view key, const GameClock& clock, Writes writes)
    : _key(XxteaCipher::prepareKey(bytesOf(key.substr(0, 16)))), _file(std::move(folder), kFileName, clock),
      _document(std::make_unique<Document>()) {
    _keysSet.reserve(kKeysRoom);
    _text.reserve(kSaveRoom);
    _words.reserve(kSaveRoom / 4 + 1);
    _bytes.reserve(kSaveRoom);
    if (writes == Writes::IN_BACKGROUND) {
        _writer = std::make_unique<SaveWriter>([this](const std::string& bytes) { return writeNow(bytes); },
                                               kSaveRoom);
    }
}

SecureStore::~SecureStore() {
    _writer.reset(); // drains before the file and the document go
}

SecureStore* SecureStore::getInstance() {
    return gale::Service<SecureStore>::get();
}

bool SecureStore::loadFromBytes(std::string_view bytes) {
    _loaded = true;
    const std::optional<XxteaCipher::Bytes> text = XxteaCipher::decryptWords(bytesOf(bytes), _key);
    if (!text) {
        return false;
    }
    return parseObject(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), _document->root);
}

bool SecureStore::decodes(std::string_view bytes) const {
    const std::optional<XxteaCipher::Bytes> text = XxteaCipher::decryptWords(bytesOf(bytes), _key);
    Json::Value ignored;
    return text && parseObject(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), ignored);
}

void SecureStore::load() {
    if (_loaded) {
        return;
    }
    // Until something loads or is set, every call looks again: a save that appears later is seen.
    bool damageStays = false;
    std::string bytes;
    for (const std::string* candidate : {&_file.path(), &_file.backupPath()}) {
        const std::string& path = *candidate;
        const SaveFile::Read read = _file.read(path, bytes);
        if (read == SaveFile::Read::ABSENT) {
            continue;
        }
        if (read == SaveFile::Read::READ && loadFromBytes(bytes)) {
            _source = path;
            if (path == _file.path()) {
                checkBackup(bytes);
            } else if (_file.restoreFile(bytes)) {
                // Two good copies again: the backup is copied as the file at once.
                gale::log("SAVE: [%s] restored from the backup", _file.path().c_str());
            }
            return;
        }
        if (!_file.keepAside(path)) {
            damageStays = true; // looking again would only log it again
            _file.markDamaged(path);
        }
    }
    _loaded = damageStays;
}

void SecureStore::checkBackup(const std::string& fileBytes) {
    std::string bytes;
    const std::string& backup = _file.backupPath();
    const SaveFile::Read read = _file.read(backup, bytes);
    if (read == SaveFile::Read::READ && bytes == fileBytes) {
        return; // the usual case: both hold the last save
    }
    // Otherwise it holds an earlier save (a kill cut a save short between the two files), or it is
    // missing or damaged (kept for inspection first): a copy of the file replaces it. Beside a file
    // holding a member of the wrong type, a backup that loads may be the better copy: the next save
    // replaces it, or keeps it (see SaveFile).
    const bool loads = read == SaveFile::Read::READ && decodes(bytes);
    if (loads && holdsWrongMember()) {
        _file.markBackupDiffers();
        return;
    }
    const bool damaged = !loads && read != SaveFile::Read::ABSENT;
    if (damaged && !_file.keepAside(backup)) {
        _file.markDamaged(backup);
        return;
    }
    if (_file.restoreBackup(fileBytes)) {
        gale::log("SAVE: [%s] restored from the file", backup.c_str());
    }
}

bool SecureStore::wasSet(const char* key) const {
    return std::find(_keysSet.begin(), _keysSet.end(), key) != _keysSet.end();
}

void SecureStore::noteSet(const char* key) {
    if (!wasSet(key)) {
        _keysSet.emplace_back(key);
    }
}

void SecureStore::noteMismatch(const char* key) {
    if (wasSet(key)) {
        return;
    }
    gale::log("SAVE: [%s] member \"%s\" has the wrong type; its default is used", _source.c_str(), key);
    // The member reads as its default from now on, so the next save leaves it out; the file as it
    // was is kept aside once, and a backup holding another good state is left as it is by that save.
    _document->root.removeMember(key);
    int none = 0;
    _sourceAside.compare_exchange_strong(none, 1);
    _currentSuspect = true;
}

std::string SecureStore::lockKey(int id) {
    return "lock_" + std::to_string(id);
}

const Json::Value* SecureStore::member(const char* key, Type type) {
    load();
    const Json::Value* value = _document->root.find(key, key + std::char_traits<char>::length(key));
    if (value != nullptr && !holdsType(*value, type)) {
        noteMismatch(key);
        return nullptr;
    }
    return value;
}

bool SecureStore::holdsWrongMember() const {
    struct Kept {
        const char* key;
        Type type;
    };
    static constexpr Kept kKept[] = {
        {kCoinsKey, Type::INT}, {kLastGiftKey, Type::INT64}, {kPlayedKey, Type::INT}, {kThemeKey, Type::INT}};
    const auto wrong = [this](const std::string& key, Type type) {
        const Json::Value* value = _document->root.find(key.data(), key.data() + key.size());
        return value != nullptr && !holdsType(*value, type);
    };
    for (const Kept& kept : kKept) {
        if (wrong(kept.key, kept.type)) {
            return true;
        }
    }
    for (int id = kFirstLockId; id <= kLastLockId; ++id) {
        if (wrong(lockKey(id), Type::BOOL)) {
            return true;
        }
    }
    return false;
}

int SecureStore::getInt(const char* key, int defaultValue) {
    const Json::Value* value = member(key, Type::INT);
    return value != nullptr ? value->asInt() : defaultValue;
}

std::int64_t SecureStore::getInt64(const char* key, std::int64_t defaultValue) {
    const Json::Value* value = member(key, Type::INT64);
    return value != nullptr ? value->asInt64() : defaultValue;
}

bool SecureStore::getBool(const char* key, bool defaultValue) {
    const Json::Value* value = member(key, Type::BOOL);
    return value != nullptr ? value->asBool() : defaultValue;
}

bool SecureStore::setInt(const char* key, int value) {
    load();
    _loaded = true;
    noteSet(key);
    _document->root[key] = value;
    return save();
}

bool SecureStore::setInt64(const char* key, std::int64_t value) {
    load();
    _loaded = true;
    noteSet(key);
    _document->root[key] = Json::Int64(value);
    return save();
}

bool SecureStore::setBool(const char* key, bool value) {
    load();
    _loaded = true;
    noteSet(key);
    _document->root[key] = value;
    return save();
}

int SecureStore::addInt(const char* key, int delta) {
    const std::int64_t sum = std::int64_t(getInt(key, 0)) + delta;
    const int value = static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    setInt(key, value);
    return value;
}

void SecureStore::writeText(std::string& out) const {
    if (!writeScalarObject(_document->root, out)) {
        out = Json::StyledWriter().write(_document->root);
    }
}

std::string SecureStore::text() const {
    std::string out;
    writeText(out);
    return out;
}

std::string SecureStore::encode() const {
    XxteaCipher::Words words;
    std::string bytes;
    XxteaCipher::encryptInto(bytesOf(text()), _key, words, bytes);
    return bytes;
}

bool SecureStore::writeNow(const std::string& bytes) {
    int pending = 1;
    if (_sourceAside.compare_exchange_strong(pending, 2)) {
        _file.keepCopyAside(_source);
    }
    if (_currentSuspect.exchange(false)) {
        _file.markCurrentSuspect();
    }
    return _file.write(bytes);
}

bool SecureStore::save() {
    writeText(_text);
    XxteaCipher::encryptInto(bytesOf(_text), _key, _words, _bytes);
    if (_writer) {
        _writer->submit(_bytes);
        return true;
    }
    return writeNow(_bytes);
}

bool SecureStore::drain() {
    return _writer ? _writer->drain() : true;
}
