/*
 * Renders TrueType letters through FreeType. A FreeTypeLibrary service holds the FreeType handle,
 * opened on first use, and the bytes of each font file under its name with a count of the fonts
 * using them. FontFreeType::createFontObject takes one of those counted references, opens a face
 * on the shared bytes, picks the Unicode map and sets the size scaled by the content scale.
 * getGlyphBitmap renders one letter into a reused buffer, either as 8-bit coverage or, with an
 * outline, as interleaved outline and fill bytes. renderCharAt copies that image, or a distance
 * map made from it, into an atlas page. Kerning pairs come from the face, optionally through a
 * small memo.
 */
#include "scene/text/FontFreeType.h"

#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/StringUtils.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/internal/TextSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace gale {

namespace {

// A face opened from memory reads these bytes in place, so they must stay while any font using
// them lives. referenceCount counts those fonts.
struct DataRef {
    Data data;
    unsigned int referenceCount = 0;
};

constexpr const char* kServiceName = "FreeType"; // the director's reset shuts it down

// The glyph is rendered into its bitmap on load, and the auto-hinter is not used.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;

} // namespace

struct FreeTypeLibrary::State {
    FT_Library handle = nullptr; // null until the first successful FT_Init_FreeType
    std::unordered_map<std::string, DataRef> fontData;

    /// The handle, initialised on first use; null (logged) when FreeType cannot start.
    FT_Library open() {
        // On failure the handle is reset to null, so a later call tries to initialise again.
        if (!handle && FT_Init_FreeType(&handle) != 0) {
            handle = nullptr;
            log("FontFreeType: cannot initialise FreeType");
        }
        return handle;
    }
};

FreeTypeLibrary* FreeTypeLibrary::getInstance() { return Service<FreeTypeLibrary>::made(kServiceName); }

FreeTypeLibrary* FreeTypeLibrary::makeInstance() {
    if (!Service<FreeTypeLibrary>::get()) {
        Service<FreeTypeLibrary>::install(kServiceName, new FreeTypeLibrary());
    }
    return Service<FreeTypeLibrary>::get();
}

void FreeTypeLibrary::destroyInstance() { Service<FreeTypeLibrary>::destroy(); }

FreeTypeLibrary::FreeTypeLibrary() : _state(std::make_unique<State>()) {}

FreeTypeLibrary::~FreeTypeLibrary() {
    // The handle is closed only if it was ever opened.
    if (_state->handle) {
        FT_Done_FreeType(_state->handle);
    }
}

unsigned int FreeTypeLibrary::getFontDataUsers(const std::string& fontName) const {
    const auto found = _state->fontData.find(fontName);
    // A name that was never loaded, or whose last user has gone, gives 0.
    return found == _state->fontData.end() ? 0 : found->second.referenceCount;
}

