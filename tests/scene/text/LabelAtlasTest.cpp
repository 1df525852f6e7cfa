/*
 * Tests LabelAtlas, character-map fonts and the director's statistics display, each drawing into a
 * small GL surface from TextGLTest. LabelAtlasTest builds labels on the built-in statistics strip
 * (statsStrip) or on fixture strips. It checks them in two ways: cells() turns each quad's texture
 * coordinates back into a cell index, and pixel() reads what was drawn. StatsDisplayTest sets the
 * display-stats configuration key in beforeDirector, before the director reads its configuration,
 * so the director builds its three statistics labels. The tests then check their text, placement
 * and drawing, and do so again after the director is purged and a new one is started.
 */
#include "scene/text/AtlasNode.h"

#include "core/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/FontCharMap.h"
#include "scene/text/internal/StatsDigits.h"
#include "support/ConfigurationTestHook.h"
#include "scene/text/TextTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace gale {
namespace {

class LabelAtlasTest : public test::TextGLTest {
protected:
    LabelAtlasTest() : test::TextGLTest(64, 64) {}

    // Decodes the embedded image bytes into an Image and registers the result in the director's
    // texture cache under the key "stats strip". It then drops the local Image reference, so the
    // cache holds the texture that is returned. A decode failure is recorded by EXPECT_TRUE but
    // the call still goes on.
    Texture2D* statsStrip() {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithImageData(detail::getFPSImageData(), detail::getFPSImageDataLength()));
        Texture2D* texture = _director->getTextureCache()->addImage(image, "stats strip");
        image->release();
        return texture;
    }
    /// The cell each of the label's quads shows, from its texture coordinates.
    static std::vector<int> cells(LabelAtlas* label, float cellWidth, float textureWidth, int perRow, float cellHeight,
                                  float textureHeight) {
        std::vector<int> result;
        const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
        for (std::size_t i = 0; i < label->getString().size(); ++i) {
            // Scales u back to pixels, divides by the cell width and rounds to the nearest whole
            // cell by adding 0.5 before truncating. With u = 96/999 and cells 12 wide: 96/12 =
            // 8.0, so column 8. Only the top-left corner of the first getString().size() quads is
            // read.
            const int column = static_cast<int>(quads[i].tl.texCoords.u * textureWidth / cellWidth + 0.5f);
            const int row = static_cast<int>(quads[i].tl.texCoords.v * textureHeight / cellHeight + 0.5f);
            result.push_back(row * perRow + column);
        }
        return result;
    }
};

TEST_F(LabelAtlasTest, StatisticsStripMapsCharactersToCells) {
    // A PNG starts with one byte followed by "PNG", and ends with the IEND chunk type followed by
    // its 4-byte CRC. Finding IEND 8 bytes from the end shows the reported length stops exactly at
    // the image's end.
    const std::string png(reinterpret_cast<const char*>(detail::getFPSImageData()), detail::getFPSImageDataLength());
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND"); // the length is the PNG's own

    LabelAtlas* label = LabelAtlas::create();
    label->setIgnoreContentScaleFactor(true);
    // Cells are counted from the start character '.', and tile sizes are in pixels because content
    // scaling is ignored. '6' is 54 - 46 = 8, '0' is 48 - 46 = 2 and '.' is 0, which gives the
    // expected {8, 2, 0, 2}.
    ASSERT_TRUE(label->initWithString("60.0", statsStrip(), 12, 32, '.'));
    // The strip is 999 by 54 pixels, as the values passed to cells() show. 999 / 12 = 83.25
    // truncates to 83 cells per row, and 54 / 32 gives 1 row. Four 12-pixel cells make the 48 by
    // 32 content size.
    EXPECT_EQ(label->getItemsPerRow(), 83);
    EXPECT_EQ(label->getItemsPerColumn(), 1);
    EXPECT_EQ(cells(label, 12, 999, 83, 32, 54), (std::vector<int>{8, 2, 0, 2}));
    EXPECT_EQ(label->getContentSize(), Size(48, 32));

    // A byte below the first character wraps around.
    LabelAtlas* digits = LabelAtlas::create();
    // ' ' (32) minus the start '0' (48) is -16, which as an unsigned byte is 240. That puts the
    // quad in column 240 % 83 = 74 of row 240 / 83 = 2.
    ASSERT_TRUE(digits->initWithString(" ", statsStrip(), 12, 32, '0'));
    const V3F_C4B_T2F_Quad& quad = digits->getTextureAtlas()->getQuads()[0];
    EXPECT_NEAR(quad.tl.texCoords.u * 999 / 12, 240 % 83, 1e-3);
    EXPECT_NEAR(quad.tl.texCoords.v * 54 / 32, 240 / 83, 1e-3);
    // This reads the first label, not the wrapped one; -1 is the tag of a label that was never
    // given one.
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '60.0'>");
}

