/*
 * Checks that Label decodes UTF-8 the same way StringUtils does, and that its letters land where
 * its letter records say when drawn into a real GL frame buffer. The LabelTest fixture anchors a
 * label at (0, 0) in a 128 x 96 scene, steps one frame and reads the pixels back. letterBox from
 * the support header turns each LetterInfo into a frame-buffer box whose rows count from the top.
 * The tests cover TrueType, bitmap-font and char-map sources, the fallback when a source fails to
 * load, the layout setters, invalid text, multi-page atlases, letter sprites that outlive or
 * follow their letters, and the atlas purge and reset events.
 */
#include "scene/text/Label.h"

#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/LabelTestSupport.h"
#include "scene/text/internal/Utf8Decode.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace gale {
namespace {

using test::PixelBox;

// Each input goes to both decoders, and both must give the same accept or reject answer. The
// decoded text is compared only when both accept, since a rejected conversion leaves no defined
// result to compare.
TEST(LabelTextDecodeTest, AcceptsAndRejectsWhatStringUtilsDoes) {
    // Valid and malformed byte sequences are mixed here. The two five-byte entries use the length
    // constructor, so the embedded NUL and the bytes after it stay in the string instead of ending
    // it.
    const std::string inputs[] = {
        "",
        "00042m",
        "h\xC3\xA9llo \xE4\xBD\xA0\xE5\xA5\xBD",
        "\xF0\x9F\x98\x80",
        std::string("ab\0cd", 5), std::string("AAA\0\xB9", 5),
        "\xC3\x28",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF0\x9F\x98",
        "\xFF",
        "\x80",
    };
    // A single output string is reused for every input and starts longer than most results. A
    // decoder that appended to it, or left a stale tail behind, would fail the equality check
    // below.
    std::u16string reused = u"an earlier, longer text";
    for (const std::string& input : inputs) {
        // Puts the input bytes into any failure message, since every case runs inside this one
        // test.
        SCOPED_TRACE(::testing::PrintToString(input));
        std::u16string expected;
        const bool converted = StringUtils::UTF8ToUTF16(input, expected);
        ASSERT_EQ(detail::decodeUTF8(input, reused), converted);
        if (converted) {
            EXPECT_EQ(reused, expected);
        }
    }
}

class LabelTest : public test::TextGLTest {
protected:
    // The 128 x 96 frame buffer also sets the director's view size, so one design unit is one
    // pixel, as letterBox assumes.
    LabelTest() : test::TextGLTest(128, 96) {}

    /// Shows the label with anchor (0, 0) at `origin` and draws one frame on black.
    void show(Label* label, const Vec2& origin) {
        // A black clear colour keeps the background below the inked threshold, so only drawn
        // letters count as ink.
        glClearColor(0, 0, 0, 1);
        // Anchor (0, 0) puts the label's bottom-left corner at origin. letterBox relies on this
        // when it adds record positions to origin.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(origin);
        // The label becomes a child of a new scene. Running that scene and stepping the driver
        // draws the frame that readPixels later reads.
        Scene* scene = Scene::create();
        scene->addChild(label);
        _director->runWithScene(scene);
        _driver.step();
    }
    PixelBox box(const Label* label, int index, const Vec2& origin) const {
        // letterBox counts rows from the top, so it needs the frame-buffer height to flip the
        // label's upward y.
        return test::letterBox(label->getLetterRecords()[static_cast<std::size_t>(index)], origin, height());
    }
    /// Every lit pixel lies in one of the letters' boxes, and every letter with an image has ink.
    void expectInkOnlyInLetterBoxes(const Label* label, const Vec2& origin) {
        // Pixels come back as four bytes each, top row first, which is the layout both litBox and
        // the index below expect.
        const std::vector<std::uint8_t> pixels = readPixels();
        std::vector<PixelBox> boxes;
        for (int i = 0; i < label->getLetterCount(); ++i) {
            const Label::LetterInfo& info = label->getLetterRecords()[static_cast<std::size_t>(i)];
            // Records with no valid definition (the line feed) or zero width (a letter without an
            // image) get no box and need no ink.
            if (info.definition.valid && info.contentSize.width > 0) {
                boxes.push_back(box(label, i, origin));
                // Ink is searched only inside this letter's own box. A letter drawn somewhere else
                // fails here even when the frame as a whole has ink.
                const PixelBox ink = test::litBox(pixels, width(), height(), test::inked, &boxes.back());
                EXPECT_FALSE(ink.empty()) << "no ink for letter " << i;
            }
        }
        // Without at least one box, the containment loop below would have nothing to test pixels
        // against.
        ASSERT_FALSE(boxes.empty());
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (!test::inked(&pixels[static_cast<std::size_t>((y * width() + x) * 4)])) {
                    continue;
                }
                // Each lit pixel is treated as a one-pixel box. contains applies its default slack
                // of one pixel on every side, which absorbs the float-to-int truncation in
                // letterBox.
                const PixelBox dot{x, y, x, y};
                const bool inside =
                    std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) { return b.contains(dot); });
                ASSERT_TRUE(inside) << "ink outside every letter at " << x << "," << y;
            }
        }
    }
    // Samples the middle pixel, rounding down: a box from x 10 to 19 is read at x 14.
    test::Rgba centre(const PixelBox& b) const { return pixel((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2); }
};