struct FontFreeType::Handles {
    FT_Library library = nullptr; // the handle of _library, once open
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
};

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    // The glyph collection is set before the face exists. A failed createFontObject releases the
    // font, and its destructor gives back any data reference already taken.
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _handles(std::make_unique<Handles>()), _library(FreeTypeLibrary::getInstance()),
      _distanceFieldEnabled(distanceFieldEnabled) {
    // The outline width is scaled by the content scale and passed to the stroker in 1/64 pixel
    // units. An outline of 2 at a scale of 2 gives 4 pixels, or 256. If the stroker cannot be
    // made, it stays null and renderOutline later fails for every letter.
    if (outline >= 1) {
        _outlineSize = static_cast<float>(outline) * detail::contentScaleFactor();
        _handles->library = _library ? _library->_state->open() : nullptr;
        if (_handles->library && FT_Stroker_New(_handles->library, &_handles->stroker) == 0) {
            FT_Stroker_Set(_handles->stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
}

FontFreeType::~FontFreeType() {
    // The stroker and face are closed before the data reference is dropped, because the face reads
    // the bytes that the last user erases.
    if (_handles->stroker) {
        FT_Stroker_Done(_handles->stroker);
    }
    if (_handles->face) {
        FT_Done_Face(_handles->face);
    }
    // Only a font that counted a reference gives one back. When the count reaches 0, the bytes are
    // erased.
    if (_fontDataReferenced) {
        auto& fontData = _library->_state->fontData;
        const auto found = fontData.find(_fontName);
        if (found != fontData.end() && --found->second.referenceCount == 0) {
            fontData.erase(found);
        }
    }
    // _library goes after this body: the handle outlives the face and the stroker.
}

void FontFreeType::shutdownFreeType() { FreeTypeLibrary::destroyInstance(); }

unsigned int FontFreeType::getFontDataUsers(const std::string& fontName) {
    // Uses get() rather than getInstance(), so asking before the library exists just gives 0.
    const FreeTypeLibrary* library = Service<FreeTypeLibrary>::get();
    return library ? library->getFontDataUsers(fontName) : 0;
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    // Stored first so the destructor can find the data entry even after an early failure.
    _fontName = fontName;
    if (!_library) {
        return false; // asked for without the application's library (logged)
    }
    auto& fontData = _library->_state->fontData;
    auto found = fontData.find(fontName);
    if (found == fontData.end()) {
        Data data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (data.isNull()) {
            log("FontFreeType: cannot read the font file %s", fontName.c_str());
            return false;
        }
        found = fontData.emplace(fontName, DataRef{std::move(data), 0}).first;
    }
    // The count is taken before the face is opened. Every failure below leaves _fontDataReferenced
    // set, so the destructor still returns the reference.
    ++found->second.referenceCount;
    _fontDataReferenced = true;

    _handles->library = _library->_state->open();
    if (!_handles->library) {
        return false;
    }
    FT_Face face = nullptr;
    const Data& bytes = found->second.data;
    if (FT_New_Memory_Face(_handles->library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType: %s is not a font FreeType can open", fontName.c_str());
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        log("FontFreeType: %s has no Unicode character map", fontName.c_str());
        FT_Done_Face(face);
        return false;
    }
    // The size is set in 1/64 points at 72 dpi, which makes it pixels. A fontSize of 20 at a scale
    // of 2 gives 2560, that is 40 pixels.
    const auto charSize = static_cast<FT_F26Dot6>(static_cast<float>(fontSize * 64) * detail::contentScaleFactor());
    if (fontSize <= 0 || FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) {
        log("FontFreeType: cannot set %s to size %d", fontName.c_str(), fontSize);
        FT_Done_Face(face);
        return false;
    }
    _handles->face = face;
    return true;
}

FontAtlas* FontFreeType::createFontAtlas() {
    // A line that no page could hold would open a page for every letter.
    const float lineHeight = static_cast<float>(getFontMaxHeight()) + 2.0f * _outlineSize +
                             (_distanceFieldEnabled ? 2.0f * kDistanceMapSpread : 0.0f);
    // The height includes the outline and the distance-map spread on both sides. A 40-pixel font
    // with a 4-pixel outline needs 48.
    if (lineHeight >= static_cast<float>(FontAtlas::kPageHeight)) {
        log("FontFreeType: %s has a line height of %.0f pixels, more than a page holds", _fontName.c_str(),
            lineHeight);
        release();
        return nullptr;
    }
    // Room for a letter's image up front (a line's height square, with the outline), so that a letter
    // met for the first time in the middle of a run reuses the scratch rather than allocating.
    if (_handles->face) {
        const FT_Size_Metrics& metrics = _handles->face->size->metrics;
        // Metrics are in 1/64 pixels, hence the shift. A 40-pixel line with a 4-pixel outline
        // gives a side of 50, so 2500 bytes of fill and 5000 for the two-byte image.
        const auto side = static_cast<std::size_t>(std::max(metrics.height, metrics.max_advance) >> 6) +
                          2 * static_cast<std::size_t>(std::ceil(_outlineSize)) + 2;
        _fillImage.reserve(side * side);
        _glyphImage.reserve(side * side * (_outlineSize > 0.0f ? 2 : 1));
        if (_outlineSize > 0.0f) {
            _outlineImage.reserve(side * side);
        }
    }
    auto* atlas = new FontAtlas(*this);
    // Fixed collections render their letters now. The dynamic collection adds each letter when it
    // is first met.
    if (_glyphCollection != GlyphCollection::DYNAMIC) {
        std::u16string utf16;
        if (const char* glyphs = getCurrentGlyphCollection(); glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16)) {
            atlas->prepareLetterDefinitions(utf16);
        }
    }
    release(); // the atlas is the font's only owner now
    return atlas;
}

std::unique_ptr<int[]> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                     int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (!_handles->face || text.empty()) {
        return nullptr;
    }
    auto sizes = std::make_unique<int[]>(text.size()); // zeroed
    // sizes[i + 1] is the kerning between letters i and i + 1, and sizes[0] stays 0. A face
    // without kerning leaves every entry at 0.
    if (FT_HAS_KERNING(_handles->face) && text.size() > 1) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            sizes[i + 1] = getHorizontalKerningForChars(text[i], text[i + 1]);
        }
    }
    return sizes;
}

// Same layout as getHorizontalKerningForTextUTF16, but written into the caller's vector through
// the memo. No face or empty text leaves the vector empty.
void FontFreeType::computeHorizontalKerning(const std::u16string& text, std::vector<int>& out) const {
    out.clear();
    if (!_handles->face || text.empty()) {
        return;
    }
    out.resize(text.size(), 0);
    if (FT_HAS_KERNING(_handles->face)) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            out[i + 1] = cachedKerning(text[i], text[i + 1]);
        }
    }
}