TEST_F(LabelAtlasTest, LongerStringsGrowTheAtlasAndShorterOnesDrawLess) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", statsStrip(), 12, 32, '.'));
    // Nine characters exceed the two quads made at init, so the atlas has to grow to hold them.
    label->setString("123456789");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 9);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 9);
    EXPECT_EQ(label->getQuadsToDraw(), 9);
    // A shorter string shrinks only the quads drawn, and the content width becomes one 12-pixel
    // cell.
    label->setString("7");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_EQ(label->getContentSize(), Size(12, 32));
}

TEST_F(LabelAtlasTest, OpacityModifiesTheStoredColour) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("0", statsStrip(), 12, 32, '.'));
    label->setOpacityModifyRGB(true);
    // When opacity modifies RGB, the stored colour is kept as set while the displayed colour is
    // scaled by 128/255. For example 200 * 128 / 255 = 100.4, which becomes 100; likewise 100
    // becomes 50 and 50 becomes 25.
    label->setOpacity(128);
    label->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(label->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(label->getDisplayedColor(), Color3B(100, 50, 25));
}

TEST_F(LabelAtlasTest, TileSizesOfZeroFail) {
    Texture2D* strip = statsStrip();
    // A zero or negative tile width or height each fails init. A fresh LogRecorder per case
    // ensures the "AtlasNode" message comes from that case alone.
    for (const auto& [w, h] : {std::pair{0, 32}, std::pair{12, 0}, std::pair{-1, 8}}) {
        test::LogRecorder log;
        LabelAtlas* label = LabelAtlas::create();
        EXPECT_FALSE(label->initWithString("1", strip, w, h, '.'));
        EXPECT_TRUE(log.contains("AtlasNode"));
    }
    EXPECT_FALSE(LabelAtlas::create()->initWithString("1", nullptr, 12, 32, '.'));
}

