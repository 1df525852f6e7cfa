// FontAtlasCache - shares one font atlas among every label that asks for the same font the same way,
// under text keys (generateFontName). The cache holds no reference of its own: each successful get
// is one reference the caller gives back with releaseFontAtlas, and the last give-back removes the
// entry. Main thread only.
#pragma once

#include "core/Vec2.h"
#include "scene/text/Font.h"

#include <string>

namespace gale {

class FontAtlas;
class Texture2D;

class FontAtlasCache {
public:
    /// The shared atlas (one more reference for the caller), or null when the font cannot be made.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    /// Gives one reference back; false (nothing released) for null or an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    /// file name + collection word ("_DYNAMIC_", "_NEHE_", "_ASCII_", "_CUSTOM_") + "df" when the
    /// distance field is on + the size.
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                        bool useDistanceField);

    /// The atlas cached under a key (borrowed), or null.
    static FontAtlas* findFontAtlas(const std::string& key);
};

} // namespace gale
