// FontFreeType - the TrueType back end: opens a font file through FreeType 2, answers metrics and
// kerning, and rasterises single letters for the atlas packer, plain, with an outline (two bytes a
// pixel: outline coverage, fill coverage) or as a signed distance field. A font file's bytes are read
// once and shared by every font opened on the same name. Main thread only. FreeType stays in the .cpp.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "scene/text/Font.h"
#include "scene/text/FontAtlas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gale {

/// The FreeType library handle (initialised at the first font that needs it) and the bytes of the
/// font files read so far, shared by the fonts opened on the same name: a service the application
/// makes with the scene's. Each font keeps the library it was opened on alive, since its face and
/// stroker belong to that handle: the director's reset ends the service, and the handle goes with the
/// last font.
class FreeTypeLibrary : public Ref {
public:
    /// The library the application made (null, logged, before it is made or after it has gone).
    static FreeTypeLibrary* getInstance();
    /// Makes the library unless it is live.
    static FreeTypeLibrary* makeInstance();
    /// Ends the service; fonts still alive keep the handle until the last of them goes.
    static void destroyInstance();

    /// How many fonts share the bytes read for a file name (0 when none are cached).
    unsigned int getFontDataUsers(const std::string& fontName) const;

private:
    friend class FontFreeType;
    template <class>
    friend class Service;
    struct State;
    FreeTypeLibrary();
    ~FreeTypeLibrary() override;

    std::unique_ptr<State> _state;
};

class FontFreeType : public Font, public FontAtlas::GlyphSource {
public:
    /// Distance-field fonts are rasterised at this size divided by the content scale factor.
    static constexpr int kDistanceFieldFontSize = 50;

    /// A font owning its creation reference (not autoreleased: its atlas takes that reference over),
    /// or null when the file cannot be read, opened or sized (logged).
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    /// Shuts the FreeType library down (ends the FreeTypeLibrary service). While fonts are alive the
    /// shutdown waits for the last of them, since their faces and strokers belong to the library.
    static void shutdownFreeType();
    /// How many fonts share the bytes the live library read for a file name (0 when none are cached).
    static unsigned int getFontDataUsers(const std::string& fontName);

    ~FontFreeType() override;

    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                           int& outNumLetters) const override;
    void computeHorizontalKerning(const std::u16string& text, std::vector<int>& out) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;
    int getFontMaxHeight() const override;
    int getFontAscender() const override;

    /// The letter's image (tightly packed rows; one byte a pixel, two with an outline), valid until
    /// the next call on this font; null for a letter without a glyph, with zero width, height and
    /// advance. outRect is the image's box relative to the pen and the baseline.
    const unsigned char* getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance) override;
    /// Writes an image from getGlyphBitmap into a 512 x 512 page buffer at (x, y), clipped to the
    /// page; distance-field fonts write the field of (width + 6) x (height + 6) bytes.
    void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight) override;

    bool isDistanceFieldEnabled() const override { return _distanceFieldEnabled; }
    float getOutlineSize() const override { return _outlineSize; }
    const std::string& getFontName() const override { return _fontName; }

    /// The distance field of an 8-bit coverage image: (width + 6) x (height + 6) bytes, 128 on the
    /// edge, 16 levels a pixel, inside above 128.
    static std::vector<unsigned char> makeDistanceMap(const unsigned char* img, long width, long height);

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    bool renderOutline(char16_t ch, std::vector<unsigned char>& outImage, long& outWidth, long& outRows);
    int cachedKerning(char16_t firstChar, char16_t secondChar) const;

    struct KerningSlot {
        std::uint64_t key = 0; // 1 << 32 | first << 16 | second; 0 when empty
        int kerning = 0;
    };
    static constexpr int kKerningCacheBits = 11;
    static constexpr int kKerningCacheSlots = 1 << kKerningCacheBits;

    struct Handles;
    std::unique_ptr<Handles> _handles; // face, stroker and the library handle they belong to
    RefPtr<FreeTypeLibrary> _library;  // the library the font was opened on; null without one
    std::string _fontName;
    bool _fontDataReferenced = false; // this font counts as a user of the cached bytes of _fontName
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f; // pixels (requested size x content scale factor)
    std::vector<unsigned char> _glyphImage;   // what getGlyphBitmap returned last
    std::vector<unsigned char> _outlineImage; // scratch for the outline pass
    std::vector<unsigned char> _fillImage;    // scratch: the letter's own pixels, tightly packed
    mutable std::unique_ptr<KerningSlot[]> _kerningCache; // letter pairs looked up so far, made on first use
};

} // namespace gale
