/*
 * Renders text in system fonts into premultiplied RGBA pixels for one texture, loading fontconfig
 * and FreeType only on first use. TextBitmap creates an Impl lazily. The Impl resolves a font name
 * to a Family through fontconfig, opens and caches FreeType faces per file and index, and picks a
 * fallback face for each missing character. It then lays text out into glyph items and broken
 * lines in 26.6 fixed point. measure reports the laid-out size; draw sizes a box with
 * layoutTextBox, clips it to the largest texture side, and blends a stroke pass and then a fill
 * pass into a zeroed buffer.
 */
#include "platform/linux/TextBitmap.h"

#include "core/ConvertUTF.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/SharedLibrary.h"
#include "renderer/Configuration.h"
#include "renderer/Device.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gale {

namespace {

// The side limit used when neither the configured largest side nor the configuration's largest
// texture size is positive.
constexpr int kUnknownMaxSide = 32767;
constexpr char32_t kReplacement = 0xFFFD;

// fontconfig loads with the first system-font text (core/SharedLibrary.h); the title draws none.
#define GALE_FONTCONFIG_FUNCTIONS(X)                                                                                   \
    X(charSetHasChar, FcCharSetHasChar)                                                                                \
    X(configAppFontAddDir, FcConfigAppFontAddDir)                                                                      \
    X(configDestroy, FcConfigDestroy)                                                                                  \
    X(configSubstitute, FcConfigSubstitute)                                                                            \
    X(defaultSubstitute, FcDefaultSubstitute)                                                                          \
    X(fontList, FcFontList)                                                                                            \
    X(fontSetDestroy, FcFontSetDestroy)                                                                                \
    X(fontSort, FcFontSort)                                                                                            \
    X(initLoadConfigAndFonts, FcInitLoadConfigAndFonts)                                                                \
    X(objectSetBuild, FcObjectSetBuild)                                                                                \
    X(objectSetDestroy, FcObjectSetDestroy)                                                                            \
    X(patternAddBool, FcPatternAddBool)                                                                                \
    X(patternAddString, FcPatternAddString)                                                                            \
    X(patternCreate, FcPatternCreate)                                                                                  \
    X(patternDestroy, FcPatternDestroy)                                                                                \
    X(patternDuplicate, FcPatternDuplicate)                                                                            \
    X(patternGetCharSet, FcPatternGetCharSet)                                                                          \
    X(patternGetInteger, FcPatternGetInteger)                                                                          \
    X(patternGetString, FcPatternGetString)

struct FontconfigFunctions {
    static constexpr const char* kName = "fontconfig";
    static constexpr const char* kFileName = GALE_FONTCONFIG_SONAME;
    GALE_SHARED_LIBRARY_TABLE(GALE_FONTCONFIG_FUNCTIONS)
};

// Null when fontconfig is missing (logged once); no text is drawn then.
const FontconfigFunctions* fontconfig() {
    return sharedLibrary<FontconfigFunctions>();
}

// unique_ptr skips its deleter for null, so these never pass null to fontconfig or FreeType. Each
// assumes its library is loaded, which holds whenever that library made the object.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { fontconfig()->patternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { fontconfig()->fontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { fontconfig()->objectSetDestroy(set); }
};
struct GlyphDeleter {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
struct StrokerDeleter {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using GlyphPtr = std::unique_ptr<FT_GlyphRec_, GlyphDeleter>;
using StrokerPtr = std::unique_ptr<FT_StrokerRec_, StrokerDeleter>;

// Each byte that starts no well-formed sequence becomes one U+FFFD, as core's mendedUTF8 has it.
std::u32string decodeUtf8(const char* text) {
    // decodeUTF8Sequence returns the sequence length or a non-positive value on failure, and a
    // failure advances one byte. So text with a stray continuation byte between two letters
    // decodes to letter, U+FFFD, letter, and the loop always ends.
    std::u32string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    const auto* end = p + std::strlen(text);
    while (p < end) {
        char32_t c = 0;
        const int length = decodeUTF8Sequence(p, end, c);
        out.push_back(length > 0 ? c : kReplacement);
        p += length > 0 ? length : 1;
    }
    return out;
}

// Ideographs, kana and CJK punctuation: a line may break before and after each.
bool isCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// The font name's last path component without its extension: "fonts/Face-Bold.ttf" is "Face-Bold".
std::string lookupName(const std::string& fontName) {
    // Only the last component loses its extension, and a leading dot is kept: "a.b/Face" gives
    // "Face" and ".hidden" stays whole.
    const std::size_t slash = fontName.find_last_of('/');
    std::string name = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// A dimension narrowed to whole pixels; 0 or less (or not a number) means no limit.
unsigned narrowDimension(float value) {
    // The negated test also catches NaN. Values are truncated, so 12.7 gives 12 and 0.5 gives 0
    // (no limit); values at or past the unsigned maximum saturate.
    if (!(value >= 1.0f)) {
        return 0;
    }
    return value >= 4294967295.0f ? UINT_MAX : static_cast<unsigned>(value);
}

// Negative values become 0 and values past INT_MAX become INT_MAX.
int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

// Rounds a 26.6 value up to whole pixels. 100 (1.5625 px) gives (100 + 63) >> 6 = 2, 64 gives
// exactly 1, and negatives clamp to 0.
int ceilPixels(FT_Pos value26) { return clampToInt((static_cast<std::int64_t>(value26) + 63) >> 6); }

// Components and alpha are expected in 0..255 and straight, not premultiplied; blendGlyph
// premultiplies them.
struct Colour {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// Source-over of one glyph's coverage in `colour` onto premultiplied RGBA, clipped to the bitmap.
void blendGlyph(unsigned char* pixels, int width, int height, const FT_Bitmap& bitmap, int left, int top,
                const Colour& colour) {
    // Rows and columns outside the bitmap are skipped one at a time, so a glyph partly past an
    // edge still draws its visible part.
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= height) {
            continue;
        }
        const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x < 0 || x >= width || coverage[column] == 0) {
                continue;
            }
            // The glyph's coverage scales the colour's alpha, rounded. Alpha 255 with coverage 128
            // gives (32640 + 127) / 255 = 128.
            const int a = (colour.a * coverage[column] + 127) / 255;
            if (a == 0) {
                continue;
            }
            unsigned char* dst = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)) * 4;
            // Premultiplied source-over: colour times a, plus destination times 255 - a.
            // Continuing with a = 128, red 255 over a zero pixel gives red 128 + 0 = 128 and alpha
            // 128. With inputs in 0..255, each channel sums to at most 255.
            const int keep = 255 - a;
            dst[0] = static_cast<unsigned char>((colour.r * a + 127) / 255 + (dst[0] * keep + 127) / 255);
            dst[1] = static_cast<unsigned char>((colour.g * a + 127) / 255 + (dst[1] * keep + 127) / 255);
            dst[2] = static_cast<unsigned char>((colour.b * a + 127) / 255 + (dst[2] * keep + 127) / 255);
            dst[3] = static_cast<unsigned char>(a + (dst[3] * keep + 127) / 255);
        }
    }
}

} // namespace