TEST_F(LabelTest, TrueTypeTextDrawsInsideItsLetterBoxes) {
    // The second text repeats the first on a new line, so one pass checks a single line and the
    // other checks line spacing. In the second text, records 0 to 3 are A, V, the line feed and A.
    for (const char* text : {"AV", "AV\nAV"}) {
        SCOPED_TRACE(text);
        Label* label = Label::createWithTTF(text, test::kDejaVuSans, 28);
        ASSERT_NE(label, nullptr);
        const Vec2 origin(6, 8);
        show(label, origin);
        EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
        expectInkOnlyInLetterBoxes(label, origin);

        const float lineHeight = label->getCommonLineHeight();
        // Content height is the line height times the line count, with nothing added for padding.
        EXPECT_FLOAT_EQ(label->getContentSize().height, lineHeight * label->getStringNumLines());
        if (label->getStringNumLines() == 2) {
            // The second line's letters sit one line height below the first's, at the same x.
            const auto& records = label->getLetterRecords();
            EXPECT_FLOAT_EQ(records[3].position.y, records[0].position.y - lineHeight);
            EXPECT_FLOAT_EQ(records[3].position.x, records[0].position.x);
            EXPECT_FALSE(records[2].definition.valid); // the line feed
        }
        // The kerning pulls V towards A.
        const auto& records = label->getLetterRecords();
        // Subtracting V's offsetX gives the pen position where V starts. Requiring it to lie left
        // of A's advance proves the pair was kerned closer.
        EXPECT_LT(records[1].position.x - records[1].definition.offsetX,
                  static_cast<float>(records[0].definition.xAdvance));
    }
}

TEST_F(LabelTest, BitmapFontLettersShowTheirPageColours) {
    // Made as a system-font label and then switched to a bitmap font. A true result means the .fnt
    // file and its pages loaded.
    Label* label = Label::createWithSystemFont("AV\nBA", "Helvetica", 12);
    ASSERT_TRUE(label->setBMFontFilePath(fixture("bmfont.fnt")));
    const Vec2 origin(10, 10);
    show(label, origin);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    // 21 x 32 is the size of two lines of two letters each.
    EXPECT_EQ(label->getContentSize(), Size(21, 32));
    expectInkOnlyInLetterBoxes(label, origin);
    const test::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // Index 2 is the line feed and is skipped. Both A letters (0 and 4) read red, so the same
    // glyph gives the same colour wherever it appears.
    EXPECT_EQ(centre(box(label, 0, origin)), red);
    EXPECT_EQ(centre(box(label, 1, origin)), green);
    EXPECT_EQ(centre(box(label, 3, origin)), blue);
    EXPECT_EQ(centre(box(label, 4, origin)), red);
}

TEST_F(LabelTest, CharMapLettersShowTheirCells) {
    Label* label = Label::createWithSystemFont("AB", "Helvetica", 12);
    // Switches to a char map read from a plist. Two letters measure 32 x 16, so each cell is 16
    // pixels square.
    ASSERT_TRUE(label->setCharMap(fixture("charmap.plist")));
    const Vec2 origin(20, 30);
    show(label, origin);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    EXPECT_EQ(label->getContentSize(), Size(32, 16));
    expectInkOnlyInLetterBoxes(label, origin);
    EXPECT_EQ(centre(box(label, 0, origin)), (test::Rgba{33, 222, 231, 255})); // cell 'A' - 32
    EXPECT_EQ(centre(box(label, 1, origin)), (test::Rgba{34, 221, 238, 255}));
}

