/*
 * Tests of the sprite frame cache: loading property-list sheets of each format into named frames
 * with their textures, following aliases, removing frames by dictionary or by sheet file, retrying
 * a sheet whose texture was absent, tolerating malformed sheets, cloning frames and emptying the
 * cache when the director resets. The fixture puts the fixture sheets directory first on the file
 * search path and a per-test temporary directory second. Sheets and textures that a test writes
 * are therefore found by bare name, just like the fixtures. Every test works on the cache
 * singleton fetched in SetUp, so frames added in one step of a test are visible to the later
 * steps.
 */
#include "scene/sprites/SpriteFrameCache.h"

#include "core/FileUtils.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Director.h"
#include "scene/sprites/SpriteFrame.h"
#include "support/DirectorGLTest.h"
#include "support/PrintTo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace gale {
namespace {

// The sheets of tests/fixtures/sheets (README.md there lists every frame), found through the search path.
class SpriteFrameCacheTest : public test::DirectorGLTest {
protected:
    // When the base setup skips the test, nothing here runs, and the members stay empty or null.
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The path is made absolute and ends in a slash, so textureOf can append a file name and
        // get the same key the texture cache used when the sheet loaded that texture.
        _sheets = std::filesystem::absolute(test::fixturePath("sheets")).string() + "/";
        // The order matters: a name is looked up among the fixture sheets before the temporary
        // directory.
        FileUtils::getInstance()->setSearchPaths({_sheets, _dir.path().string() + "/"});
        _cache = SpriteFrameCache::getInstance();
    }
    void TearDown() override {
        test::DirectorGLTest::TearDown();
    }