// The measured text grows to fill any larger constraint. When the constraint is taller, the text's
// top offset follows vertical: 1 top, 3 centred, anything else bottom. Example: 40x20 text with a
// 100x50 constraint and vertical 3 gives startY (50 - 20) / 2 = 15 and a 100x50 box; a stroke of
// 2.5 adds margin 3 on each side, giving 106x56. A constraint of 0 leaves the measured size. The
// 64-bit sums and clampToInt keep huge constraints from overflowing.
TextBox layoutTextBox(int measuredWidth, int measuredHeight, unsigned constraintWidth, unsigned constraintHeight,
                      int vertical, bool strokeEnabled, float strokeSize) {
    const std::int64_t cw = constraintWidth;
    const std::int64_t ch = constraintHeight;
    std::int64_t w = std::max(measuredWidth, 0);
    std::int64_t h = std::max(measuredHeight, 0);
    std::int64_t start = 0;
    if (ch > h) {
        start = vertical == 1 ? 0 : (vertical == 3 ? (ch - h) / 2 : ch - h);
    }
    w = std::max(w, cw);
    h = std::max(h, ch);
    std::int64_t margin = 0;
    if (strokeEnabled && strokeSize > 0.0f) {
        // The stroke size is capped before ceil so the cast stays in range.
        margin = static_cast<std::int64_t>(std::ceil(std::min(strokeSize, 1.0e6f)));
    }
    TextBox box;
    box.margin = clampToInt(margin);
    box.startY = clampToInt(start);
    box.width = clampToInt(w + 2 * margin);
    box.height = clampToInt(h + 2 * margin);
    return box;
}

