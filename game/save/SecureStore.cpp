#include "save/SecureStore.h"

#include "save/SaveWriter.h"

#include "core/Log.h"
#include "core/Services.h"

#include <json/json.h>

#include <algorithm>
#include <exception>
#include <limits>

struct SecureStore::Document {
    Json::Value root{Json::objectValue};
};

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

} // namespace

SecureStore::SecureStore(std::string folder, std::string_view key, const GameClock& clock, Writes writes)
    : _key(XxteaCipher::prepareKey(bytesOf(key.substr(0, 16)))), _file(std::move(folder), kFileName, clock),
      _document(std::make_unique<Document>()) {
    if (writes == Writes::IN_BACKGROUND) {
        _writer = std::make_unique<SaveWriter>([this](const std::string& bytes) { return writeNow(bytes); });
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

void SecureStore::load() {
    if (_loaded) {
        return;
    }
    // Until something loads or is set, every call looks again: a save that appears later is seen.
    bool damageStays = false;
    std::string bytes;
    for (const std::string& path : {_file.path(), _file.backupPath()}) {
        const SaveFile::Read read = _file.read(path, bytes);
        if (read == SaveFile::Read::ABSENT) {
            continue;
        }
        if (read == SaveFile::Read::READ && loadFromBytes(bytes)) {
            _source = path;
            if (path == _file.path()) {
                _file.markCurrentGood();
            } else {
                // Two good copies again: the restored state is written as the file at once.
                gale::log("SAVE: [%s] restored from the backup", _file.path().c_str());
                save();
            }
            return;
        }
        if (!_file.keepAside(path)) {
            damageStays = true; // looking again would only log it again
            if (path == _file.path()) {
                _file.markCurrentDamaged();
            }
        }
    }
    _loaded = damageStays;
}

void SecureStore::noteMismatch(const char* key) {
    if (_keysSet.count(key) != 0) {
        return;
    }
    gale::log("SAVE: [%s] member \"%s\" has the wrong type; its default is used", _source.c_str(), key);
    // The member reads as its default from now on, so the next save leaves it out; the file as it
    // was is kept aside once, and it never becomes the backup.
    _document->root.removeMember(key);
    int none = 0;
    _sourceAside.compare_exchange_strong(none, 1);
    _currentSuspect = true;
}

int SecureStore::getInt(const char* key, int defaultValue) {
    load();
    const Json::Value* value = _document->root.find(key, key + std::char_traits<char>::length(key));
    if (!value) {
        return defaultValue;
    }
    if (!value->isInt()) {
        if (!value->isInt64()) { // a whole number past int's range is a 64-bit member, not a wrong one
            noteMismatch(key);
        }
        return defaultValue;
    }
    return value->asInt();
}

std::int64_t SecureStore::getInt64(const char* key, std::int64_t defaultValue) {
    load();
    const Json::Value* value = _document->root.find(key, key + std::char_traits<char>::length(key));
    if (!value) {
        return defaultValue;
    }
    if (!value->isInt64()) {
        noteMismatch(key);
        return defaultValue;
    }
    return value->asInt64();
}

bool SecureStore::getBool(const char* key, bool defaultValue) {
    load();
    const Json::Value* value = _document->root.find(key, key + std::char_traits<char>::length(key));
    if (!value) {
        return defaultValue;
    }
    if (!value->isBool()) {
        noteMismatch(key);
        return defaultValue;
    }
    return value->asBool();
}

bool SecureStore::setInt(const char* key, int value) {
    load();
    _loaded = true;
    _keysSet.insert(key);
    _document->root[key] = value;
    return save();
}

bool SecureStore::setInt64(const char* key, std::int64_t value) {
    load();
    _loaded = true;
    _keysSet.insert(key);
    _document->root[key] = Json::Int64(value);
    return save();
}

bool SecureStore::setBool(const char* key, bool value) {
    load();
    _loaded = true;
    _keysSet.insert(key);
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

std::string SecureStore::text() const {
    return Json::StyledWriter().write(_document->root);
}

std::string SecureStore::encode() const {
    const XxteaCipher::Bytes bytes = XxteaCipher::encryptWords(bytesOf(text()), _key);
    return std::string(bytes.begin(), bytes.end());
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
    std::string bytes = encode();
    if (_writer) {
        _writer->submit(std::move(bytes));
        return true;
    }
    return writeNow(bytes);
}

bool SecureStore::drain() {
    return _writer ? _writer->drain() : true;
}
