// FontAtlas - the pages (512 x 512 textures) holding a font's letter images and the table that says,
// per UTF-16 code unit, where a letter lies and how to place it. TrueType atlases grow on demand:
// `prepareLetterDefinitions` rasterises missing letters into the current page and uploads only the
// band of rows it touched. Main thread only. Depends on core and the renderer's textures.
#pragma once

#include "core/Ref.h"
#include "scene/text/Font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace gale {

class FontFreeType;
class Texture2D;

class FontAtlas : public Ref {
public:
    static constexpr int kPageWidth = 512;
    static constexpr int kPageHeight = 512;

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

    std::unordered_map<std::intptr_t, Texture2D*> _pageTextures; // each retained
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f;
    Font* _font = nullptr; // retained
    FontFreeType* _fontFreeType = nullptr; // the same font when it is a TrueType one; borrowed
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
