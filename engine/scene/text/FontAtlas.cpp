/*
 * Keeps a font's letter definitions and page textures. For a TrueType font, one that is also a
 * GlyphSource, it packs letter images row by row into a CPU-side page buffer and uploads that
 * buffer to the current page texture. Definitions below U+0100 go into a fixed table flagged by a
 * bitset, and the rest go into a hash map; findDefinition and storeDefinition are the only paths
 * into either. prepareLetterDefinitions places each new letter at a running origin, wraps to a row
 * one common line height lower, opens a new page when rows run out, and at the end uploads the
 * band it wrote.
 */
#include "scene/text/FontAtlas.h"

#include "core/Geometry.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "scene/text/internal/TextSupport.h"

#include <algorithm>
#include <cstring>

namespace gale {

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    // This cast decides the mode: for any other font no buffer is made, so
    // prepareLetterDefinitions returns false.
    _fontFreeType = dynamic_cast<GlyphSource*>(_font);
    if (!_fontFreeType) {
        return; // the back end sets the line height and adds its pages itself
    }
    _commonLineHeight = static_cast<float>(_font->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) {
        // With a spread of 3 the margin is 6 pixels, 3 on each side of the letter.
        _letterMargin = 2.0f * GlyphSource::kDistanceMapSpread;
    }
    const bool outlined = _fontFreeType->getOutlineSize() > 0.0f;
    if (outlined) {
        _commonLineHeight += 2.0f * _fontFreeType->getOutlineSize();
    }
    // 512 x 512 gives 262144 bytes, or 524288 at two bytes a pixel with an outline. openPage and
    // uploadRows recover bytes per pixel from this size, so it must stay a whole multiple of the
    // page area.
    _currentPageBufferSize = kPageWidth * kPageHeight * (outlined ? 2 : 1);
    _currentPageBuffer = std::make_unique<unsigned char[]>(_currentPageBufferSize); // zeroed

    auto* texture = new Texture2D();
    if (texture->initWithData(_currentPageBuffer.get(), _currentPageBufferSize,
                              outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8, kPageWidth,
                              kPageHeight, Size(kPageWidth, kPageHeight))) {
        addTexture(texture, 0);
    } else {
        log("FontAtlas: cannot make the first page of %s", _fontFreeType->getFontName().c_str());
    }
    // addTexture took its own reference, so the one from new is dropped whether or not the page
    // was made.
    texture->release();
}

FontAtlas::~FontAtlas() {
    // The font is released before the page textures.
    _font->release();
    releaseTextures();
}

void FontAtlas::releaseTextures() {
    for (auto& [slot, texture] : _pageTextures) {
        if (texture) {
            texture->release();
        }
    }
    _pageTextures.clear();
}

const FontLetterDefinition* FontAtlas::findDefinition(char16_t letter) const {
    if (letter < kTableLetters) {
        // The array always holds 256 entries, so the bitset is what tells a stored definition from
        // a default one.
        return _tableDefined.test(letter) ? &_tableDefinitions[letter] : nullptr;
    }
    const auto found = _letterDefinitions.find(letter);
    return found == _letterDefinitions.end() ? nullptr : &found->second;
}

