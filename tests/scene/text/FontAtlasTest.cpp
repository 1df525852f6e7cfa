/*
 * Tests how text atlases are named, shared and packed, using a GL context from the TextGLTest
 * fixture. FontAtlasCache builds a key from a font's file or texture, size, glyph collection,
 * distance field and outline. It hands out one reference-counted atlas per key until every request
 * is given back. A FontAtlas stores letter definitions and packs letter images row by row into
 * fixed pages, counting page uploads. FakeFont supplies letter images of set sizes, so the layout
 * can be predicted, and letters that cannot be drawn keep an advance with no image.
 */
#include "scene/text/FontAtlas.h"

#include "renderer/Texture2D.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::FakeFont;

// generateFontName joins the file, the collection name and the size with underscores. A distance
// field puts df in front of the size.
TEST(FontAtlasCacheKeyTest, KeysNameFileCollectionFieldAndSize) {
    struct Case {
        GlyphCollection glyphs;
        bool distanceField;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {GlyphCollection::DYNAMIC, false, "fonts/a.ttf_DYNAMIC_24"},
        {GlyphCollection::NEHE, false, "fonts/a.ttf_NEHE_24"},
        {GlyphCollection::ASCII, true, "fonts/a.ttf_ASCII_df24"},
        {GlyphCollection::CUSTOM, false, "fonts/a.ttf_CUSTOM_24"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FontAtlasCache::generateFontName("fonts/a.ttf", 24, c.glyphs, c.distanceField), c.expected);
    }
}

// NEHE holds 95 letters from '!' with a space last. The ASCII set is measured in bytes, and its
// end is compared against the encoded form of U+00FE followed by a space.
TEST(FontGlyphCollectionTest, FixedSetsAndCustomText) {
    const std::string nehe = Font::glyphNEHE();
    EXPECT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe.front(), '!');
    EXPECT_EQ(nehe.back(), ' ');
    const std::string ascii = Font::glyphASCII();
    EXPECT_EQ(ascii.size(), 283u);
    EXPECT_EQ(ascii.substr(0, 2), "\"!");
    EXPECT_EQ(ascii.substr(ascii.size() - 3), "\u00FE ");

    auto* font = new FakeFont(4, 4, 8, 6);
    font->setCurrentGlyphCollection(GlyphCollection::ASCII);
    EXPECT_STREQ(font->getCurrentGlyphCollection(), Font::glyphASCII());
    // CUSTOM takes the text passed in, NEHE ignores it and returns its fixed set, and DYNAMIC has
    // no fixed set and returns null. STREQ compares contents, so the pointers need not match.
    font->setCurrentGlyphCollection(GlyphCollection::CUSTOM, "xyz");
    EXPECT_STREQ(font->getCurrentGlyphCollection(), "xyz");
    font->setCurrentGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_STREQ(font->getCurrentGlyphCollection(), Font::glyphNEHE());
    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    EXPECT_EQ(font->getCurrentGlyphCollection(), nullptr);
    font->release();
}

class FontAtlasTest : public test::TextGLTest {};

TEST_F(FontAtlasTest, TrueTypeRequestsShareOneAtlasUntilTheLastGiveBack) {
    TTFConfig config;
    config.fontFilePath = test::kDejaVuSans;
    config.fontSize = 24;
    // The key is built with DYNAMIC and the outline size. The CUSTOM request with "abc" below
    // therefore maps to this same atlas and adds a reference instead of making a second one.
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(first, nullptr);
    const std::string key = test::kDejaVuSans + "_DYNAMIC_24_outline_0";
    EXPECT_EQ(FontAtlasCache::findFontAtlas(key), first);

    // Another collection and custom text still name the same atlas.
    config.glyphs = GlyphCollection::CUSTOM;
    config.customGlyphs = "abc";
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(config);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);

    // Each release drops one reference, and the atlas leaves the cache only after the second.
    // Releasing null returns false.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(key), first);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(key), nullptr);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(FontAtlasTest, DistanceFieldDecidesTheKeySize) {
    TTFConfig config;
    config.fontFilePath = test::kDejaVuSans;
    config.fontSize = 30;
    config.distanceFieldEnabled = true;
    // Here the key gets no df and the page uses two channels (AI88). Without the outline, at
    // content scale 2, the key size reads df25 and the page is single-channel A8.
    config.outlineSize = 2; // an outline turns the distance field off
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(test::kDejaVuSans + "_DYNAMIC_30_outline_2"), outlined);
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);

    config.outlineSize = 0;
    test::DirectorTestHook::setContentScaleFactor(_director, 2.0f);
    FontAtlas* field = FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(test::kDejaVuSans + "_DYNAMIC_df25_outline_0"), field);
    EXPECT_EQ(field->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
    FontAtlasCache::releaseFontAtlas(outlined);
    FontAtlasCache::releaseFontAtlas(field);
}

