// Font - the base of the three font back ends (TrueType, bitmap-font descriptions, character maps)
// and the records a label hands on: the letter definition an atlas keeps per UTF-16 code unit and the
// TrueType configuration the atlas cache is asked with. Depends on core only.
#pragma once

#include "core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gale {

class FontAtlas;

enum class GlyphCollection : std::int32_t {
    DYNAMIC = 0, // nothing in advance: letters are prepared when a text needs them
    NEHE = 1,    // U+0021..U+007E, then the space
    ASCII = 2,   // the quotation mark, '!', U+0023..U+007E, U+00A1..U+00FE, then the space
    CUSTOM = 3,  // the caller's own UTF-8 text
};

/// One prepared letter. For TrueType letters U, V, width and height are page pixels divided by the
/// content scale factor; the other back ends state their own units.
struct FontLetterDefinition {
    std::uint16_t letter = 0;
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f; // pen position to the image's left edge
    float offsetY = 0.0f; // line top to the image's top edge
    int textureID = 0;    // the page holding the image
    bool valid = false;
    int xAdvance = 0;
    int clipBottom = 0; // pixels from the image's bottom to the line's bottom (TrueType only)
};

/// How a label asks the atlas cache for a TrueType font.
struct TTFConfig {
    std::string fontFilePath;
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr; // borrowed UTF-8 text
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

class Font : public Ref {
public:
    /// A new atlas owned by the caller, or null. Back ends hand their own reference to the atlas.
    virtual FontAtlas* createFontAtlas() = 0;
    /// One kerning value per code unit, or null; outNumLetters is the text's length either way.
    virtual std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                   int& outNumLetters) const = 0;
    /// The same kerning into a vector the caller keeps (emptied when the font has none), so a label
    /// relaid out every frame allocates nothing once the vector is large enough.
    virtual void computeHorizontalKerning(const std::u16string& text, std::vector<int>& out) const;
    /// The custom text when one is held, else the fixed set of the collection, else null.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    /// Custom text is copied (DYNAMIC and CUSTOM only); null keeps none.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _glyphCollection; }

    static const char* glyphNEHE();
    static const char* glyphASCII();

protected:
    Font() = default;

    GlyphCollection _glyphCollection = GlyphCollection::ASCII;
    std::unique_ptr<char[]> _customGlyphText; // ends in two zero bytes
};

} // namespace gale
