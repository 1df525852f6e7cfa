/*
 * Supplies the two fixed glyph sets a font can prepare in advance, and lets a font keep its own
 * copy of custom glyph text in their place. getCurrentGlyphCollection prefers that copy over the
 * fixed sets. computeHorizontalKerning turns the back end's owning kerning array into a vector the
 * caller keeps and reuses.
 */
#include "scene/text/Font.h"

#include <cstring>

namespace gale {

namespace {

constexpr const char kGlyphNEHE[] = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                    "abcdefghijklmnopqrstuvwxyz{|}~ ";

constexpr const char kGlyphASCII[] =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\u00A1\u00A2\u00A3\u00A4\u00A5\u00A6\u00A7\u00A8\u00A9\u00AA\u00AB\u00AC\u00AD\u00AE\u00AF"
    "\u00B0\u00B1\u00B2\u00B3\u00B4\u00B5\u00B6\u00B7\u00B8\u00B9\u00BA\u00BB\u00BC\u00BD\u00BE\u00BF"
    "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF"
    "\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D7\u00D8\u00D9\u00DA\u00DB\u00DC\u00DD\u00DE\u00DF"
    "\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF"
    "\u00F0\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F7\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FE ";

// The asserts pin each set's length in bytes (terminator excluded; the escaped characters above
// U+007F take more than one byte each), so adding or dropping a character stops the build.
static_assert(sizeof(kGlyphNEHE) - 1 == 95);
static_assert(sizeof(kGlyphASCII) - 1 == 283);

} // namespace

const char* Font::glyphNEHE() { return kGlyphNEHE; }
const char* Font::glyphASCII() { return kGlyphASCII; }

const char* Font::getCurrentGlyphCollection() const {
    // Custom text is only kept for DYNAMIC and CUSTOM, so when it exists the collection is one of
    // those two.
    if (_customGlyphText) {
        return _customGlyphText.get();
    }
    switch (_glyphCollection) {
    case GlyphCollection::NEHE:
        return kGlyphNEHE;
    case GlyphCollection::ASCII:
        return kGlyphASCII;
    // DYNAMIC or CUSTOM with no custom text held lands here and yields null.
    default:
        return nullptr;
    }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // Reset first so that switching to NEHE or ASCII drops earlier custom text; otherwise
    // getCurrentGlyphCollection would keep returning it.
    _customGlyphText.reset();
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs) {
        const std::size_t length = std::strlen(customGlyphs);
        // Only length bytes are copied, so the last two bytes stay zero.
        _customGlyphText = std::make_unique<char[]>(length + 2); // zero-filled: two trailing zero bytes
        std::memcpy(_customGlyphText.get(), customGlyphs, length);
    }
    _glyphCollection = glyphs;
}

void Font::computeHorizontalKerning(const std::u16string& text, std::vector<int>& out) const {
    int count = 0;
    // On null the vector is emptied. Otherwise assign reuses the vector's capacity, so a vector
    // already large enough is not reallocated.
    const std::unique_ptr<int[]> kerning = getHorizontalKerningForTextUTF16(text, count);
    if (!kerning) {
        out.clear();
        return;
    }
    out.assign(kerning.get(), kerning.get() + count);
}

} // namespace gale