TEST_F(FontAtlasTest, CharMapKeysKeepWholeNames) {
    Texture2D* texture = _director->getTextureCache()->addImage(fixture("strip.png"));
    ASSERT_NE(texture, nullptr);
    // An atlas made from a texture is keyed by "name:" and the texture's GL name, then the 8 by 8
    // cell size, then the start letter '0' as its code 48.
    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMap(texture, 8, 8, '0');
    ASSERT_NE(byTexture, nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas("name:" + std::to_string(texture->getName()) + "_8_8_48_CUSTOM_0"),
              byTexture);

    // Two names of the same file that agree in their first 249 characters are two fonts.
    std::string dots;
    // 130 repetitions of "./" make 260 characters. Both paths reach the same file through that
    // long run and differ only after it, by one extra "./".
    while (dots.size() < 260) {
        dots += "./";
    }
    const std::string longA = _fixtures + dots + "strip.png";
    const std::string longB = _fixtures + dots + "./strip.png";
    FontAtlas* a = FontAtlasCache::getFontAtlasCharMap(longA, 8, 8, '0');
    FontAtlas* b = FontAtlasCache::getFontAtlasCharMap(longB, 8, 8, '0');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Keys keep the whole path, so two spellings of one file give two atlases.
    EXPECT_NE(a, b);
    for (FontAtlas* atlas : {byTexture, a, b}) {
        FontAtlasCache::releaseFontAtlas(atlas);
    }
}

TEST_F(FontAtlasTest, PackerWrapsRowsAndOpensPages) {
    // 40 x 40 letters one pixel apart: 12 to a row of 512, rows 50 apart, ten rows to a page.
    auto* font = new FakeFont(40, 40, 50, 40);
    // A 40-pixel letter plus its one-pixel gap takes 41 pixels. 12*41 = 492 fits in 512 but 13*41
    // = 533 does not, so letter 11 sits at u = 451 and letter 12 wraps to v = 50. Ten rows end at
    // 450 + 40 = 490; an eleventh would end at 540, so letters 120 to 124 open page 1, with letter
    // 124 at 4*41 = 164.
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    const std::u16string text = test::distinctLetters(125);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));

    FontLetterDefinition def;
    struct Case {
        int index;
        float u;
        float v;
        int page;
    };
    constexpr Case kCases[] = {{0, 0, 0, 0}, {11, 451, 0, 0}, {12, 0, 50, 0}, {119, 451, 450, 0}, {120, 0, 0, 1},
                               {124, 164, 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(text[c.index], def));
        EXPECT_FLOAT_EQ(def.U, c.u);
        EXPECT_FLOAT_EQ(def.V, c.v);
        EXPECT_EQ(def.textureID, c.page);
        EXPECT_TRUE(def.valid);
    }
    // 125 letters need exactly two pages, so page 2 is never made.
    EXPECT_NE(atlas->getTexture(1), nullptr);
    EXPECT_EQ(atlas->getTexture(2), nullptr);
    // The rest of the full page once, then the band of the new one.
    EXPECT_EQ(atlas->getPageUploadCount(), 2);

    // The same text again adds nothing and uploads nothing.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    EXPECT_EQ(atlas->getPageUploadCount(), 2);
    atlas->release();
}

// Letters on both sides of U+0100 (kept in a fixed table below it, in a map from it on) are stored,
// found, replaced and packed alike.
TEST_F(FontAtlasTest, LettersEitherSideOfTheLatinTableAreKeptAlike) {
    // Letter i sits at 11*i: ten pixels plus the one-pixel gap, all in one row whatever the
    // letter's code.
    auto* font = new FakeFont(10, 10, 12, 10);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    const std::u16string text = u"\u0001\u00FF\u0100\uFFFF9";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    FontLetterDefinition def;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(text[i], def));
        EXPECT_EQ(def.letter, text[i]);
        EXPECT_FLOAT_EQ(def.U, 11.0f * static_cast<float>(i)); // in the order met, one pixel apart
    }
    const int uploads = atlas->getPageUploadCount();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    EXPECT_EQ(atlas->getPageUploadCount(), uploads);
    // These neighbour stored letters on both sides of the table boundary but were never prepared,
    // so each lookup fails.
    for (const char16_t unknown : {u'\u0000', u'\u00FE', u'\u0101'}) {
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(unknown, def));
    }

    // addLetterDefinition overwrites the existing entry on either side of U+0100 rather than
    // adding a second one, so the lookup returns U 99.
    for (const char16_t letter : {u'\u00FF', u'\u0100'}) {
        SCOPED_TRACE(static_cast<int>(letter));
        FontLetterDefinition replacement;
        replacement.letter = letter;
        replacement.U = 99.0f;
        atlas->addLetterDefinition(replacement);
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(letter, def));
        EXPECT_FLOAT_EQ(def.U, 99.0f);
    }
    atlas->release();
}

