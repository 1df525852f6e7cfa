// FontFNT - bitmap fonts: an image of pre-drawn letters plus a description (text form, or the block
// form starting "BMF") of where each letter lies and how to place it. BMFontConfiguration reads a
// description; FNTConfigLoadFile keeps one per file name in the FNTConfigurationCache the application
// makes; FontFNT turns one into a single-page font atlas and answers kerning. Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vec2.h"
#include "scene/text/Font.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace gale {

/// One character of a description, in image pixels.
struct BMFontDef {
    std::uint32_t characterID = 0;
    Rect rect;
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
    bool operator==(const BMFontDef&) const = default;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const BMFontPadding&) const = default;
};

class BMFontConfiguration : public Ref {
public:
    /// An autoreleased configuration, or null when the file cannot be read or is not a description
    /// (logged).
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration() = default;
    ~BMFontConfiguration() override = default;

    /// Reads a description held in memory; page names resolve relative to controlFile. False, with
    /// the configuration left empty, for data that is neither form. Every read stays inside the data.
    bool parseConfigData(const unsigned char* data, std::size_t size, const std::string& controlFile);

    /// Characters in the order they were first defined.
    const std::vector<BMFontDef>& getFontDefs() const { return _characterDictionary; }
    const BMFontDef* findFontDef(std::uint32_t characterID) const;
    const std::unordered_map<std::uint32_t, int>& getKerningDictionary() const { return _kerningDictionary; }
    const std::set<unsigned int>& getCharacterSet() const { return _characterSet; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _margins; }
    const std::string& getAtlasName() const { return _atlasName; }

    static std::uint32_t kerningKey(std::uint32_t first, std::uint32_t second) {
        return (first & 0xFFFFu) << 16 | (second & 0xFFFFu);
    }

private:
    void parseTextLine(const std::string& line, const std::string& controlFile);
    void parseBinaryConfigData(const unsigned char* data, std::size_t size, const std::string& controlFile);
    void addFontDef(const BMFontDef& def);
    void addKerning(std::uint32_t first, std::uint32_t second, int amount);

    std::vector<BMFontDef> _characterDictionary;
    std::unordered_map<std::uint32_t, std::size_t> _characterIndex; // characterID -> index in _characterDictionary
    int _commonHeight = 0;
    BMFontPadding _margins;
    std::string _atlasName;
    std::unordered_map<std::uint32_t, int> _kerningDictionary; // kerningKey -> pixels
    std::set<unsigned int> _characterSet;
};

/// The descriptions read so far, one per file name, each retained: a service the application makes
/// with the scene's; the director's reset ends it.
class FNTConfigurationCache {
public:
    /// The cache the application made (null, logged, before it is made or after it has gone).
    static FNTConfigurationCache* getInstance();
    /// Makes the cache unless it is live.
    static FNTConfigurationCache* makeInstance();
    /// Releases every configuration and ends the cache; safe when it was never made.
    static void destroyInstance();

    /// The configuration cached for the name (borrowed; the cache holds it), read on first use; null
    /// when it cannot be read.
    BMFontConfiguration* load(const std::string& fntFile);

private:
    template <class>
    friend class Service;
    FNTConfigurationCache() = default;
    ~FNTConfigurationCache();

    std::unordered_map<std::string, BMFontConfiguration*> _configurations; // each retained
};

/// The configuration the application's cache holds for the name (borrowed), read on first use; null
/// when it cannot be read or there is no cache.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

class FontFNT : public Font {
public:
    /// An autoreleased font, or null when the description or its image cannot be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    /// Releases every cached configuration (fonts keep theirs alive) and ends the cache, as the
    /// director's reset does: FNTConfigurationCache::destroyInstance.
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                           int& outNumLetters) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;
    BMFontConfiguration* getConfiguration() const { return _configuration; } // borrowed

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

    BMFontConfiguration* _configuration = nullptr; // retained
    Vec2 _imageOffset;                              // points
};

} // namespace gale