int FontFreeType::cachedKerning(char16_t firstChar, char16_t secondChar) const {
    // A direct-mapped memo of pairs seen: a text's letter pairs repeat, and each look-up in the
    // font costs two character-map searches and a kerning-table search.
    const std::uint32_t pair = (static_cast<std::uint32_t>(firstChar) << 16) | secondChar;
    // Bit 32 is set in every key, so the pair (0, 0) cannot be confused with a zeroed slot.
    const std::uint64_t key = (std::uint64_t{1} << 32) | pair; // never 0, the empty slot
    if (!_kerningCache) {
        _kerningCache = std::make_unique<KerningSlot[]>(kKerningCacheSlots);
    }
    // The top kKerningCacheBits bits of the 32-bit product pick the slot. A different pair landing
    // on the same slot replaces the stored one.
    KerningSlot& slot = _kerningCache[(pair * 2654435761u) >> (32 - kKerningCacheBits)];
    if (slot.key != key) {
        slot.key = key;
        slot.kerning = getHorizontalKerningForChars(firstChar, secondChar);
    }
    return slot.kerning;
}

int FontFreeType::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    FT_Face face = _handles->face;
    if (!face) {
        return 0;
    }
    const FT_UInt first = FT_Get_Char_Index(face, firstChar);
    const FT_UInt second = FT_Get_Char_Index(face, secondChar);
    // Index 0 means the face has no glyph for the letter, so the kerning is 0.
    if (first == 0 || second == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(face, first, second, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // The kerning is in 1/64 pixels, and the shift floors it: -96 gives -2.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontMaxHeight() const {
    return _handles->face ? static_cast<int>(_handles->face->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const {
    return _handles->face ? static_cast<int>(_handles->face->size->metrics.ascender >> 6) : 0;
}

const unsigned char* FontFreeType::getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                                  int& xAdvance) {
    // The outputs are cleared first, so every early null return leaves an empty letter. A non-null
    // result points into _glyphImage and stays valid until the next call on this font.
    outWidth = outHeight = 0;
    outRect.size.width = outRect.size.height = 0.0f;
    xAdvance = 0;
    FT_Face face = _handles->face;
    if (!face) {
        return nullptr;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, ch);
    if (glyphIndex == 0) {
        return nullptr;
    }
    // Letters for a distance field are loaded without hinting.
    const FT_Int32 flags = _distanceFieldEnabled ? (kLoadFlags | FT_LOAD_NO_HINTING) : kLoadFlags;
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0) {
        return nullptr;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;

    // Rows are copied by FreeType's pitch into a tight 8-bit copy: an embedded strike may come back
    // as one bit a pixel, and a row may be padded.
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* source = &slot->bitmap;
    // A glyph may have a size and no pixel data (a bitmap font can leave its image out): it is a
    // letter without an image, and there is nothing to convert or copy.
    if (!source->buffer) {
        source = &gray; // empty
    } else if (source->pixel_mode != FT_PIXEL_MODE_GRAY) {
        // With alignment 1 the converted rows are tight. A two-level bitmap holds 0 and 1, which
        // the loop below widens to 0 and 255.
        if (FT_Bitmap_Convert(_handles->library, source, &gray, 1) != 0) {
            FT_Bitmap_Done(_handles->library, &gray);
            return nullptr;
        }
        if (gray.num_grays == 2) { // 0/1 values to full coverage
            for (unsigned r = 0; r < gray.rows; ++r) {
                for (unsigned c = 0; c < gray.width; ++c) {
                    gray.buffer[r * gray.pitch + c] = gray.buffer[r * gray.pitch + c] ? 255 : 0;
                }
            }
        }
        source = &gray;
    }
    const long width = source->width;
    const long rows = source->rows;
    std::vector<unsigned char>& fill = _fillImage; // keeps its capacity from letter to letter
    fill.resize(static_cast<std::size_t>(width * rows));
    for (long r = 0; r < rows; ++r) {
        const long pitch = source->pitch;
        const unsigned char* row =
            pitch >= 0 ? source->buffer + r * pitch : source->buffer + (rows - 1 - r) * (-pitch);
        std::memcpy(fill.data() + r * width, row, static_cast<std::size_t>(width));
    }
    FT_Bitmap_Done(_handles->library, &gray);

    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // The bearing is negated so y counts down from the baseline: a bearing of 14 pixels gives -14.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    const int advance = static_cast<int>(metrics.horiAdvance >> 6);

    if (_outlineSize <= 0.0f) {
        xAdvance = advance;
        if (width * rows == 0) { // a space: an advance and no image
            outRect.size.width = outRect.size.height = 0.0f;
            return nullptr;
        }
        // The swap hands the filled buffer out as the result, and the old image buffer becomes the
        // next scratch, with no copy.
        _glyphImage.swap(fill);
        outWidth = width;
        outHeight = rows;
        return _glyphImage.data();
    }

    long outlineWidth = 0;
    long outlineRows = 0;
    if (!renderOutline(ch, _outlineImage, outlineWidth, outlineRows)) {
        outRect.size.width = outRect.size.height = 0.0f;
        return nullptr;
    }
    const long blendWidth = std::max(width, outlineWidth);
    const long blendHeight = std::max(rows, outlineRows);
    // Two bytes per pixel: the outline in the even byte and the fill in the odd one.
    _glyphImage.assign(static_cast<std::size_t>(blendWidth * blendHeight * 2), 0);
    // Both images are centred in the larger box. A 10-wide fill in an 18-wide outline starts at x
    // = 4.
    const long outlineX = (blendWidth - outlineWidth) / 2;
    const long outlineY = (blendHeight - outlineRows) / 2;
    for (long r = 0; r < outlineRows; ++r) {
        for (long c = 0; c < outlineWidth; ++c) {
            _glyphImage[((r + outlineY) * blendWidth + c + outlineX) * 2] = _outlineImage[r * outlineWidth + c];
        }
    }
    const long fillX = (blendWidth - width) / 2;
    const long fillY = (blendHeight - rows) / 2;
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < width; ++c) {
            _glyphImage[((r + fillY) * blendWidth + c + fillX) * 2 + 1] = fill[r * width + c];
        }
    }
    // The advance grows by the outline on both sides: 20 + 2 x 4 = 28.
    xAdvance = static_cast<int>(static_cast<float>(advance) + 2.0f * _outlineSize);
    if (blendWidth * blendHeight == 0) {
        outRect.size.width = outRect.size.height = 0.0f;
        return nullptr;
    }
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return _glyphImage.data();
}

