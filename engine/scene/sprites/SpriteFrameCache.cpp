/*
 * Loads sprite-sheet property lists into a name-keyed frame map plus an alias map, and answers
 * lookups by name with one level of alias. addSpriteFramesWithFile resolves the sheet's path,
 * reads it and picks the texture path. It then loads the texture and hands the parsed dictionary
 * to addFramesFromDictionary, which reads every entry according to the sheet's format, 0 to 3. The
 * sheet name is recorded only when that parse succeeds, so later calls with the same name are
 * skipped. Removal reads the sheet again and erases frames by the keys under "frames". The single
 * instance lives in the service registry, and makeInstance installs it once.
 */
#include "scene/sprites/SpriteFrameCache.h"

#include "core/FileUtils.h"
#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Services.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"
#include "scene/sprites/SpriteFrame.h"

#include <cmath>
#include <new>

namespace gale {
namespace {


// Number of entries reserved up front in both the frame map and the alias map.
constexpr std::ptrdiff_t kInitialCapacity = 20;

// The pointer points into `map` and is valid only while that map lives; it is null when the key is
// absent.
const Value* findEntry(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

/// The dictionary under `key`, or null when it is missing or of another type.
const ValueMap* findMap(const ValueMap& map, const char* key) {
    const Value* value = findEntry(map, key);
    return value && value->getType() == Value::Type::MAP ? &value->asValueMap() : nullptr;
}

// These readers, like intOf, boolOf and stringOf, turn a missing key into 0, false or an empty
// string. A frame that lacks a field therefore gets zero geometry instead of being rejected.
float floatOf(const ValueMap& map, const char* key) {
    const Value* value = findEntry(map, key);
    return value ? value->asFloat() : 0.0f;
}

int intOf(const ValueMap& map, const char* key) {
    const Value* value = findEntry(map, key);
    return value ? value->asInt() : 0;
}

bool boolOf(const ValueMap& map, const char* key) {
    const Value* value = findEntry(map, key);
    return value ? value->asBool() : false;
}

std::string stringOf(const ValueMap& map, const char* key) {
    const Value* value = findEntry(map, key);
    return value ? value->asString() : std::string();
}

// A sheet without "metadata" or without "format" is read as format 0.
int formatOf(const ValueMap& dictionary) {
    const ValueMap* metadata = findMap(dictionary, "metadata");
    return metadata ? intOf(*metadata, "format") : 0;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() { return Service<SpriteFrameCache>::made("SpriteFrameCache"); }

// The cache is made only when none is installed. If allocation fails, nothing is installed and the
// null from get is returned. The result of init is not checked because it always returns true.
SpriteFrameCache* SpriteFrameCache::makeInstance() {
    if (!Service<SpriteFrameCache>::get()) {
        if (auto* cache = new (std::nothrow) SpriteFrameCache()) {
            cache->init();
            Service<SpriteFrameCache>::install("SpriteFrameCache", cache);
        }
    }
    return Service<SpriteFrameCache>::get();
}

void SpriteFrameCache::destroyInstance() {
    Service<SpriteFrameCache>::destroy();
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(kInitialCapacity);
    _spriteFramesAliases.reserve(kInitialCapacity);
    _loadedFileNames.clear();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // The already-loaded check uses the caller's name, not the full path, and an unresolvable name
    // returns before that check is reached.
    if (fullPath.empty() || _loadedFileNames.count(plist) != 0) {
        return;
    }
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    if (!findMap(dictionary, "frames")) {
        // An empty dictionary means the reader failed and has already reported it, so only a
        // readable sheet lacking "frames" is logged here.
        if (!dictionary.empty()) { // an unreadable file was already reported by the reader
            log("SpriteFrameCache: %s has no frames dictionary", plist.c_str());
        }
        return;
    }

    std::string texturePath;
    if (const ValueMap* metadata = findMap(dictionary, "metadata")) {
        texturePath = stringOf(*metadata, "textureFileName");
    }
    if (!texturePath.empty()) {
        // A texture name from the metadata is resolved relative to the sheet's own location.
        texturePath = files->fullPathFromRelativeFile(texturePath, plist);
    } else {
        // The sheet's own name with ".png" in place of its extension (appended when it has none).
        texturePath = plist;
        const std::size_t dot = texturePath.find_last_of('.');
        const std::size_t slash = texturePath.find_last_of('/');
        // The dot counts only when it comes after the last slash. "ui/sheet.plist" gives
        // "ui/sheet.png", while in "ui.v2/sheet" the dot sits in a directory name, so nothing is
        // erased and the result is "ui.v2/sheet.png".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
    }

    TextureCache* textures = SceneContext::textures(nullptr);
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    if (!texture) {
        return;
    }
    // The name is recorded only after a successful parse; a texture that failed to load returned
    // earlier, so a later call tries again.
    if (addFramesFromDictionary(dictionary, texture)) {
        _loadedFileNames.insert(plist);
    }
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    addFramesFromDictionary(dictionary, texture);
}

bool SpriteFrameCache::addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = findMap(dictionary, "frames");
    if (!frames) {
        return false;
    }
    const int format = formatOf(dictionary);
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: sprite-sheet format %d is not supported", format);
        return false;
    }

    for (const auto& [name, entry] : *frames) {
        // The first sheet to supply a name keeps it, because an existing frame makes its entry
        // skipped. Entries that are not dictionaries are skipped too.
        if (entry.getType() != Value::Type::MAP || _spriteFrames.at(name)) {
            continue;
        }
        const ValueMap& frameDict = entry.asValueMap();
        SpriteFrame* frame = nullptr;
        // Format 0 reads plain numeric keys and never marks a frame rotated.
        if (format == 0) {
            const Rect rect(floatOf(frameDict, "x"), floatOf(frameDict, "y"), floatOf(frameDict, "width"),
                            floatOf(frameDict, "height"));
            const Vec2 offset(floatOf(frameDict, "offsetX"), floatOf(frameDict, "offsetY"));
            // Some packers write the untrimmed size negated; its magnitude is what counts.
            const int originalWidth = std::abs(intOf(frameDict, "originalWidth"));
            const int originalHeight = std::abs(intOf(frameDict, "originalHeight"));
            frame = SpriteFrame::createWithTexture(texture, rect, false, offset,
                                                   Size(static_cast<float>(originalWidth),
                                                        static_cast<float>(originalHeight)));
        } else if (format == 1 || format == 2) {
            const Rect rect = RectFromString(stringOf(frameDict, "frame"));
            // Only format 2 reads "rotated", so format 1 frames are always unrotated.
            const bool rotated = format == 2 && boolOf(frameDict, "rotated");
            const Vec2 offset = PointFromString(stringOf(frameDict, "offset"));
            const Size sourceSize = SizeFromString(stringOf(frameDict, "sourceSize"));
            frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
        } else {
            const Size spriteSize = SizeFromString(stringOf(frameDict, "spriteSize"));
            const Vec2 spriteOffset = PointFromString(stringOf(frameDict, "spriteOffset"));
            const Size sourceSize = SizeFromString(stringOf(frameDict, "spriteSourceSize"));
            const Rect textureRect = RectFromString(stringOf(frameDict, "textureRect"));
            const bool rotated = boolOf(frameDict, "textureRotated");
            // Each string alias maps to this frame's name, and a later frame giving the same alias
            // overwrites the earlier mapping.
            if (const Value* aliases = findEntry(frameDict, "aliases");
                aliases && aliases->getType() == Value::Type::VECTOR) {
                for (const Value& alias : aliases->asValueVector()) {
                    if (alias.getType() == Value::Type::STRING) {
                        _spriteFramesAliases[alias.asString()] = Value(name);
                    }
                }
            }
            // The rect takes its origin from "textureRect" and its size from "spriteSize"; the
            // size inside textureRect is not used.
            frame = SpriteFrame::createWithTexture(
                texture, Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
                rotated, spriteOffset, sourceSize);
        }
        // createWithTexture returns null only when memory runs out, and such an entry is skipped.
        if (frame) {
            _spriteFrames.insert(name, frame);
        }
    }
    // True even when every entry was skipped, which still counts as a loaded sheet for the caller.
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) {
        return;
    }
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    // An unreadable sheet comes back empty, and in that case neither the frames nor the
    // loaded-name record change.
    if (dictionary.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    // Forgetting the name lets a later addSpriteFramesWithFile load the sheet again.
    _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
    const ValueMap* frames = findMap(dictionary, "frames");
    if (!frames) {
        return;
    }
    for (const auto& entry : *frames) {
        _spriteFrames.erase(entry.first);
    }
}

// A direct name is tried first. Otherwise an alias "btn" mapping to "button_up.png" returns that
// frame, but if "button_up.png" is itself only an alias, the result is null, since only one level
// is followed.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end() || alias->second.getType() != Value::Type::STRING) {
        return nullptr;
    }
    const std::string target = alias->second.asString();
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

} // namespace gale
