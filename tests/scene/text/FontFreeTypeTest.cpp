/*
 * Tests FontFreeType against the FreeType library it wraps. Letter images and advances are
 * compared with metrics read from a separate FreeType face, kerning with the face's own pairs, and
 * outlines and distance fields with the space they add. Further tests cover the reference-counted
 * sharing of font file bytes between fonts, failure with a log line for bad files and oversized
 * lines, and bitmap-font glyphs without pixels. They also cover shutting the library down while
 * fonts are still alive.
 */
#include "scene/text/FontFreeType.h"

#include "core/Services.h"
#include "renderer/Texture2D.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/TextTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <fstream>

namespace gale {
namespace {

class FontFreeTypeTest : public test::TextGLTest {
protected:
    // Wraps create with the DYNAMIC collection and no custom text, so no fixed letter set is
    // prepared.
    static FontFreeType* open(const std::string& file, int size, bool distanceField = false, int outline = 0) {
        return FontFreeType::create(file, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    }
};

// FreeType's own metrics for a letter, read straight from the library.
struct Metrics {
    int bearingX;
    int bearingY;
    int width;
    int height;
    int advance;
};

// Opens its own library and face, so the expected values do not come from the code under test.
// Char size is given in 26.6 fixed point, hence size*64, and 72 dpi makes one point one pixel.
// Shifting right by 6 turns each 26.6 metric into whole pixels. The face and the library are freed
// before returning.
Metrics freeTypeMetrics(const std::string& file, int size, char16_t letter) {
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    FT_Set_Char_Size(face, size * 64, size * 64, 72, 72);
    FT_Load_Char(face, letter, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    const Metrics result{static_cast<int>(m.horiBearingX >> 6), static_cast<int>(m.horiBearingY >> 6),
                         static_cast<int>(m.width >> 6), static_cast<int>(m.height >> 6),
                         static_cast<int>(m.horiAdvance >> 6)};
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

TEST_F(FontFreeTypeTest, InkBoxesMatchFreeTypeMetrics) {
    FontFreeType* font = open(test::kDejaVuSans, 32);
    ASSERT_NE(font, nullptr);
    for (const char16_t letter : std::u16string(u"AgjQ|W.")) {
        SCOPED_TRACE(static_cast<int>(letter));
        long width = 0;
        long height = 0;
        Rect rect;
        int advance = 0;
        const unsigned char* image = font->getGlyphBitmap(letter, width, height, rect, advance);
        ASSERT_NE(image, nullptr);
        const Metrics expected = freeTypeMetrics(test::kDejaVuSans, 32, letter);
        EXPECT_EQ(advance, expected.advance);
        EXPECT_EQ(rect.origin.x, expected.bearingX);
        // Image rows run downward, so the top of the box is the negated bearing above the
        // baseline.
        EXPECT_EQ(rect.origin.y, -expected.bearingY);
        // The inked pixels of the image span the box FreeType reports, within a pixel.
        long left = width, right = -1, top = height, bottom = -1;
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                if (image[y * width + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_NEAR(static_cast<float>(right - left + 1), static_cast<float>(expected.width), 1.0f);
        EXPECT_NEAR(static_cast<float>(bottom - top + 1), static_cast<float>(expected.height), 1.0f);
    }
    font->release();
}

TEST_F(FontFreeTypeTest, KerningComesFromTheFace) {
    FontFreeType* sans = open(test::kDejaVuSans, 32);
    FontFreeType* mono = open(test::kDejaVuSansMono, 32);
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(mono, nullptr);
    int letters = 0;
    std::unique_ptr<int[]> kerning = sans->getHorizontalKerningForTextUTF16(u"AVA", letters);
    ASSERT_EQ(letters, 3);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_LT(kerning[1], 0); // V tucks under A
    EXPECT_EQ(kerning[1], sans->getHorizontalKerningForChars(u'A', u'V'));
    // The face has no glyph for 0xFFFF, so the pair has no kerning.
    EXPECT_EQ(sans->getHorizontalKerningForChars(u'A', 0xFFFF), 0); // no glyph

    // The monospaced face gives no kerning for this pair. A single letter gets just its 0, and
    // empty text returns null with a count of 0.
    kerning = mono->getHorizontalKerningForTextUTF16(u"AV", letters);
    EXPECT_EQ(kerning[1], 0);
    kerning = sans->getHorizontalKerningForTextUTF16(u"A", letters);
    ASSERT_EQ(letters, 1);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(sans->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    EXPECT_EQ(letters, 0);
    sans->release();
    mono->release();
}

TEST_F(FontFreeTypeTest, OutlineWidensLettersAndDistanceFieldsPadThem) {
    FontFreeType* plain = open(test::kDejaVuSans, 32);
    FontFreeType* outlined = open(test::kDejaVuSans, 32, false, 2);
    ASSERT_NE(outlined, nullptr);
    long w = 0, h = 0, ow = 0, oh = 0;
    Rect rect, outlineRect;
    int advance = 0, outlineAdvance = 0;
    ASSERT_NE(plain->getGlyphBitmap(u'H', w, h, rect, advance), nullptr);
    const unsigned char* blended = outlined->getGlyphBitmap(u'H', ow, oh, outlineRect, outlineAdvance);
    ASSERT_NE(blended, nullptr);
    // An outline of 2 adds 2 pixels on each side, so the advance grows by 4.
    EXPECT_EQ(outlineAdvance, advance + 4);
    EXPECT_GE(ow, w + 3); // the stroke adds about 2 pixels a side
    EXPECT_EQ(outlineRect.size.width, ow);
    // The fill sits in the second byte, centred in the outline's box: the middle pixel of the H's bar.
    EXPECT_GT(blended[((oh / 2) * ow + ow / 2) * 2 + 1], 0);

    FontAtlas* atlas = outlined->createFontAtlas();
    // The atlas line height grows by the same 4 as the advance.
    EXPECT_EQ(atlas->getCommonLineHeight(), static_cast<float>(outlined->getFontMaxHeight() + 4));
    atlas->release();
    plain->release();

    // Distance-field letters occupy their image plus 3 pixels a side.
    FontFreeType* field = open(test::kDejaVuSans, 50, true);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->getGlyphBitmap(u'H', w, h, rect, advance), nullptr);
    FontAtlas* fieldAtlas = field->createFontAtlas();
    ASSERT_TRUE(fieldAtlas->prepareLetterDefinitions(u"H"));
    FontLetterDefinition def;
    ASSERT_TRUE(fieldAtlas->getLetterDefinitionForChar(u'H', def));
    // A distance-field letter's definition is 6 larger than its image in each direction.
    EXPECT_EQ(def.width, rect.size.width + 6);
    EXPECT_EQ(def.height, rect.size.height + 6);
    fieldAtlas->release();
}

// A 10 by 12 image with a filled block from (2, 2) to (7, 9) becomes a 16 by 18 field. Image pixel
// (5, 6) lands at (8, 6), above 128 inside the block. The first and last field pixels are below
// 128 and below that inside value.
TEST(DistanceMapTest, FieldIsSixLargerAndSignedAroundTheEdge) {
    std::vector<unsigned char> image(10 * 12, 0);
    for (int y = 2; y < 10; ++y) {
        for (int x = 2; x < 8; ++x) {
            image[y * 10 + x] = 255;
        }
    }
    const std::vector<unsigned char> field = FontFreeType::makeDistanceMap(image.data(), 10, 12);
    ASSERT_EQ(field.size(), 16u * 18u);
    // Shifted 3 columns right, not down: image pixel (5, 6) is field pixel (8, 6).
    EXPECT_GT(field[6 * 16 + 8], 128);
    EXPECT_LT(field[0], 128);
    EXPECT_LT(field[17 * 16 + 15], field[6 * 16 + 8]);
}

TEST_F(FontFreeTypeTest, FontBytesAreReadOnceAndShared) {
    FontFreeType* a = open(test::kDejaVuSansMono, 20);
    FontFreeType* b = open(test::kDejaVuSansMono, 30);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two sizes of one file share a single copy of its bytes. Each release drops one user, and the
    // last release leaves none.
    EXPECT_EQ(FontFreeType::getFontDataUsers(test::kDejaVuSansMono), 2u);
    a->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(test::kDejaVuSansMono), 1u);
    b->release();
    EXPECT_EQ(FontFreeType::getFontDataUsers(test::kDejaVuSansMono), 0u);
}

TEST_F(FontFreeTypeTest, BadFontFilesFailWithALogLine) {
    // Three bad inputs: a missing file, the first 2000 bytes of a real font, and plain text. Each
    // must fail, log a line and leave no user of its bytes.
    test::TempDir dir;
    std::ifstream source(test::kDejaVuSans, std::ios::binary);
    std::string head(2000, '\0');
    source.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(dir.file("truncated.ttf"), std::ios::binary) << head;
    std::ofstream(dir.file("text.ttf"), std::ios::binary) << "not a font at all";

    for (const std::string& file : {dir.file("missing.ttf"), dir.file("truncated.ttf"), dir.file("text.ttf")}) {
        SCOPED_TRACE(file);
        test::LogRecorder log;
        TTFConfig config;
        config.fontFilePath = file;
        EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), nullptr);
        EXPECT_GE(log.count(), 1u);
        EXPECT_EQ(FontFreeType::getFontDataUsers(file), 0u);
    }
}

TEST_F(FontFreeTypeTest, LinesTallerThanAPageMakeNoAtlas) {
    // At content scale 2 a size of 400 makes a line taller than a page, so no atlas is made. A
    // size of 200 still fits, and its wide and descending letters must pack within the page
    // buffer.
    test::DirectorTestHook::setContentScaleFactor(_director, 2.0f);
    test::LogRecorder log;
    TTFConfig config;
    config.fontFilePath = test::kDejaVuSans;
    config.fontSize = 400;
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(config), nullptr);
    EXPECT_TRUE(log.contains("more than a page holds"));

    // The largest size that fits still packs its letters inside the page buffer.
    config.fontSize = 200;
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"WMQ@gjy"));
    FontAtlasCache::releaseFontAtlas(atlas);
}

// FreeType opens bitmap fonts too, whatever the file's name. A glyph with a box and no pixel data is a
// letter without an image; a distance-field glyph far taller than its line is kept without one.
TEST_F(FontFreeTypeTest, EmptyAndHugeBitmapGlyphsBecomeLettersWithoutImages) {
    struct Case {
        const char* file;
        unsigned char ink; // the first pixel of the whole "B"
    };
    // In both the one-bit and the grey file, A has a box without pixels: null image, zero area,
    // advance 9. B is an 8 by 8 image whose first byte is the ink value the case names.
    for (const Case& c : {Case{"empty_glyph.bdf", 255}, Case{"empty_glyph_gray.bdf", 200}}) {
        SCOPED_TRACE(c.file);
        FontFreeType* font = open(fixture(c.file), 16);
        ASSERT_NE(font, nullptr);
        long w = 1, h = 1;
        Rect rect;
        int advance = 0;
        EXPECT_EQ(font->getGlyphBitmap(u'A', w, h, rect, advance), nullptr);
        EXPECT_EQ(w * h, 0);
        EXPECT_EQ(rect.size.width * rect.size.height, 0.0f);
        EXPECT_EQ(advance, 9);
        const unsigned char* b = font->getGlyphBitmap(u'B', w, h, rect, advance);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
        EXPECT_EQ(b[0], c.ink);

        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB"));
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', def));
        EXPECT_EQ(def.width, 0.0f);
        EXPECT_EQ(def.xAdvance, 9);
        atlas->release();
    }

    test::LogRecorder log;
    // With a distance field at size 50, W in this file is taller than two lines of 50, so it keeps
    // its advance of 201 and gets no image. i is packed with its 4-pixel width plus the 6 a
    // distance field adds.
    FontFreeType* huge = open(fixture("huge_glyph.bdf"), 50, true);
    ASSERT_NE(huge, nullptr);
    FontAtlas* atlas = huge->createFontAtlas();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"Wi"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'W', def));
    EXPECT_EQ(def.width, 0.0f);
    EXPECT_EQ(def.xAdvance, 201);
    EXPECT_TRUE(log.contains("two lines of 50 pixels"));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'i', def));
    EXPECT_EQ(def.width, 4.0f + 6.0f);
    atlas->release();
}