void FontAtlas::storeDefinition(const FontLetterDefinition& definition) {
    const char16_t letter = definition.letter;
    if (letter < kTableLetters) {
        _tableDefinitions[letter] = definition;
        _tableDefined.set(letter);
    } else {
        _letterDefinitions[letter] = definition;
    }
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    storeDefinition(letterDefinition);
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const {
    const FontLetterDefinition* found = findDefinition(letter);
    if (!found) {
        outDefinition.valid = false;
        return false;
    }
    outDefinition = *found;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, std::intptr_t slot) {
    if (texture) {
        texture->retain();
    }
    // A new slot is inserted holding null, so the release below only touches a real earlier page.
    Texture2D*& stored = _pageTextures[slot];
    if (stored) {
        stored->release(); // a replaced page would otherwise never be given back
    }
    stored = texture;
}

Texture2D* FontAtlas::getTexture(std::intptr_t slot) const {
    const auto found = _pageTextures.find(slot);
    return found == _pageTextures.end() ? nullptr : found->second;
}

bool FontAtlas::uploadRows(int startRow, int rows) {
    Texture2D* texture = getTexture(_currentPage);
    // Clamps the band to the page bottom; for example, startRow 480 with 64 rows becomes 32 rows.
    rows = std::min(rows, kPageHeight - startRow);
    if (!texture || rows <= 0) {
        return false;
    }
    // Yields 1 for A8 pages and 2 for AI88 pages.
    const int bytesPerPixel = _currentPageBufferSize / (kPageWidth * kPageHeight);
    ++_pageUploadCount;
    return texture->updateWithData(_currentPageBuffer.get() + startRow * kPageWidth * bytesPerPixel, 0, startRow,
                                   kPageWidth, rows);
}

bool FontAtlas::openPage() {
    // Clears the buffer so the finished page's images are not copied into the new texture.
    std::memset(_currentPageBuffer.get(), 0, _currentPageBufferSize);
    const bool outlined = _currentPageBufferSize > kPageWidth * kPageHeight;
    auto* texture = new Texture2D();
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    const bool made = texture->initWithData(_currentPageBuffer.get(), _currentPageBufferSize,
                                            outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8,
                                            kPageWidth, kPageHeight, Size(kPageWidth, kPageHeight));
    // The page number only advances when the texture was made; on failure _currentPage still names
    // the previous page.
    if (made) {
        ++_currentPage;
        addTexture(texture, _currentPage);
    } else {
        log("FontAtlas: cannot make page %d", _currentPage + 1);
    }
    texture->release();
    return made;
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String) {
    if (!_fontFreeType || !_currentPageBuffer) {
        return false;
    }
    if (utf16String.empty()) {
        return true;
    }
    const float halfPadding = _letterMargin / 2.0f;
    const float scale = detail::contentScaleFactor();
    // Remembers where this call's band of rows begins, for the single upload at the end.
    int startRow = static_cast<int>(_currentPageOriginY);
    // Pixels of a line below the baseline; clipBottom is measured against it.
    const int bottomHeight = static_cast<int>(_commonLineHeight - static_cast<float>(_fontAscender));
    bool added = false;

    for (const char16_t letter : utf16String) {
        // Letters stored earlier, including those with no image, are skipped, so each letter is
        // rasterised at most once.
        if (findDefinition(letter)) {
            continue;
        }
        FontLetterDefinition definition;
        definition.letter = letter;
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        const unsigned char* bitmap =
            _fontFreeType->getGlyphBitmap(letter, bitmapWidth, bitmapHeight, rect, xAdvance);
        definition.xAdvance = xAdvance;

        const float width = rect.size.width + _letterMargin;
        const float height = rect.size.height + _letterMargin;
        // An image that no page could hold is kept as a letter without an image, and so is one taller
        // than two lines: rows of letters are a line apart, and a distance field's cost grows with
        // the box, so a font whose glyphs dwarf its line would take seconds a letter.
        const float tallest = std::min(static_cast<float>(kPageHeight), 2.0f * (_commonLineHeight + _letterMargin));
        const bool fits = width <= kPageWidth && height <= tallest &&
                          bitmapWidth + static_cast<long>(_letterMargin) <= kPageWidth &&
                          static_cast<float>(bitmapHeight) + _letterMargin <= tallest;
        if (bitmap && !fits) {
            log("FontAtlas: letter U+%04X of %.0f x %.0f pixels is larger than a page or two lines of %.0f pixels",
                static_cast<unsigned>(letter), width, height, _commonLineHeight);
        }
        if (bitmap && fits) {
            definition.valid = true;
            definition.width = width;
            definition.height = height;
            definition.offsetX = rect.origin.x + halfPadding;
            definition.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - halfPadding;
            definition.clipBottom = static_cast<int>(static_cast<float>(bottomHeight) -
                                                     (height + rect.origin.y + halfPadding));

            // A letter that would cross the right edge starts a new row, one common line height
            // lower.
            if (_currentPageOriginX + width > kPageWidth) {
                _currentPageOriginY += _commonLineHeight;
                _currentPageOriginX = 0.0f;
                // For example, with a line of 40 the rows run 0, 40, ... 440; wrapping to 480
                // gives 480 + 40 ≥ 512. The rest of the page is uploaded from startRow, and
                // packing restarts at row 0 of a new page.
                if (_currentPageOriginY + _commonLineHeight >= kPageHeight) {
                    uploadRows(startRow, kPageHeight - startRow);
                    startRow = 0;
                    _currentPageOriginY = 0.0f;
                    // If no page can be made the call stops; letters stored earlier in this call
                    // keep their definitions.
                    if (!openPage()) {
                        return false;
                    }
                }
            }
            _fontFreeType->renderCharAt(_currentPageBuffer.get(), static_cast<int>(_currentPageOriginX),
                                        static_cast<int>(_currentPageOriginY), bitmap, bitmapWidth, bitmapHeight);
            // Page positions are in pixels; dividing by the content scale factor stores points, so
            // x 100 at scale 2 becomes U 50.
            definition.U = _currentPageOriginX / scale;
            definition.V = _currentPageOriginY / scale;
            definition.width = width / scale;
            definition.height = height / scale;
            definition.textureID = _currentPage;
            // One pixel is left between neighbouring images.
            _currentPageOriginX += width + 1.0f;
        } else {
            // A letter with no image but a non-zero advance, such as a space, stays valid so
            // layout still moves the pen.
            definition.valid = xAdvance != 0;
            definition.width = definition.height = 0.0f;
            definition.offsetX = definition.offsetY = 0.0f;
            definition.clipBottom = 0;
            definition.textureID = 0;
            _currentPageOriginX += 1.0f;
        }
        storeDefinition(definition);
        added = true;
    }
    if (added) {
        uploadRows(startRow, static_cast<int>(_currentPageOriginY - static_cast<float>(startRow) + _commonLineHeight));
    }
    return true;
}

} // namespace gale