    // Only looks a texture up and never loads one, so a null result means no sheet has loaded that
    // file yet.
    Texture2D* textureOf(const std::string& file) {
        return Director::getInstance()->getTextureCache()->getTextureForKey(_sheets + file);
    }
    // Creates the parent directories first, so a name with subdirectories can be written; binary
    // mode writes the text byte for byte.
    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(_dir.file(name)).parent_path());
        std::ofstream(_dir.file(name), std::ios::binary) << text;
    }
    // Every texture a test needs in the temporary directory is a copy of sheet1.png; overwriting
    // lets several tests or steps reuse a name.
    void copyTexture(const std::string& name) {
        std::filesystem::copy_file(_sheets + "sheet1.png", _dir.file(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    std::string _sheets;
    test::TempDir _dir;
    SpriteFrameCache* _cache = nullptr;
};

// Adds the XML declaration and the plist root element, so a test only writes the root dictionary
// or array.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// All four sheets are loaded before any checks, so these checks also cover names that more than
// one sheet defines.
TEST_F(SpriteFrameCacheTest, EachFormatLoadsItsFrames) {
    for (const char* sheet : {"sheet0.plist", "sheet1.plist", "sheet2.plist", "sheet3.plist"}) {
        _cache->addSpriteFramesWithFile(sheet);
    }
    struct Case {
        const char* name;
        const char* texture;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // A name already in the cache keeps its first definition, which is why shared.png reports
    // sheet1's texture, the first of the sheets loaded above.
    const Case cases[] = {
        {"red.png", "sheet0.png", {0, 0, 16, 16}, false, {0, 0}, {16, 16}},
        {"green.png", "sheet0.png", {16, 0, 16, 8}, false, {1.5f, -2}, {20, 12}}, // originalWidth -20
        {"blue.png", "sheet1.png", {0, 0, 16, 16}, false, {0, 0}, {16, 16}},
        {"shared.png", "sheet1.png", {16, 0, 8, 8}, false, {0, 0}, {8, 8}}, // sheet1 came first
        {"rotated.png", "sheet2.png", {16, 0, 16, 8}, true, {0, 0}, {16, 8}},
        {"plain2.png", "sheet2.png", {0, 16, 8, 8}, false, {1, 1}, {10, 10}},
        {"hero.png", "textures/sheet3.png", {0, 0, 16, 12}, false, {2, -1}, {20, 16}},
        {"turned.png", "textures/sheet3.png", {16, 0, 12, 8}, true, {0, 0}, {12, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFrame* frame = _cache->getSpriteFrameByName(c.name);
        ASSERT_NE(frame, nullptr);
        Texture2D* texture = textureOf(c.texture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(frame->getTexture(), texture);
        EXPECT_EQ(frame->getRectInPixels(), c.rect);
        EXPECT_EQ(frame->getRect(), c.rect); // content scale 1
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offset);
        EXPECT_EQ(frame->getOffset(), c.offset);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.original);
        EXPECT_EQ(frame->getOriginalSize(), c.original);
    }
    // Names that no loaded sheet defines give null instead of failing.
    EXPECT_EQ(_cache->getSpriteFrameByName("lost.png"), nullptr);
    EXPECT_EQ(_cache->getSpriteFrameByName("no such frame"), nullptr);
    // The frames hold their texture beside the texture cache.
    EXPECT_EQ(textureOf("sheet0.png")->getReferenceCount(), 3u);
}

// Aliases map an extra name to a frame, and a lookup follows an alias only to a frame name, never
// through a further alias.
TEST_F(SpriteFrameCacheTest, AliasesAreFollowedOneLevel) {
    _cache->addSpriteFramesWithFile("sheet3.plist");
    SpriteFrame* hero = _cache->getSpriteFrameByName("hero.png");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(_cache->getSpriteFrameByName("hero_alias"), hero);
    EXPECT_EQ(_cache->getSpriteFrameByName("hero_alt"), hero);
    EXPECT_EQ(_cache->getSpriteFrameByName("turned_alias"), _cache->getSpriteFrameByName("turned.png"));

    // "outer" names the frame "hero_alias"; once that frame is gone, "outer" names only an alias.
    auto frameEntry = [](const char* alias) {
        // Builds a one-frame format 3 entry whose only alias is the given name.
        ValueMap entry{{"spriteSize", Value("{1,1}")}, {"textureRect", Value("{{0,0},{1,1}}")},
                       {"aliases", Value(ValueVector{Value(alias)})}};
        return Value(ValueMap{{"hero_alias", Value(entry)}});
    };
    // The sheet defines a frame named "hero_alias", which is also an alias in sheet3, and gives
    // that frame the alias "outer".
    const ValueMap sheet{{"frames", frameEntry("outer")}, {"metadata", Value(ValueMap{{"format", Value(3)}})}};
    // Adds a sheet from an in-memory dictionary with a given texture, so no file is read.
    _cache->addSpriteFramesWithDictionary(sheet, hero->getTexture());
    SpriteFrame* shadow = _cache->getSpriteFrameByName("hero_alias");
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(shadow, hero); // a frame name wins over an alias
    EXPECT_EQ(_cache->getSpriteFrameByName("outer"), shadow);
    // Removes the "hero_alias" frame and its "outer" alias; "hero_alias" falls back to sheet3's
    // alias of hero, and "outer" now points only at that alias, which one level of lookup does not
    // follow.
    _cache->removeSpriteFramesFromDictionary(sheet);
    EXPECT_EQ(_cache->getSpriteFrameByName("hero_alias"), hero);
    EXPECT_EQ(_cache->getSpriteFrameByName("outer"), nullptr); // an alias of an alias
}

TEST_F(SpriteFrameCacheTest, SheetsAreReadOnceUntilRemoved) {
    _cache->addSpriteFramesWithFile("sheet0.plist");
    SpriteFrame* red = _cache->getSpriteFrameByName("red.png");
    ASSERT_NE(red, nullptr);

    // A loaded sheet is not read again, so a frame removed by dictionary stays gone.
    const ValueMap onlyRed{{"frames", Value(ValueMap{{"red.png", Value(ValueMap{})}})}};
    // Removal by dictionary reads only the names under "frames"; an empty entry is enough to
    // remove red.png.
    _cache->removeSpriteFramesFromDictionary(onlyRed);
    EXPECT_EQ(_cache->getSpriteFrameByName("red.png"), nullptr);
    // The sheet file is remembered as loaded, so this call reads nothing and red.png stays gone
    // while green.png is untouched.
    _cache->addSpriteFramesWithFile("sheet0.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_NE(_cache->getSpriteFrameByName("green.png"), nullptr);

    // Removing by file drops its frames and forgets that the sheet was loaded, so the next add
    // reads it again and restores both frames.
    _cache->removeSpriteFramesFromFile("sheet0.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("green.png"), nullptr);
    _cache->addSpriteFramesWithFile("sheet0.plist");
    EXPECT_NE(_cache->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_NE(_cache->getSpriteFrameByName("green.png"), nullptr);

    // Removing by a sheet removes its names whichever sheet added them; aliases stay.
    _cache->addSpriteFramesWithFile("sheet2.plist");
    // shared.png is defined in both sheets; sheet2 was added first, so its rect stays.
    _cache->addSpriteFramesWithFile("sheet1.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("shared.png")->getRectInPixels(), Rect(0, 0, 8, 8)); // sheet2's
    // Removal goes by the names in sheet1, so it takes shared.png although sheet2 added it, while
    // rotated.png, which only sheet2 defines, stays.
    _cache->removeSpriteFramesFromFile("sheet1.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("shared.png"), nullptr);
    EXPECT_NE(_cache->getSpriteFrameByName("rotated.png"), nullptr);

    // Unreadable or absent sheets change nothing.
    writeFile("junk.plist", "not a property list");
    // Neither a file that does not parse nor one that does not exist removes anything.
    _cache->removeSpriteFramesFromFile("junk.plist");
    _cache->removeSpriteFramesFromFile("absent.plist");
    EXPECT_NE(_cache->getSpriteFrameByName("red.png"), nullptr);
}

// late.plist names no texture file in its metadata, so the texture is taken from the sheet's own
// name.
TEST_F(SpriteFrameCacheTest, ASheetWithoutItsTextureIsRetriedLater) {
    writeFile("late.plist", plist("<dict><key>frames</key><dict><key>late.png</key><dict>"
                                  "<key>frame</key><string>{{1,2},{3,4}}</string></dict></dict>"
                                  "<key>metadata</key><dict><key>format</key><integer>1</integer></dict></dict>"));
    // The fixture sheet's texture is absent, so its frame lost.png is not added.
    _cache->addSpriteFramesWithFile("missing_texture.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("lost.png"), nullptr);
    // late.png does not exist yet, so no frame is added.
    _cache->addSpriteFramesWithFile("late.plist");
    EXPECT_EQ(_cache->getSpriteFrameByName("late.png"), nullptr);

    copyTexture("late.png"); // the sheet's name with ".png"
    // This load succeeds, which shows that the failed load above did not mark the sheet as loaded.
    _cache->addSpriteFramesWithFile("late.plist");
    SpriteFrame* late = _cache->getSpriteFrameByName("late.png");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getRectInPixels(), Rect(1, 2, 3, 4));
}

TEST_F(SpriteFrameCacheTest, BrokenSheetsLoadNothingWithoutCrashing) {
    copyTexture("t.png");
    // The metadata dictionary is left open here; sheet() adds the format key and then closes both
    // the metadata and the root dictionaries.
    const std::string meta = "<key>metadata</key><dict><key>textureFileName</key><string>t.png</string>";
    auto sheet = [&](const std::string& frames, const std::string& format = "1") {
        return plist("<dict><key>frames</key>" + frames + meta + "<key>format</key><integer>" + format +
                     "</integer></dict></dict>");
    };
    // A format 1 entry whose frame rect should read back as (1, 2, 3, 4) whenever the sheet is
    // accepted.
    const std::string good = "<key>good.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string></dict>";
    struct Case {
        const char* name;
        std::string text;
        bool goodLoads;
    };
    // goodLoads tells whether good.png is expected to load: only a bad sibling entry or a bad
    // aliases value still lets the rest of the sheet load.
    const Case cases[] = {
        {"not xml", "\x01\x02 garbage", false},
        {"truncated", sheet("<dict>" + good + "</dict>").substr(0, 120), false},
        {"root is an array", plist("<array><string>frames</string></array>"), false},
        {"frames missing", plist("<dict>" + meta + "</dict></dict>"), false},
        {"frames is a string", sheet("<string>frames</string>"), false},
        {"format 7", sheet("<dict>" + good + "</dict>", "7"), false},
        {"negative format", sheet("<dict>" + good + "</dict>", "-1"), false},
        {"an entry that is not a dictionary", sheet("<dict><key>bad.png</key><string>x</string>" + good + "</dict>"),
         true},
        {"format 3 aliases not an array",
         sheet("<dict><key>good.png</key><dict><key>spriteSize</key><string>{3,4}</string><key>textureRect</key>"
               "<string>{{1,2},{9,9}}</string><key>aliases</key><string>oops</string></dict></dict>",
               "3"),
         true},
    };
    // Each case gets its own file name, so the rule that a sheet is read once does not skip a
    // case.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "broken" + std::to_string(index++) + ".plist";
        writeFile(name, c.text);
        _cache->addSpriteFramesWithFile(name);
        SpriteFrame* frame = _cache->getSpriteFrameByName("good.png");
        EXPECT_EQ(frame != nullptr, c.goodLoads);
        EXPECT_EQ(_cache->getSpriteFrameByName("bad.png"), nullptr);
        if (frame) {
            EXPECT_EQ(frame->getRectInPixels(), Rect(1, 2, 3, 4));
            // Removing the sheet clears good.png, so the next case starts from a cache without it.
            _cache->removeSpriteFramesFromFile(name);
        }
        // An aliases value that is a string, not an array, must not register "oops" as a name.
        EXPECT_EQ(_cache->getSpriteFrameByName("oops"), nullptr);
    }

    // Malformed geometry and wrong-typed values read as zero.
    writeFile("zeros.plist", sheet("<dict><key>z.png</key><dict><key>frame</key><string>{{1,2},{3}}</string>"
                                   "<key>offset</key><array/><key>rotated</key><string>yes</string></dict></dict>",
                                   "2"));
    // In this format 2 entry, a frame rect with a missing number reads as a zero rect, not a
    // partly filled one. An empty array used as the offset reads as zero, and an absent original
    // size reads as zero too.
    _cache->addSpriteFramesWithFile("zeros.plist");
    SpriteFrame* zero = _cache->getSpriteFrameByName("z.png");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->getRectInPixels(), Rect::ZERO);
    EXPECT_EQ(zero->getOffsetInPixels(), Vec2::ZERO);
    EXPECT_EQ(zero->getOriginalSizeInPixels(), Size::ZERO);
}

TEST_F(SpriteFrameCacheTest, FramesCloneAndLoadTheirTextureByName) {
    auto* byName = new SpriteFrame();
    // The frame is made from a texture file name, with rotation, offset and original size given
    // explicitly.
    ASSERT_TRUE(byName->initWithTextureFilename("sheet1.png", Rect(0, 0, 16, 16), true, Vec2(1, 2), Size(18, 20)));
    Texture2D* texture = byName->getTexture(); // loaded through the texture cache, not kept
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, textureOf("sheet1.png"));
    // A count of 1 means only the texture cache holds the texture; the frame made by file name
    // does not retain it.
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    // The clone keeps the file name and the geometry even though no texture was set.
    SpriteFrame* copy = byName->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTextureFilename(), "sheet1.png");
    EXPECT_EQ(copy->getRectInPixels(), Rect(0, 0, 16, 16));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(1, 2));
    EXPECT_EQ(copy->getOriginalSizeInPixels(), Size(18, 20));

    // Setting the texture retains it, giving a count of 2, and a clone made afterwards retains it
    // again, giving a count of 3.
    byName->setTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    SpriteFrame* withTexture = byName->clone();
    EXPECT_EQ(withTexture->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    // Clearing the texture and releasing the frame each drop one reference, back to the cache's
    // and the second clone's.
    byName->setTexture(nullptr);
    byName->release();
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    // A frame made without any input has no texture to load.
    auto* none = new SpriteFrame();
    EXPECT_EQ(none->getTexture(), nullptr);
    none->release();
}

TEST_F(SpriteFrameCacheTest, TheDirectorResetEmptiesTheCache) {
    _cache->addSpriteFramesWithFile("sheet0.plist");
    ASSERT_NE(_cache->getSpriteFrameByName("red.png"), nullptr);
    Director* director = Director::getInstance();
    // end() only asks for the director to stop; the following mainLoop call carries out that
    // request, and the cache is torn down with it.
    director->end();
    director->mainLoop();
    EXPECT_FALSE(Services::isLive("SpriteFrameCache"));
    // makeInstance builds a new, empty cache, so frames from before the reset do not come back.
    EXPECT_EQ(SpriteFrameCache::makeInstance()->getSpriteFrameByName("red.png"), nullptr);
    SpriteFrameCache::destroyInstance();
    SpriteFrameCache::destroyInstance(); // tolerates no instance
}

} // namespace
} // namespace gale
