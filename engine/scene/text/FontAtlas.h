// FontAtlas - the pages (512 x 512 textures) holding a font's letter images and the table that says,
// per UTF-16 code unit, where a letter lies and how to place it. TrueType atlases grow on demand:
// `prepareLetterDefinitions` rasterises missing letters into the current page and uploads only the
// band of rows it touched. Main thread only. Depends on core and the renderer's textures.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "scene/text/Font.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace gale {

class Texture2D;

class FontAtlas : public Ref {
public:
    static constexpr int kPageWidth = 512;
    static constexpr int kPageHeight = 512;

    /// What the atlas asks of a font that draws its own letters into the pages (the TrueType font,
    /// which implements it): metrics for the page layout and one letter image at a time.
    class GlyphSource {
    public:
        /// Distance-field letters grow by this many pixels on every side.
        static constexpr int kDistanceMapSpread = 3;

        virtual int getFontAscender() const = 0;
        virtual bool isDistanceFieldEnabled() const = 0;
        /// Pixels; 0 without an outline (pages then hold one byte a pixel, two with one).
        virtual float getOutlineSize() const = 0;
        virtual const std::string& getFontName() const = 0;
        /// The letter's image, valid until the next call; null for a letter without a glyph.
        virtual const unsigned char* getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                                    int& xAdvance) = 0;
        /// Writes an image from getGlyphBitmap into a page buffer at (x, y).
        virtual void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap,
                                  long bitmapWidth, long bitmapHeight) = 0;

    protected:
        ~GlyphSource() = default;
    };

    /// Retains the font. For a TrueType font also makes page 0 from a cleared buffer. Only the back
    /// ends' createFontAtlas call this.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    /// Stores the definition under its letter, replacing an earlier one.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    /// Copies the stored definition out; without one sets only outDefinition.valid = false.
    bool getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const;
    /// Rasterises the text's letters that have no definition yet (TrueType fonts only; false for the
    /// others). A letter whose image is larger than a page is kept without an image.
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    /// Retains the texture as that page; a texture stored there before is released.
    void addTexture(Texture2D* texture, std::intptr_t slot);
    /// The page's texture (borrowed), or null for a page that was never made.
    Texture2D* getTexture(std::intptr_t slot) const;
    std::size_t getPageCount() const { return _pageTextures.size(); }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font; } // borrowed
    int getFontAscender() const { return _fontAscender; }
    int getCurrentPage() const { return _currentPage; }

    /// Texture uploads made by the packer so far (band updates and page completions); the cost a
    /// preparation adds to a frame.
    int getPageUploadCount() const { return _pageUploadCount; }

    void releaseTextures();

private:
    bool uploadRows(int startRow, int rows);
    bool openPage();
    const FontLetterDefinition* findDefinition(char16_t letter) const;
    void storeDefinition(const FontLetterDefinition& definition);

    // Letters below U+0100 (a HUD's digits, most text) live in a fixed table, so a letter met for the
    // first time in the middle of a run stores its definition without allocating; the rest in the map.
    static constexpr std::size_t kTableLetters = 256;

    std::unordered_map<std::intptr_t, Texture2D*> _pageTextures; // each retained
    std::array<FontLetterDefinition, kTableLetters> _tableDefinitions{};
    std::bitset<kTableLetters> _tableDefined;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions; // letters from U+0100 on
    float _commonLineHeight = 0.0f;
    Font* _font = nullptr; // retained
    GlyphSource* _fontFreeType = nullptr; // the same font when it is a TrueType one; borrowed
    int _currentPage = 0;
    std::unique_ptr<unsigned char[]> _currentPageBuffer; // TrueType only
    int _currentPageBufferSize = 0;
    float _currentPageOriginX = 0.0f;
    float _currentPageOriginY = 0.0f;
    float _letterMargin = 0.0f; // 6 for distance fields
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _pageUploadCount = 0;
};

} // namespace gale