// A space has no image yet is stored as valid, with width 0 and its advance of 10. A failed lookup
// sets valid to false and leaves the other fields, here U of 7, as the caller left them. Empty
// text has nothing to prepare and succeeds.
TEST_F(FontAtlasTest, LettersWithoutImagesAndUnpreparedLetters) {
    auto* font = new FakeFont(10, 10, 12, 10);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"a a"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', def));
    EXPECT_TRUE(def.valid); // it still advances
    EXPECT_EQ(def.xAdvance, 10);
    EXPECT_EQ(def.width, 0.0f);

    def.valid = true;
    def.U = 7.0f;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'z', def));
    EXPECT_FALSE(def.valid);
    EXPECT_EQ(def.U, 7.0f);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u""));
    atlas->release();
}

TEST_F(FontAtlasTest, OversizedLettersStayInsideThePageBuffer) {
    // The recorder collects log lines while it is in scope, so later checks also see messages from
    // the fonts above them.
    test::LogRecorder log;
    // Wider than a page: kept without an image, still advancing.
    auto* wide = new FakeFont(600, 20, 30, 20);
    FontAtlas* wideAtlas = wide->createFontAtlas();
    ASSERT_TRUE(wideAtlas->prepareLetterDefinitions(u"ab"));
    FontLetterDefinition def;
    ASSERT_TRUE(wideAtlas->getLetterDefinitionForChar(u'a', def));
    EXPECT_TRUE(def.valid);
    EXPECT_EQ(def.width, 0.0f);
    EXPECT_TRUE(log.contains("larger than a page"));
    wideAtlas->release();

    // Taller than the rows left below the last row of a page: the copy stops at the page's end.
    auto* tall = new FakeFont(100, 40, 20, 20);
    // 125 letters of height 40 under lines of 20 reach the last rows of a page, and preparing must
    // still succeed.
    FontAtlas* tallAtlas = tall->createFontAtlas();
    EXPECT_TRUE(tallAtlas->prepareLetterDefinitions(test::distinctLetters(5 * 25)));
    tallAtlas->release();

    // Taller than two lines: kept without an image, still advancing.
    auto* towering = new FakeFont(100, 41, 20, 20);
    FontAtlas* toweringAtlas = towering->createFontAtlas();
    ASSERT_TRUE(toweringAtlas->prepareLetterDefinitions(u"a"));
    ASSERT_TRUE(toweringAtlas->getLetterDefinitionForChar(u'a', def));
    EXPECT_TRUE(def.valid);
    EXPECT_EQ(def.width, 0.0f);
    EXPECT_EQ(def.xAdvance, 100);
    EXPECT_TRUE(log.contains("two lines of 20 pixels"));
    toweringAtlas->release();

    // A line no page can hold makes no atlas.
    auto* huge = new FakeFont(10, 10, 600, 500);
    // A 600-pixel line cannot fit a 512-pixel page, so no atlas is made.
    EXPECT_EQ(huge->createFontAtlas(), nullptr);
}

TEST_F(FontAtlasTest, ReplacedPagesAreGivenBackAndOtherFontsAreNotPacked) {
    Texture2D* texture = _director->getTextureCache()->addImage(fixture("strip.png"));
    Texture2D* other = _director->getTextureCache()->addImage(fixture("charmap.png"));
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, 8, 8, '0');
    ASSERT_NE(atlas, nullptr);
    const unsigned int before = texture->getReferenceCount();
    // Putting another texture into slot 0 replaces the page and releases the old texture, dropping
    // its count by one. Preparing '0' on this atlas then returns false rather than packing it.
    atlas->addTexture(other, 0);
    EXPECT_EQ(texture->getReferenceCount(), before - 1);
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"0"));
    FontAtlasCache::releaseFontAtlas(atlas);
}

} // namespace
} // namespace gale
