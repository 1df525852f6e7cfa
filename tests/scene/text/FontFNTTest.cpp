/*
 * Tests the reading of BMFont descriptions and the atlases built from them. BMFontConfiguration
 * parses the text, CRLF and binary forms into common height, padding, page name, letter
 * definitions, kerning pairs and the character set. FontAtlasCache turns a description into an
 * atlas using an offset and the director's content scale. A configuration cache, registered as a
 * service, keeps each parsed file until it is purged. TearDown purges it after every test, so no
 * test sees another's parsed files.
 */
#include "scene/text/FontFNT.h"

#include "core/FileUtils.h"
#include "core/Services.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class FontFNTTest : public test::TextGLTest {
protected:
    void TearDown() override {
        FontFNT::purgeCachedData();
        test::TextGLTest::TearDown();
    }
};

TEST_F(FontFNTTest, TextCrlfAndBlockFormsReadTheSame) {
    BMFontConfiguration* text = BMFontConfiguration::create(fixture("bmfont.fnt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getCommonHeight(), 16);
    EXPECT_EQ(text->getPadding(), (BMFontPadding{4, 1, 2, 3}));
    EXPECT_EQ(text->getAtlasName(), fixture("bmfont.png"));
    const BMFontDef* a = text->findFontDef(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, (BMFontDef{65, Rect(2, 4, 10, 12), -1, 3, 11}));
    EXPECT_EQ(text->getKerningDictionary().size(), 3u);
    EXPECT_EQ(text->getCharacterSet(), (std::set<unsigned int>{32, 65, 66, 86}));

    // The CRLF and binary files hold the same font, so every parsed field must equal the text
    // form's.
    for (const char* name : {"bmfont_crlf.fnt", "bmfont_bin.fnt"}) {
        SCOPED_TRACE(name);
        BMFontConfiguration* other = BMFontConfiguration::create(fixture(name));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getCommonHeight(), text->getCommonHeight());
        EXPECT_EQ(other->getPadding(), text->getPadding());
        EXPECT_EQ(other->getAtlasName(), text->getAtlasName());
        EXPECT_EQ(other->getFontDefs(), text->getFontDefs());
        EXPECT_EQ(other->getKerningDictionary(), text->getKerningDictionary());
        EXPECT_EQ(other->getCharacterSet(), text->getCharacterSet());
    }
}

TEST_F(FontFNTTest, AtlasLettersKerningAndSharing) {
    // At content scale 2, pixels become points. V's image at (14, 4) and the offset (8, 6) both
    // halve, giving U = 7 + 4 = 11 and V = 2 + 3 = 5.
    test::DirectorTestHook::setContentScaleFactor(_director, 2.0f);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(fixture("bmfont.fnt"), Vec2(8, 6));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::findFontAtlas(fixture("bmfont.fnt") + "_CUSTOM_0"), atlas);
    EXPECT_EQ(atlas->getCommonLineHeight(), 16.0f);
    FontLetterDefinition v;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'V', v));
    EXPECT_FLOAT_EQ(v.U, 14 / 2.0f + 4); // pixels / scale + offset in points
    EXPECT_FLOAT_EQ(v.V, 4 / 2.0f + 3);
    EXPECT_FLOAT_EQ(v.width, 5.0f);
    EXPECT_EQ(v.xAdvance, 10);
    EXPECT_NE(atlas->getTexture(0), nullptr);

    int letters = 0;
    // One entry per letter: 0 for the first, then the pair's amount from the kerning table, -2 for
    // this pair.
    auto kerning = atlas->getFont()->getHorizontalKerningForTextUTF16(u"AV", letters);
    ASSERT_EQ(letters, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -2);

    // Another offset shares the atlas; the configuration is read once.
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fixture("bmfont.fnt"), Vec2(0, 0)), atlas);
    EXPECT_EQ(FNTConfigLoadFile(fixture("bmfont.fnt")),
              static_cast<FontFNT*>(atlas->getFont())->getConfiguration());
    // Two requests took two references, so two releases are needed.
    FontAtlasCache::releaseFontAtlas(atlas);
    FontAtlasCache::releaseFontAtlas(atlas);

    // The description cache is on the service list, which the director's purge empties.
    EXPECT_TRUE(Services::isLive("FNTConfigurationCache"));
    FontFNT::purgeCachedData();
    EXPECT_FALSE(Services::isLive("FNTConfigurationCache"));
}