TEST_F(LabelTest, SourcesThatCannotLoadLeaveASystemFontLabel) {
    // Creation returns null both for a missing file and for an existing file that is not a font.
    EXPECT_EQ(Label::createWithTTF("x", fixture("no_such.ttf"), 20), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", fixture("bmfont.png"), 20), nullptr); // not a font

    Label* label = Label::createWithTTF("abc", test::kDejaVuSans, 20);
    ASSERT_NE(label, nullptr);
    // The name is set first so the checks below can show that the failed bitmap-font load resets
    // the label to the defaults, Helvetica at 12, and drops this pending name too.
    label->setSystemFontName("Courier");
    EXPECT_FALSE(label->setBMFontFilePath(fixture("no_such.fnt")));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12.0f);
    // After that reset the label has no font atlas, and its own texture atlas holds no quads.
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(LabelTest, ShapeSettersAndEmptyText) {
    // The fixed metrics are 10 x 20 glyphs on 20-pixel lines, so three letters measure 30 x 20.
    Label* label = test::makeFixedMetricLabel();
    label->setString("abc");
    EXPECT_EQ(label->getContentSize(), Size(30, 20));

    // A fixed width of 100 becomes the maximum line width, and the content width takes that fixed
    // width instead of the text's 30. Height 0 leaves the height to the text, which gives 20.
    label->setDimensions(100, 0);
    EXPECT_EQ(label->getMaxLineWidth(), 100.0f);
    label->setMaxLineWidth(15); // ignored while a width is set
    EXPECT_EQ(label->getMaxLineWidth(), 100.0f);
    EXPECT_EQ(label->getContentSize(), Size(100, 20));
    // Clearing the dimensions lets setMaxLineWidth take effect again.
    label->setDimensions(0, 0);
    label->setMaxLineWidth(15);
    EXPECT_EQ(label->getMaxLineWidth(), 15.0f);

    // Empty text gives zero size, no quads and no letter sprite, even at index 0.
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(label->getLetter(0), nullptr);
}

TEST_F(LabelTest, InvalidUtf8ShowsNothingInsteadOfTheOldText) {
    Label* label = Label::createWithTTF("Old", test::kDejaVuSans, 20);
    ASSERT_NE(label, nullptr);
    show(label, Vec2(4, 4));
    ASSERT_GT(label->getTextureAtlas()->getTotalQuads(), 0);

    test::LogRecorder log;
    const std::string broken = "New\xC3\x28";
    label->setString(broken);
    // The rejection is reported through the log observer that LogRecorder installs for its
    // lifetime.
    EXPECT_TRUE(log.contains("not valid UTF-8"));
    // The whole string is rejected, not only its bad part: the length is 0 and nothing is drawn,
    // yet getString still returns the bytes exactly as given.
    EXPECT_EQ(label->getString(), broken);
    EXPECT_EQ(label->getStringLength(), 0);
    // A frame is stepped so the pixel check reads what the label draws now, not the old text's
    // frame.
    _driver.step();
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_TRUE(test::litBox(readPixels(), width(), height(), test::inked).empty());

    label->setString("Ok \xE2\x82\xAC"); // valid again, with a three-byte letter
    // Length counts decoded letters, not bytes: six bytes give four letters.
    EXPECT_EQ(label->getStringLength(), 4);
}

TEST_F(LabelTest, LettersOnASecondPageGetAChildBatchNode) {
    // 100 x 100 glyphs: 5 to a row and 5 rows to a 512 x 512 page.
    Label* label = test::makeFixedMetricLabel(100, 100, 100, 80);
    // Thirty distinct letters need 30 glyph slots, which is more than one page's 25, so the extra
    // letters go to a second page.
    label->setString(test::utf8(test::distinctLetters(30)));
    // Reading the content size forces the pending layout, which is what creates the batch nodes
    // checked next.
    label->getContentSize();
    ASSERT_EQ(label->getBatchNodes().size(), 2u);
    SpriteBatchNode* page1 = label->getBatchNodes()[1];
    EXPECT_EQ(page1->getParent(), label);
    EXPECT_EQ(page1->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(page1->getPosition(), Vec2::ZERO);
    EXPECT_EQ(page1->getTexture(), label->getFontAtlas()->getTexture(1));
    // The first page's quads stay in the label's own texture atlas. Together the two atlases hold
    // exactly one quad per letter.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads() + page1->getTextureAtlas()->getTotalQuads(), 30);
}

TEST_F(LabelTest, SurplusLetterSpritesLeaveCleanlyWhenTheTextShrinks) {
    Label* label = Label::createWithTTF("Hello!", test::kDejaVuSans, 20);
    ASSERT_NE(label, nullptr);
    // Index 5 is the last of six letters. Asking twice returns the same sprite, and index 6 is
    // past the end.
    Sprite* bang = label->getLetter(5);
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(label->getLetter(5), bang);
    EXPECT_EQ(label->getLetter(6), nullptr);
    // Retained so the sprite outlives the label letting go of it when the text shrinks. The
    // release below balances this retain.
    bang->retain();
    show(label, Vec2(4, 4));

    label->setString("Hi");
    _driver.step();
    // Shrinking to two letters detaches the surplus sprite from both its parent and the batch
    // node, and leaves exactly two quads.
    EXPECT_EQ(bang->getParent(), nullptr);
    EXPECT_EQ(bang->getBatchNode(), nullptr);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    bang->release();
    // The frame drawn after the release must show ink only where H and i sit, so no quad from the
    // dropped sprite is still drawn.
    expectInkOnlyInLetterBoxes(label, Vec2(4, 4));
}

TEST_F(LabelTest, RetainedLetterSpriteFollowsItsLetterAfterTheTextChanges) {
    // The line feed has no quad, so letter 4 ("d") is quad 3; without it letter 4 becomes quad 4.
    Label* label = Label::createWithTTF("ab\ncd", test::kDejaVuSans, 24);
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(4);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->getAtlasIndex(), 3);
    const Vec2 origin(4, 4);
    show(label, origin);

    label->setString("abcde");
    _driver.step();
    const Label::LetterInfo& e = label->getLetterRecords()[4];
    // After the text changes, the retained sprite for letter 4 (now e) points at that letter's
    // quad and texture region.
    EXPECT_EQ(letter->getAtlasIndex(), e.atlasIndex);
    EXPECT_EQ(letter->getTextureRect(), Rect(e.definition.U, e.definition.V, e.definition.width, e.definition.height));
    // "d" keeps its own quad: the letter sprite writes only its own.
    const std::vector<std::uint8_t> pixels = readPixels();
    // Record 3 is d in the new text. Its box still has ink, so the sprite did not overwrite d
    // through its old quad index 3.
    const PixelBox dBox = box(label, 3, origin);
    EXPECT_FALSE(test::litBox(pixels, width(), height(), test::inked, &dBox).empty());
}

TEST_F(LabelTest, ResetDetachesRetainedLetterSprites) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 20);
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    letter->retain();
    // The failed load resets the label, and that reset must detach every letter sprite, even one
    // someone else still references.
    EXPECT_FALSE(label->setBMFontFilePath(fixture("no_such.fnt")));
    EXPECT_EQ(letter->getParent(), nullptr);
    EXPECT_EQ(letter->getBatchNode(), nullptr);
    EXPECT_EQ(letter->getTextureAtlas(), nullptr);
    letter->setPosition(3, 3); // the sprite no longer writes into the label's atlas
    letter->updateTransform();
    // Balances the retain above.
    letter->release();
}

TEST_F(LabelTest, PurgedAtlasIsForgottenUntilTheResetEvent) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 20);
    ASSERT_NE(label, nullptr);
    show(label, Vec2(4, 4));
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);

    // The purge event names the atlas to drop in its user data, and the label clears its pointer
    // to that atlas.
    EventCustom purge("__ge_PURGE_FONTATLAS");
    purge.setUserData(atlas);
    _director->getEventDispatcher()->dispatchEvent(&purge);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    _driver.step(); // draws nothing, touches no atlas
    // With no atlas the label lays out nothing, so its size is zero.
    EXPECT_EQ(label->getContentSize(), Size::ZERO);

    EventCustom reset("__ge_RESET_FONTATLAS");
    // The reset event carries no user data. The label obtains an atlas again, and its next frame
    // draws the letters as before.
    _director->getEventDispatcher()->dispatchEvent(&reset);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    _driver.step();
    expectInkOnlyInLetterBoxes(label, Vec2(4, 4));
}

} // namespace
} // namespace gale