// After shutdownFreeType the service is no longer live, yet the open face still makes images. The
// library is freed with the last font, and makeInstance starts a new one for later fonts.
TEST_F(FontFreeTypeTest, ShutdownWaitsForFontsStillAlive) {
    FontFreeType* font = open(test::kDejaVuSans, 20);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(Services::isLive("FreeType"));
    FontFreeType::shutdownFreeType(); // as the director's purge does while a label still holds a font
    EXPECT_FALSE(Services::isLive("FreeType"));
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(font->getGlyphBitmap(u'A', w, h, rect, advance), nullptr); // its face is still there
    font->release(); // the library goes with the last font

    FreeTypeLibrary::makeInstance(); // the next start-up makes a library of its own
    FontFreeType* again = open(test::kDejaVuSans, 20);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Services::isLive("FreeType"));
    again->release();
}

TEST_F(FontFreeTypeTest, CollectionsArePreparedWhenTheAtlasIsMade) {
    // A NEHE font has that set prepared when its atlas is created. '~' and the space are found
    // without calling prepareLetterDefinitions, while U+00E9, outside the set, is not.
    FontFreeType* font = FontFreeType::create(test::kDejaVuSans, 16, GlyphCollection::NEHE, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    FontLetterDefinition def;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'~', def));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u' ', def));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'\u00E9', def));
    atlas->release();
}

} // namespace
} // namespace gale