// Holds the FreeType and fontconfig state for one TextBitmap. Every face pointer elsewhere is
// borrowed from the faces map.
struct TextBitmap::Impl {
    // The fonts a name resolves to: the best match first, then the rest in fontconfig's order,
    // searched for the characters the first one lacks.
    struct Family {
        FontSetPtr fonts;
        FT_Face primary = nullptr;                        // borrowed from `faces`
        std::unordered_map<char32_t, FT_Face> byCharacter; // borrowed; the face drawing a character the primary lacks
    };

    // Glyphs are kept as outlines (loaded with FT_LOAD_NO_BITMAP), so each draw pass can copy,
    // stroke and render them.
    struct Item {
        FT_Face face = nullptr; // borrowed; null for a line break
        FT_UInt glyphIndex = 0;
        FT_Pos advance = 0;     // 26.6 pixels
        FT_Pos kerning = 0;     // 26.6 pixels, against the item before it on the same line
        GlyphPtr glyph;         // null for a line break
        bool space = false;
        bool cjk = false;
    };
    // Ascender and descender take the largest values over the faces on the line, in 26.6 pixels.
    struct Line {
        std::size_t begin = 0;
        std::size_t end = 0; // exclusive; trailing spaces inside but not counted in the width
        FT_Pos width = 0;
        FT_Pos ascender = 0;
        FT_Pos descender = 0; // positive: below the baseline
        FT_Pos height = 0;    // ascender + descender + the primary font's leading
    };
    struct Layout {
        std::vector<Item> items;
        std::vector<Line> lines;
        FT_Pos width = 0;
        FT_Pos height = 0;
    };

    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces; // owned; null for a file that cannot be used
    std::map<std::string, Family> families;

    // Families are cleared in the body so their font sets are destroyed while the fontconfig
    // config still exists; left to member destruction, they would go after configDestroy. Faces
    // are freed before the library that made them.
    ~Impl() {
        families.clear();
        for (auto& [key, face] : faces) {
            if (face) {
                FT_Done_Face(face);
            }
        }
        if (library) {
            FT_Done_FreeType(library);
        }
        if (config) {
            fontconfig()->configDestroy(config);
        }
    }