bool FontFreeType::renderOutline(char16_t ch, std::vector<unsigned char>& outImage, long& outWidth, long& outRows) {
    FT_Face face = _handles->face;
    // The glyph is loaded again as an outline, without a bitmap, because only outlines can be
    // stroked.
    if (!_handles->stroker || FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return false;
    }
    // The stroked outer border replaces the glyph, and the original is destroyed.
    FT_Glyph_StrokeBorder(&glyph, _handles->stroker, 0, 1);
    bool rendered = false;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox box;
        // The box is grid-fitted in 1/64 pixels. The translation below moves it to the origin so
        // rendering lands inside the buffer.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
        outWidth = (box.xMax - box.xMin) >> 6;
        outRows = (box.yMax - box.yMin) >> 6;
        outImage.assign(static_cast<std::size_t>(std::max(0L, outWidth * outRows)), 0);
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.buffer = outImage.data();
        bitmap.width = static_cast<unsigned>(outWidth);
        bitmap.rows = static_cast<unsigned>(outRows);
        bitmap.pitch = static_cast<int>(outWidth);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params{};
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        // An empty box counts as success with an empty image.
        rendered = outWidth * outRows == 0 || FT_Outline_Render(_handles->library, outline, &params) == 0;
    }
    FT_Done_Glyph(glyph);
    return rendered;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap,
                                long bitmapWidth, long bitmapHeight) {
    constexpr long kStride = FontAtlas::kPageWidth;
    constexpr long kRows = FontAtlas::kPageHeight;
    // An image whose corner lies outside the page is not drawn.
    if (!dest || !bitmap || posX < 0 || posY < 0 || posX >= kStride || posY >= kRows) {
        return;
    }
    // Clipped to the page: rows below it and columns past its right edge are dropped.
    auto copyRows = [&](const unsigned char* image, long width, long height, int bytesPerPixel) {
        const long rows = std::min(height, kRows - posY);
        const long columns = std::min(width, kStride - posX);
        for (long r = 0; r < rows; ++r) {
            std::memcpy(dest + ((posY + r) * kStride + posX) * bytesPerPixel, image + r * width * bytesPerPixel,
                        static_cast<std::size_t>(columns * bytesPerPixel));
        }
    };
    if (_distanceFieldEnabled) {
        const std::vector<unsigned char> field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        // The distance map is larger than the letter by the spread on every side, so its size is
        // (width + 2 x spread) by (height + 2 x spread).
        copyRows(field.data(), bitmapWidth + 2 * kDistanceMapSpread, bitmapHeight + 2 * kDistanceMapSpread, 1);
    } else {
        // Outlined letters carry two bytes per pixel, so the copy's bytes per pixel follow the
        // outline setting.
        copyRows(bitmap, bitmapWidth, bitmapHeight, _outlineSize > 0.0f ? 2 : 1);
    }
}

} // namespace gale
