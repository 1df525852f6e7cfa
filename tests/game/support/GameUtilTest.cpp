/*
 * Tests the game's small helpers: ARGB colour unpacking, the h:mm:ss countdown text, and the
 * bounded printf-style formatter that trims to a whole character. On the game stage it also tests
 * frame-pattern animations, label fonts by language and the screen snapshot.
 */
#include "support/GameHarness.h"

#include "support/GameUtil.h"

#include "renderer/Image.h"
#include "scene/sprites/Animation.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace game::test {
namespace {

TEST(GameUtilTest, ColoursComeFromARGB) {
    // The top byte is alpha, so 0xFF6A2609 unpacks to red 0x6A, green 0x26, blue 0x09, fully
    // opaque.
    EXPECT_EQ(GameUtil::colorFromARGB(0xFF6A2609u), gale::Color4B(0x6A, 0x26, 0x09, 0xFF));
    EXPECT_EQ(GameUtil::colorFromARGB(0x00FFFFFFu).a, 0);
}

TEST(GameUtilTest, CountdownsPrintHoursMinutesSeconds) {
    struct Case {
        int seconds;
        const char* text;
    };
    // 90000 seconds is 25 hours and prints as 1:00:00, so the hour count wraps past a day.
    const Case cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3661, "1:01:01"}, {21600, "6:00:00"}, {90000, "1:00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameUtil::formatHms(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(GameUtil::intToString(-42), "-42");
}

TEST(GameUtilTest, FormattingStopsAt127BytesOnAWholeCharacter) {
    const std::string ascii(200, 'a');
    EXPECT_EQ(GameUtil::format("%s", ascii.c_str()), ascii.substr(0, 127));
    // 126 bytes, then a three-byte character that would end at byte 129: it is left out whole.
    const std::string cut = std::string(126, 'a') + "\xE5\xB2\x9A" + "b";
    EXPECT_EQ(GameUtil::format("%s", cut.c_str()), std::string(126, 'a'));
    // 124 bytes and the character end at byte 127: kept.
    const std::string fits = std::string(124, 'a') + "\xE5\xB2\x9A" + "b";
    EXPECT_EQ(GameUtil::format("%s", fits.c_str()), fits.substr(0, 127));
    // The unbounded form has no cap, so all 200 bytes come back with the number after them.
    EXPECT_EQ(GameUtil::formatUnbounded("%s%d", ascii.c_str(), 7), ascii + "7");
}

class GameUtilSceneTest : public GameHarness {};

TEST_F(GameUtilSceneTest, AnimationsTakeTheFramesOfAPattern) {
    gale::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main.plist");
    // Frames 2 through 5 inclusive make four frames.
    gale::Animation* coin = GameUtil::createAnimation("coin_animation_%d.png", 2, 5, 0.1f);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getFrames().size(), 4u);
    // A start above the end gives an empty animation that still keeps the delay it was given.
    gale::Animation* none = GameUtil::createAnimation("coin_animation_%d.png", 3, 2, 0.25f);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getFrames().size(), 0u);
    EXPECT_FLOAT_EQ(none->getDelayPerUnit(), 0.25f);
}

TEST_F(GameUtilSceneTest, LabelsUseTheSystemFontInChinese) {
    GameUtil::setLanguage(GameUtil::kLanguageChinese);
    gale::Label* chinese = GameUtil::createLabel("岚汐", 30);
    // The language goes back to 0 before the second label, so that label takes the bundled font.
    GameUtil::setLanguage(0);
    gale::Label* english = GameUtil::createLabel("Tarrowind", 30);
    ASSERT_NE(chinese, nullptr);
    ASSERT_NE(english, nullptr);
    // An empty font path means the label was not built over the bundled TTF file.
    EXPECT_TRUE(chinese->getTTFConfig().fontFilePath.empty());
    EXPECT_EQ(english->getTTFConfig().fontFilePath, GameUtil::kLabelFont);
}

TEST_F(GameUtilSceneTest, TheSnapshotIsAJpegOfTheDesignSize) {
    launch();
    std::string written;
    // The path is read only after step(), once the frame that renders the capture has run.
    ASSERT_TRUE(GameUtil::captureScreen([&](gale::RenderTexture*, const std::string& path) { written = path; }));
    step();
    EXPECT_EQ(written, GameUtil::shareImagePath());
    EXPECT_EQ(std::filesystem::path(written).parent_path(), _data.path());
    auto* image = new gale::Image();
    ASSERT_TRUE(image->initWithImageFile(written));
    EXPECT_EQ(image->getWidth(), 800);
    // The 540 x 960 window is 800 units wide, so the design height is 800 * 960 / 540, about 1422,
    // and the image keeps that size.
    EXPECT_EQ(image->getHeight(), static_cast<int>(800.0f * 960 / 540));
    // The image was made with new and is not in any pool, so release() gives it up.
    image->release();
}

} // namespace
} // namespace game::test