    bool start() {
        if (fontconfig() == nullptr) {
            return false; // the loader said why, once
        }
        // library is reset on failure so the destructor does not free it; a failed start drops the
        // whole Impl.
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            log("TextBitmap: FreeType cannot start");
            return false;
        }
        config = fontconfig()->initLoadConfigAndFonts();
        if (!config) {
            log("TextBitmap: fontconfig cannot start");
            return false;
        }
        return true;
    }

    FT_Face openFace(FcPattern* font) {
        FcChar8* file = nullptr;
        int index = 0;
        // The file path and face index key the cache; a missing index stays 0.
        if (fontconfig()->patternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            return nullptr;
        }
        fontconfig()->patternGetInteger(font, FC_INDEX, 0, &index);
        const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
        if (auto found = faces.find(key); found != faces.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        // A file that will not open, or has no outlines, is cached as null so it is never tried
        // again.
        if (FT_New_Face(library, key.first.c_str(), index, &face) != 0) {
            face = nullptr;
        } else if (!FT_IS_SCALABLE(face)) {
            // Only outlines can be drawn at any size and stroked.
            FT_Done_Face(face);
            face = nullptr;
        }
        faces[key] = face;
        return face;
    }

    Family* family(const std::string& name) {
        // A name seen before returns its cached entry. One that found no font returns null again
        // without another log.
        if (auto found = families.find(name); found != families.end()) {
            return found->second.primary ? &found->second : nullptr;
        }
        // The entry is inserted before matching, so a failure stays recorded.
        Family& entry = families[name];
        // A PostScript name names one face exactly; anything else is a family name that fontconfig
        // matches or substitutes (an unknown or empty name gives the system's sans-serif font).
        PatternPtr exact;
        std::string familyName = name.empty() ? std::string("sans-serif") : name;
        if (!name.empty()) {
            // An exact PostScript match supplies the face and also its family name, so the
            // fallback fonts come from that family's sort.
            PatternPtr byPostScript(fontconfig()->patternCreate());
            fontconfig()->patternAddString(byPostScript.get(), FC_POSTSCRIPT_NAME,
                                           reinterpret_cast<const FcChar8*>(name.c_str()));
            ObjectSetPtr objects(fontconfig()->objectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr));
            FontSetPtr listed(fontconfig()->fontList(config, byPostScript.get(), objects.get()));
            if (listed && listed->nfont > 0) {
                exact.reset(fontconfig()->patternDuplicate(listed->fonts[0]));
                FcChar8* listedFamily = nullptr;
                if (fontconfig()->patternGetString(exact.get(), FC_FAMILY, 0, &listedFamily) == FcResultMatch) {
                    familyName = reinterpret_cast<const char*>(listedFamily);
                }
            }
        }
        PatternPtr pattern(fontconfig()->patternCreate());
        fontconfig()->patternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
        fontconfig()->patternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        fontconfig()->configSubstitute(config, pattern.get(), FcMatchPattern);
        fontconfig()->defaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        // With trim set, fontSort drops fonts that add no characters to those before them. The
        // sorted set is kept for the character fallback in faceFor.
        entry.fonts.reset(fontconfig()->fontSort(config, pattern.get(), FcTrue, nullptr, &result));
        // The exact face is preferred; otherwise the first sorted font that opens becomes the
        // primary.
        if (exact) {
            entry.primary = openFace(exact.get());
        }
        for (int i = 0; !entry.primary && entry.fonts && i < entry.fonts->nfont; ++i) {
            entry.primary = openFace(entry.fonts->fonts[i]);
        }
        if (!entry.primary) {
            log("TextBitmap: [%s] no font to draw with", name.c_str());
            return nullptr;
        }
        return &entry;
    }

    FT_Face faceFor(Family& family, char32_t c) {
        // Index 0 is FreeType's missing glyph, so a non-zero index means the primary draws the
        // character.
        if (FT_Get_Char_Index(family.primary, c) != 0) {
            return family.primary;
        }
        if (auto found = family.byCharacter.find(c); found != family.byCharacter.end()) {
            return found->second;
        }
        FT_Face chosen = family.primary; // nobody has it: the primary's missing-glyph box
        for (int i = 0; family.fonts && i < family.fonts->nfont; ++i) {
            FcCharSet* charset = nullptr;
            // A font is opened only if its fontconfig charset claims the character, and FreeType
            // then confirms it; the first that has it wins.
            if (fontconfig()->patternGetCharSet(family.fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                !fontconfig()->charSetHasChar(charset, c)) {
                continue;
            }
            FT_Face face = openFace(family.fonts->fonts[i]);
            if (face && FT_Get_Char_Index(face, c) != 0) {
                chosen = face;
                break;
            }
        }
        // The result, even the primary, is cached per character, so each missing character is
        // searched once per family.
        family.byCharacter[c] = chosen;
        return chosen;
    }

    // Turns the text into glyphs of the family at `size` pixels, then breaks it into lines no wider
    // than `maxWidth` pixels (0: no limit) and measures them. False when no font takes the size.
    bool layout(Family& family, const std::u32string& text, int size, unsigned maxWidth, Layout& out) {
        std::vector<FT_Face> sized;
        // Faces are shared across calls at different sizes, so each face used here is sized once
        // per call; sized records those already done.
        auto ensureSized = [&](FT_Face face) {
            if (std::find(sized.begin(), sized.end(), face) != sized.end()) {
                return true;
            }
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
                return false;
            }
            sized.push_back(face);
            return true;
        };
        // A fallback face that refuses the size is replaced by the primary, but the primary itself
        // must take it.
        if (!ensureSized(family.primary)) {
            log("TextBitmap: no font at %d pixels", size);
            return false;
        }
        for (char32_t c : text) {
            // A newline becomes a default Item with a null face, which breakLines treats as a
            // forced break.
            if (c == U'\n') {
                out.items.emplace_back();
                continue;
            }
            if (c == U'\t') {
                c = U' ';
            } else if (c < 0x20 || c == 0x7F) {
                continue; // other control characters draw nothing
            }
            FT_Face face = faceFor(family, c);
            if (!ensureSized(face)) {
                face = family.primary;
            }
            Item item;
            item.face = face;
            item.glyphIndex = FT_Get_Char_Index(face, c);
            FT_Glyph glyph = nullptr;
            // A glyph that fails to load is skipped entirely, so it takes no width and forms no
            // kerning pair.
            if (FT_Load_Glyph(face, item.glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
                FT_Get_Glyph(face->glyph, &glyph) != 0) {
                continue;
            }
            item.glyph.reset(glyph);
            item.advance = face->glyph->advance.x;
            item.space = c == U' ' || c == 0xA0 || c == 0x3000;
            item.cjk = isCJK(c);
            // Kerning is looked up only against the item just before, and only when both use the
            // same face. A newline item has a null face, so a glyph after it gets none.
            if (!out.items.empty() && out.items.back().face == face && FT_HAS_KERNING(face)) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, out.items.back().glyphIndex, item.glyphIndex, FT_KERNING_DEFAULT, &delta) ==
                    0) {
                    item.kerning = delta.x;
                }
            }
            out.items.push_back(std::move(item));
        }
        // maxWidth becomes 26.6: 100 pixels is 6400.
        breakLines(out, static_cast<FT_Pos>(maxWidth) * 64);

        const FT_Size_Metrics& metrics = family.primary->size->metrics;
        // gap is the primary font's line spacing beyond ascender plus descender (FreeType's
        // descender is negative), never below 0, and it is added to every line. Height 1216,
        // ascender 960 and descender -224 give gap 32 (0.5 px).
        const FT_Pos gap = std::max<FT_Pos>(0, metrics.height - (metrics.ascender - metrics.descender));
        for (Line& line : out.lines) {
            line.ascender = metrics.ascender;
            line.descender = -metrics.descender;
            // A fallback face with taller metrics raises only its own line; newline items lie
            // outside [begin, end).
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const FT_Size_Metrics& own = out.items[i].face->size->metrics;
                line.ascender = std::max(line.ascender, own.ascender);
                line.descender = std::max(line.descender, -own.descender);
            }
            line.height = line.ascender + line.descender + gap;
            out.width = std::max(out.width, line.width);
            out.height += line.height;
        }
        return true;
    }

    // Lines end at a line-break item, or where the next glyph would pass `maxWidth` (26.6; 0: no
    // limit): after the last space or around the last CJK character, else inside the word. Spaces
    // at the end of a wrapped line do not count and the next line does not start with them.
    static void breakLines(Layout& out, FT_Pos maxWidth) {
        // Example with 10 px glyphs and maxWidth 2240 (35 px) on "ab cd": a and b reach 1280, and
        // the space reaches 1920 and sets lastBreak 3. Adding c would make 2560, so the line is
        // [0, 3) with visible width 1280, and the next line starts at c. Empty text yields one
        // empty line, and text ending in a newline ends with an empty line.
        const std::vector<Item>& items = out.items;
        const std::size_t count = items.size();
        std::size_t begin = 0;
        while (begin <= count) {
            FT_Pos width = 0;
            std::size_t lastBreak = 0; // where the next line starts when this one breaks early; 0: nowhere yet
            std::size_t i = begin;
            std::size_t end = count;
            // A next past count marks the last line; it stays there unless a newline or an early
            // break is found.
            std::size_t next = count + 1;
            for (; i < count; ++i) {
                const Item& item = items[i];
                if (!item.face) {
                    end = i;
                    next = i + 1;
                    break;
                }
                // A line may start at a CJK character, so the point before it is a break point.
                if (item.cjk && i > begin) {
                    lastBreak = i;
                }
                // Kerning counts only inside a line, never for its first item.
                const FT_Pos added = item.advance + (i > begin ? item.kerning : 0);
                // Spaces never trigger the break, so they hang at a line's end. The first item of
                // a line is always taken, so a glyph wider than the limit still moves the loop
                // forward.
                if (maxWidth > 0 && !item.space && i > begin && width + added > maxWidth) {
                    // With no break point past begin, the word is cut before the glyph that
                    // overflows.
                    end = lastBreak > begin ? lastBreak : i;
                    next = end;
                    // Skipping stops at a newline item, which then becomes the end of the next
                    // line.
                    while (next < count && items[next].face && items[next].space) {
                        ++next;
                    }
                    break;
                }
                width += added;
                if (item.space || item.cjk) {
                    lastBreak = i + 1;
                }
            }
            Line line;
            line.begin = begin;
            line.end = end;
            // The stored width leaves out trailing spaces, though they stay inside the line's
            // range.
            line.width = visibleWidth(items, begin, end);
            out.lines.push_back(line);
            if (next > count) {
                break;
            }
            begin = next;
        }
    }

    static FT_Pos visibleWidth(const std::vector<Item>& items, std::size_t begin, std::size_t end) {
        // Trailing spaces are dropped before summing, and the first item's kerning is not counted,
        // matching breakLines.
        while (end > begin && items[end - 1].space) {
            --end;
        }
        FT_Pos width = 0;
        for (std::size_t i = begin; i < end; ++i) {
            width += items[i].advance + (i > begin ? items[i].kerning : 0);
        }
        return width;
    }
};