TEST_F(LabelAtlasTest, CharMapFontsCutTheirGrid) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(fixture("charmap.plist"));
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.U, 16.0f); // row 2, column 1
    EXPECT_EQ(a.V, 32.0f);
    EXPECT_EQ(a.xAdvance, 16);
    EXPECT_EQ(atlas->getCommonLineHeight(), 16.0f);
    int letters = 0;
    // Character-map fonts add no kerning, so the second letter's offset is zero.
    auto kerning = atlas->getFont()->getHorizontalKerningForTextUTF16(u"AB", letters);
    EXPECT_EQ(letters, 2);
    EXPECT_EQ(kerning[1], 0);
    FontAtlasCache::releaseFontAtlas(atlas);

    // Characters past 16 bits are refused (the whole grid, here), not wrapped round onto others.
    test::LogRecorder log;
    FontAtlas* past = FontAtlasCache::getFontAtlasCharMap(fixture("charmap_past_16_bits.plist"));
    ASSERT_NE(past, nullptr);
    EXPECT_FALSE(past->getLetterDefinitionForChar(u'A', a));
    EXPECT_TRUE(log.contains("characters 2147483600 to 2147483855 reach outside 16 bits"));
    FontAtlasCache::releaseFontAtlas(past);
    // Cells are 16 by 16 and begin at 0xFFFD, so cells 0 to 2 are 0xFFFD, 0xFFFE and 0xFFFF. The
    // third cell's U is 2 * 16 = 32. Later cells would pass 16 bits, so they are dropped rather
    // than mapped onto 0.
    FontAtlas* straddling = FontAtlasCache::getFontAtlasCharMap(fixture("charmap.png"), 16, 16, 0xFFFF - 2);
    ASSERT_NE(straddling, nullptr);
    ASSERT_TRUE(straddling->getLetterDefinitionForChar(u'\uFFFF', a));
    EXPECT_EQ(a.U, 32.0f); // the third cell
    EXPECT_FALSE(straddling->getLetterDefinitionForChar(u'\0', a));
    FontAtlasCache::releaseFontAtlas(straddling);
    // Cells far larger than the image: no letters, and no overflow on the way.
    FontAtlas* huge = FontAtlasCache::getFontAtlasCharMap(fixture("charmap_huge_cells.plist"));
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(huge->getLetterDefinitionForChar(u' ', a));
    FontAtlasCache::releaseFontAtlas(huge);

    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(fixture("charmap_zero.plist")), nullptr);
    // A list that is not there fails at once: no image is looked for at the filesystem's root.
    EXPECT_EQ(FontCharMap::create("no_such_map.plist"), nullptr);
    EXPECT_TRUE(log.contains("no character map no_such_map.plist"));
    // The log must hold no "no file for" message whose path starts at "/".
    EXPECT_FALSE(log.contains("no file for \"/"));
    // A missing image with an explicit cell size fails as well.
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(fixture("no_such.png"), 8, 8, 32), nullptr);
}

TEST_F(LabelAtlasTest, DrawsEachCellsColourInItsPlace) {
    glClearColor(0, 0, 0, 1);
    Texture2D* strip = _director->getTextureCache()->addImage(fixture("strip.png"));
    ASSERT_NE(strip, nullptr);
    // Nearest-pixel sampling keeps each cell's colour uniform up to its edges, so the centre
    // samples are exact.
    strip->setAliasTexParameters();
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("3120", strip, 8, 8, '0'));
    label->setPosition(8, 16);
    Scene* scene = Scene::create();
    scene->addChild(label);
    _director->runWithScene(scene);
    _driver.step();

    const test::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const test::Rgba expected[] = {white, green, blue, red};
    // The label is 8 pixels tall with its bottom at y = 16 from the bottom. Its middle row,
    // counted from the top, is therefore height - 16 - 4, and each letter's centre column is 8 + i
    // * 8 + 4.
    const int row = height() - 16 - 4; // the middle of the label, counted from the top
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixel(8 + i * 8 + 4, row), expected[i]);
    }
    EXPECT_EQ(pixel(8 + 4 * 8 + 4, row), (test::Rgba{0, 0, 0, 255})); // past the text
    // All four cells share one texture atlas, so the renderer draws them in a single batch.
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 1);
}

class StatsDisplayTest : public test::TextGLTest {
protected:
    StatsDisplayTest() : test::TextGLTest(200, 120) {}
    // The key must be in the configuration before the director starts; a director that already
    // exists is not shown to pick up a later change.
    void beforeDirector() override { test::ConfigurationTestHook::setValue("gale.display_fps", Value(true)); }
};