TEST_F(FontFNTTest, MalformedDescriptionsFailOrStayInsideTheirData) {
    struct Case {
        const char* name;
        bool makesAtlas;
    };
    constexpr Case kCases[] = {
        {"malformed_past_end.fnt", false},   {"malformed_short_info.fnt", true},
        {"malformed_short_common.fnt", false}, {"malformed_page_no_nul.fnt", false},
        {"malformed_truncated.fnt", false},  {"malformed_header_only.fnt", false},
        {"no_linefeed.fnt", false},          {"missing.fnt", false},
    };
    // Only the short info block still yields an atlas. Every other case must fail and log at least
    // one line, and any atlas made is given back.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::LogRecorder log;
        FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(fixture(c.name));
        EXPECT_EQ(atlas != nullptr, c.makesAtlas);
        if (atlas) {
            FontAtlasCache::releaseFontAtlas(atlas);
        } else {
            EXPECT_GE(log.count(), 1u);
        }
    }
    // A page name without its zero byte is bounded by its block.
    BMFontConfiguration* noNul = BMFontConfiguration::create(fixture("malformed_page_no_nul.fnt"));
    // The configuration itself still parses, with its page name cut at the block's end, even
    // though no atlas is made from this file.
    ASSERT_NE(noNul, nullptr);
    EXPECT_EQ(noNul->getAtlasName(), fixture("bmfont.png"));
}

TEST_F(FontFNTTest, LongLinesWideNumbersAndWideIds) {
    // A 296-character page name is read whole, and an advance too large for 16 bits is clamped to
    // 32767.
    BMFontConfiguration* longLines = BMFontConfiguration::create(fixture("long_line.fnt"));
    ASSERT_NE(longLines, nullptr);
    EXPECT_EQ(longLines->getAtlasName(), fixture(std::string(296, 'p') + ".png"));
    const BMFontDef* c = longLines->findFontDef(67);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->xAdvance, 32767); // clamped to 16 bits

    BMFontConfiguration* wide = BMFontConfiguration::create(fixture("wide_id.fnt"));
    ASSERT_NE(wide, nullptr);
    // An id past 0xFFFF gets no definition and leaves the one for 0x41 intact; four definitions
    // remain.
    EXPECT_EQ(wide->findFontDef(0x10041), nullptr);
    EXPECT_EQ(wide->findFontDef(0x41)->xAdvance, 11); // the BMP letter keeps its own definition
    EXPECT_EQ(wide->getFontDefs().size(), 4u);
}

// The second line for id 65 replaces the first entirely: width 3 is not carried over, and missing
// keys come out 0. The later kerning amount for the same pair wins. The final char line, which has
// no line feed, is not read. Data that begins with a zero byte is refused.
TEST(BMFontParseTest, LaterDefinitionsWinAndMissingKeysKeepFields) {
    const std::string text = "common lineHeight=20\nchar id=65 x=1 width=3\nchar id=65 x=9 xadvance=4\n"
                             "kerning first=65 second=66 amount=3\nkerning first=65 second=66 amount=-5\n"
                             "char id=66 y=2";
    auto* configuration = new BMFontConfiguration();
    ASSERT_TRUE(configuration->parseConfigData(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                               "x.fnt"));
    ASSERT_EQ(configuration->getFontDefs().size(), 1u); // the last line has no line feed
    EXPECT_EQ(configuration->getFontDefs()[0], (BMFontDef{65, Rect(9, 0, 0, 0), 0, 0, 4}));
    EXPECT_EQ(configuration->getKerningDictionary().at(BMFontConfiguration::kerningKey(65, 66)), -5);
    EXPECT_FALSE(configuration->parseConfigData(reinterpret_cast<const unsigned char*>("\0abc"), 4, "x.fnt"));
    configuration->release();
}

} // namespace
} // namespace gale