TextBitmap::TextBitmap() = default;

TextBitmap::~TextBitmap() = default;

// Font folders added before first use are registered here. If start fails nothing is kept, so the
// next call tries again.
TextBitmap::Impl* TextBitmap::impl() {
    if (!_impl) {
        auto made = std::make_unique<Impl>();
        if (!made->start()) {
            return nullptr;
        }
        for (const std::string& folder : _fontFolders) {
            fontconfig()->configAppFontAddDir(made->config, reinterpret_cast<const FcChar8*>(folder.c_str()));
        }
        _impl = std::move(made);
    }
    return _impl.get();
}

// Before first use the folder is only recorded. Afterwards it is added at once and resolved
// families are dropped, while opened faces stay cached. A folder that fontconfig refuses is not
// recorded.
bool TextBitmap::addFontFolder(const std::string& folder) {
    if (_impl) {
        if (!fontconfig()->configAppFontAddDir(_impl->config, reinterpret_cast<const FcChar8*>(folder.c_str()))) {
            log("TextBitmap: [%s] fonts cannot be added", folder.c_str());
            return false;
        }
        _impl->families.clear(); // names may resolve differently now
    }
    _fontFolders.push_back(folder);
    return true;
}

bool TextBitmap::measure(const char* text, const std::string& fontName, int fontSize, unsigned constraintWidth,
                         int& width, int& height) {
    // Null text or a size of 0 or less fails before any library loads. width and height are
    // written only on success.
    Impl* state = text && fontSize > 0 ? impl() : nullptr;
    Impl::Family* family = state ? state->family(lookupName(fontName)) : nullptr;
    Impl::Layout layout;
    if (!family || !state->layout(*family, decodeUtf8(text), fontSize, constraintWidth, layout)) {
        return false;
    }
    width = ceilPixels(layout.width);
    height = ceilPixels(layout.height);
    return true;
}