TEST_F(StatsDisplayTest, ConfigurationKeyShowsThreeLinesInTheLowerLeftCorner) {
    ASSERT_TRUE(_director->isDisplayStats());
    ASSERT_NE(_director->getFPSLabel(), nullptr);
    EXPECT_EQ(_director->getFPSLabel()->getString(), "00.0");
    // The three statistics lines are stacked 22 units apart from the bottom-left corner.
    EXPECT_EQ(_director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(_director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 44));

    glClearColor(0, 0, 0, 1);
    // A 2D projection lets node positions match surface pixels, so the pixel bands below line up
    // with the label positions.
    _director->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    LabelAtlas* content = LabelAtlas::create();
    ASSERT_TRUE(content->initWithString("0", _director->getTextureCache()->addImage(fixture("strip.png")), 8, 8, '0'));
    content->setPosition(190, 110);
    scene->addChild(content);
    _director->runWithScene(scene);
    _driver.step();
    EXPECT_EQ(_director->getFPSLabel()->getString(), "00.0"); // until 0.1 s has gone by
    _driver.step(10);
    EXPECT_NE(_director->getFPSLabel()->getString().find(" / "), std::string::npos);
    // The count covers the one content batch; the statistics labels' own draws are not part of it.
    EXPECT_EQ(_director->getDrawnBatchesLabel()->getString(), "GL calls:     1");

    // Each line has lit pixels in its own band near the left edge, and the top right stays dark.
    auto litInBand = [&](int bottomY) {
        // bottomY is measured up from the bottom, so rows from height - bottomY - 32 up to, but
        // not including, height - bottomY form the 32-pixel band just above it. Only the first 60
        // columns are searched for a red value over 128.
        for (int y = height() - bottomY - 32; y < height() - bottomY; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (pixel(x, y).r > 128) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(litInBand(0));
    EXPECT_TRUE(litInBand(22));
    EXPECT_TRUE(litInBand(44));
    // These rows, counted from the top, lie below the content label at y = 110 and above the top
    // statistics band at 44 to 76. Black there shows the statistics stay near the left edge.
    for (int y = 20; y < height() - 80; ++y) {
        for (int x = 100; x < width(); ++x) {
            ASSERT_EQ(pixel(x, y), (test::Rgba{0, 0, 0, 255})) << x << "," << y;
        }
    }

    _director->setDisplayStats(false);
    _driver.step();
    EXPECT_FALSE(litInBand(0));
}

TEST_F(StatsDisplayTest, ADirectorMadeAfterAPurgeShowsItsOwnCounts) {
    // One label atlas on stage: one draw call besides the statistics' own.
    auto runOneLabel = [&](Director* director) {
        director->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        LabelAtlas* content = LabelAtlas::create();
        ASSERT_TRUE(content->initWithString("0", director->getTextureCache()->addImage(fixture("strip.png")), 8, 8, '0'));
        scene->addChild(content);
        director->runWithScene(scene);
    };
    // std::stof reads the leading number and stops at the " / " that follows it.
    auto frameRate = [&](Director* director) { return std::stof(director->getFPSLabel()->getString()); };

    runOneLabel(_director);
    _driver.stepBy(0.0f);
    for (int i = 0; i < 40; ++i) {
        // Forty fixed steps of 0.1 s are four seconds at ten frames a second, which is enough for
        // the reported rate to settle near 10.
        _driver.stepBy(0.1f); // ten frames a second
    }
    ASSERT_EQ(_director->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    ASSERT_NEAR(frameRate(_director), 10.0f, 1.0f);

    test::purgeDirector();
    beforeDirector(); // the purge took the configuration with the key
    Director* next = test::startDirectorWithGLView(Size(static_cast<float>(width()), static_cast<float>(height())));
    ASSERT_NE(next, nullptr);
    // Later fixture calls that use _director now reach the new director.
    _director = next;
    ASSERT_NE(next->getFPSLabel(), nullptr);
    runOneLabel(next);
    _driver.stepBy(0.0f);
    EXPECT_EQ(next->getFPSLabel()->getString(), "00.0"); // its own labels, from their starting texts
    // Eight steps of 1/60 s add up to about 0.133 s, past the 0.1 s the label waits before it
    // updates. A rate above 40 therefore comes from this director's own 60-frames-a-second
    // history.
    for (int i = 0; i < 8; ++i) {
        _driver.stepBy(1.0f / 60.0f);
    }
    // The same count as the old director's last one is still news to this director's label, and its
    // frame rate is smoothed from its own start, not from the old director's ten frames a second.
    EXPECT_EQ(next->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    EXPECT_GT(frameRate(next), 40.0f);
}

} // namespace
} // namespace gale
