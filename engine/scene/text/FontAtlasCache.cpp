/*
 * Shares one FontAtlas per font description through a process-wide map keyed by a generated name.
 * Each getter builds its key from the font's parameters and goes through getOrCreate, which hands
 * out a new reference to a cached atlas or, on a miss, makes the font and its atlas. The map holds
 * no reference of its own, so callers give theirs back through releaseFontAtlas, which removes the
 * entry when the caller held the last one.
 */
#include "scene/text/FontAtlasCache.h"

#include "renderer/Texture2D.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontCharMap.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"
#include "scene/text/internal/TextSupport.h"

#include <unordered_map>

namespace gale {

namespace {

std::unordered_map<std::string, FontAtlas*>& atlasMap() {
    static std::unordered_map<std::string, FontAtlas*> map; // holds no references
    return map;
}

// Steps shared by every get: a cached atlas gets one more reference; otherwise the back end's font
// builds one, which is stored under the key with its creation reference going to the caller.
template <typename MakeFont>
FontAtlas* getOrCreate(const std::string& key, MakeFont makeFont) {
    auto& map = atlasMap();
    if (const auto found = map.find(key); found != map.end()) {
        found->second->retain();
        return found->second;
    }
    Font* font = makeFont();
    // When the font or atlas cannot be made nothing is stored, so a later call with the same key
    // tries again.
    if (!font) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas) {
        return nullptr;
    }
    // Only the pointer is stored; the atlas's creation reference goes to the caller.
    map[key] = atlas;
    return atlas;
}

} // namespace

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    // For example, "a.ttf", 24, DYNAMIC with a distance field gives "a.ttf_DYNAMIC_df24".
    switch (glyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField) {
        name += "df";
    }
    return name + std::to_string(size);
}

FontAtlas* FontAtlasCache::findFontAtlas(const std::string& key) {
    const auto found = atlasMap().find(key);
    return found == atlasMap().end() ? nullptr : found->second;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    // Distance fields are used only for outline sizes below 1; with an outline the config's
    // distance-field flag does not reach the key or the font.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    // With a distance field the size comes from the fixed distance-field size and the scale
    // factor, so every requested size shares one atlas.
    const int fontSize = useDistanceField
                             ? static_cast<int>(FontFreeType::kDistanceFieldFontSize / detail::contentScaleFactor())
                             : config.fontSize;
    // The key always says DYNAMIC and leaves out config.glyphs and customGlyphs, so configs that
    // differ only in these share an atlas; for example "f.ttf_DYNAMIC_20_outline_0".
    const std::string key =
        generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) +
        "_outline_" + std::to_string(config.outlineSize);
    return getOrCreate(key, [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                                    useDistanceField, config.outlineSize);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    // imageOffset takes no part in the key, so the offset of the first call for a file is the one
    // the cached atlas was built with.
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    return getOrCreate(key, [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
    return getOrCreate(key, [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) {
        return nullptr;
    }
    // The texture's name number stands in for the texture, together with the grid and start
    // values.
    const std::string name = "name:" + std::to_string(texture->getName()) + "_" + std::to_string(itemWidth) + "_" +
                             std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return getOrCreate(key, [&]() -> Font* {
        return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    // The whole file name goes into the key, so two long names never share an atlas.
    const std::string name = "name:" + charMapFile + "_" + std::to_string(itemWidth) + "_" +
                             std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false);
    return getOrCreate(key, [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) {
        return false;
    }
    auto& map = atlasMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == atlas) {
            // A count of 1 means the caller holds the last reference, so the entry is erased
            // before release destroys the atlas and leaves no dangling pointer in the map.
            if (atlas->getReferenceCount() == 1) {
                map.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    // An atlas the map does not hold is neither released nor changed.
    return false;
}

} // namespace gale