Data TextBitmap::draw(const char* text, const FontDefinition& definition, int align, int& width, int& height,
                      bool& premultiplied) {
    if (!text) {
        return Data();
    }
    if (definition._fontSize <= 0) {
        log("TextBitmap: font size %d: nothing drawn", definition._fontSize);
        return Data();
    }
    Impl* state = impl();
    Impl::Family* family = state ? state->family(lookupName(definition._fontName)) : nullptr;
    if (!family) {
        return Data();
    }
    // Dimensions below 1, or NaN, mean no wrapping and no fixed box.
    const unsigned constraintWidth = narrowDimension(definition._dimensions.width);
    const unsigned constraintHeight = narrowDimension(definition._dimensions.height);
    Impl::Layout layout;
    if (!state->layout(*family, decodeUtf8(text), definition._fontSize, constraintWidth, layout)) {
        return Data();
    }
    const FontStroke& stroke = definition._stroke;
    // The high nibble of align is the vertical choice and the low nibble the horizontal one.
    const TextBox box = layoutTextBox(ceilPixels(layout.width), ceilPixels(layout.height), constraintWidth,
                                      constraintHeight, align >> 4, stroke._enabled, stroke._size);

    // The bitmap becomes one texture: a side past the GPU's limit is cut there, never wrapped.
    int maxSide = _maxSide;
    // The configured largest side is used when positive, then the configuration's largest texture
    // size, then kUnknownMaxSide.
    if (maxSide <= 0) {
        const Configuration* configuration = Service<Configuration>::get();
        maxSide = configuration && configuration->getMaxTextureSize() > 0 ? configuration->getMaxTextureSize()
                                                                          : kUnknownMaxSide;
    }
    const int bitmapWidth = std::min(box.width, maxSide);
    const int bitmapHeight = std::min(box.height, maxSide);
    if (bitmapWidth <= 0 || bitmapHeight <= 0) {
        return Data();
    }
    // Cutting keeps the top-left part; glyphs beyond it are clipped in blendGlyph.
    if (bitmapWidth < box.width || bitmapHeight < box.height) {
        log("TextBitmap: a text of %dx%d pixels is cut to %dx%d, the largest texture", box.width, box.height,
            bitmapWidth, bitmapHeight);
    }
    const std::size_t size = static_cast<std::size_t>(bitmapWidth) * static_cast<std::size_t>(bitmapHeight) * 4;
    // calloc gives transparent black, the premultiplied background both passes blend onto.
    auto* pixels = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!pixels) {
        log("TextBitmap: no memory for a %dx%d bitmap", bitmapWidth, bitmapHeight);
        return Data();
    }

    StrokerPtr stroker;
    if (stroke._enabled && stroke._size > 0.0f) {
        FT_Stroker made = nullptr;
        if (FT_Stroker_New(state->library, &made) == 0) {
            stroker.reset(made);
            // The stroke's width is centred on the outline, as a pen of that width draws it.
            FT_Stroker_Set(made, static_cast<FT_Fixed>(std::lround(std::min(stroke._size, 1.0e6f) * 32.0f)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
    const Colour fill{definition._fillColor.r, definition._fillColor.g, definition._fillColor.b, definition._fillAlpha};
    const Colour strokeColour{stroke._color.r, stroke._color.g, stroke._color.b, stroke._alpha};
    const int horizontal = align & 0x0F;

    // The stroke goes under the fill: every outline first, then every glyph's body.
    auto drawPass = [&](FT_Stroker pen, const Colour& colour) {
        // Lines are placed from the margin plus startY, and each baseline is its line's top plus
        // its ascender.
        FT_Pos top = static_cast<FT_Pos>(box.margin + box.startY) * 64;
        for (const Impl::Line& line : layout.lines) {
            const FT_Pos baseline = top + line.ascender;
            top += line.height;
            FT_Pos x = 0;
            // room is the box width, margins included, less the line's visible width. 2 aligns
            // right, 3 centres, anything else starts at 0. A 106 px box and a 40.5 px line give
            // 6784 - 2592 = 4192, so centring starts at 2096 (32.75 px).
            const FT_Pos room = static_cast<FT_Pos>(box.width) * 64 - line.width;
            if (horizontal == 2) {
                x = room;
            } else if (horizontal == 3) {
                x = room / 2;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Impl::Item& item = layout.items[i];
                x += i > line.begin ? item.kerning : 0;
                FT_Glyph glyph = nullptr;
                // Each pass copies the stored outline, so the layout's glyphs stay intact for the
                // second pass.
                if (FT_Glyph_Copy(item.glyph.get(), &glyph) == 0) {
                    GlyphPtr owned(glyph);
                    bool ready = true;
                    if (pen) {
                        // With destroy set and on success, FreeType replaces glyph with the new
                        // one and frees the old. owned therefore lets go of the old pointer
                        // without deleting it and takes the new one.
                        ready = FT_Glyph_Stroke(&glyph, pen, 1) == 0;
                        owned.release();
                        owned.reset(glyph);
                    }
                    if (ready && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                        owned.release();
                        owned.reset(glyph);
                        const auto* bitmapGlyph = reinterpret_cast<const FT_BitmapGlyphRec_*>(glyph);
                        // Positions round 26.6 to the nearest pixel ((x + 32) >> 6) and then add
                        // the bitmap's own offsets. FreeType's top counts upward, so it is
                        // subtracted.
                        blendGlyph(pixels, bitmapWidth, bitmapHeight, bitmapGlyph->bitmap,
                                   static_cast<int>((x + 32) >> 6) + bitmapGlyph->left,
                                   static_cast<int>((baseline + 32) >> 6) - bitmapGlyph->top, colour);
                    }
                }
                // The pen advances even when a glyph fails to render, keeping later glyphs in
                // place.
                x += item.advance;
            }
        }
    };
    // The stroke is drawn first so the fill covers the inner half of the outline.
    if (stroker) {
        drawPass(stroker.get(), strokeColour);
    }
    drawPass(nullptr, fill);

    Data data;
    // The pixels are handed to data by fastSet. width and height report the bitmap after any cut.
    data.fastSet(pixels, static_cast<std::int64_t>(size));
    width = bitmapWidth;
    height = bitmapHeight;
    premultiplied = true;
    return data;
}

} // namespace gale
