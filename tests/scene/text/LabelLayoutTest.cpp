/*
 * Layout tests for Label on the fixed-metric font from makeFixedMetricLabel. The table test runs
 * every case at content scales 1 and 2. It divides each pixel width by the scale before handing it
 * to the label and multiplies the results back, so one table holds for both scales. The other
 * tests cover lines cut off by a height limit, wrapping of a long paragraph, a font with a missing
 * letter and a zero line height.
 */
#include "scene/text/Label.h"

#include "renderer/TextureAtlas.h"
#include "scene/text/LabelTestSupport.h"
#include "support/DirectorTestHook.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class LabelLayoutTest : public test::TextGLTest {};

// The fixed-metric font: letters 10 pixels wide and apart, lines 20 pixels apart. Widths, heights
// and expected places are in pixels; the label is given them in points (pixels / content scale).
TEST_F(LabelLayoutTest, WrapsAlignsAndLimitsLinesAtBothContentScales) {
    constexpr auto L = TextHAlignment::LEFT;
    constexpr auto C = TextHAlignment::CENTER;
    constexpr auto R = TextHAlignment::RIGHT;
    constexpr auto T = TextVAlignment::TOP;
    struct Case {
        const char* name;
        std::u16string text;
        float maxLineWidth; // set alone (no label width)
        Size dimensions;
        TextHAlignment h;
        TextVAlignment v;
        std::u16string laidOut;
        int index;     // a letter whose place is checked
        Vec2 position; // its top-left
        Size content;
    };
    const Case cases[] = {
        {"two letters, one line", u"ab", 0, Size::ZERO, L, T, u"ab", 1, Vec2(10, 20), Size(20, 20)},
        {"break at the space, which is dropped", u"aaa bbb", 50, Size::ZERO, L, T, u"aaa\nbbb", 4, Vec2(0, 20),
         Size(30, 40)},
        {"a long word stays whole", u"aaaaaaaa bb", 50, Size::ZERO, L, T, u"aaaaaaaa\nbb", 9, Vec2(0, 20),
         Size(80, 40)},
        {"CJK breaks between characters", u"一二三四五六", 35, Size::ZERO, L, T, u"一二三\n四五六", 4, Vec2(0, 20),
         Size(30, 40)},
        {"a CJK character wider than the line gets its own", u"一二", 5, Size::ZERO, L, T, u"一\n二\n", 2, Vec2(0, 20),
         Size(10, 40)},
        {"2.5 lines of height place 2", u"a\nb\nc", 0, Size(0, 50), L, T, u"a\nb\nc", 2, Vec2(0, 30), Size(10, 50)},
        {"vertical centre", u"a", 0, Size(0, 60), L, TextVAlignment::CENTER, u"a", 0, Vec2(0, 40), Size(10, 60)},
        {"vertical bottom", u"a", 0, Size(0, 60), L, TextVAlignment::BOTTOM, u"a", 0, Vec2(0, 20), Size(10, 60)},
        {"left lines stay", u"aaa\nb", 0, Size::ZERO, L, T, u"aaa\nb", 4, Vec2(0, 20), Size(30, 40)},
        {"right lines end together", u"aaa\nb", 0, Size::ZERO, R, T, u"aaa\nb", 4, Vec2(20, 20), Size(30, 40)},
        {"centred lines", u"aaa\nb", 0, Size::ZERO, C, T, u"aaa\nb", 4, Vec2(10, 20), Size(30, 40)},
        {"right in a label width", u"aaa\nb", 0, Size(100, 0), R, T, u"aaa\nb", 0, Vec2(70, 40), Size(100, 40)},
        {"centred in a label width", u"aaa\nb", 0, Size(100, 0), C, T, u"aaa\nb", 4, Vec2(45, 20), Size(100, 40)},
    };
    // Expected positions are each letter's top-left, with y measured upward. Take "centred in a
    // label width": the "b" line is 10 wide in a 100 width, so it starts at (100 - 10) / 2 = 45.
    // Its top is 40 - 20 = 20.
    for (const float scale : {1.0f, 2.0f}) {
        test::DirectorTestHook::setContentScaleFactor(_director, scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            Label* label = test::makeFixedMetricLabel();
            label->setString(test::utf8(c.text));
            label->setAlignment(c.h, c.v);
            // Dimensions and the maximum line width are set only when a case gives them, so the
            // zero values in other cases change nothing.
            if (c.dimensions.width > 0 || c.dimensions.height > 0) {
                label->setDimensions(c.dimensions.width / scale, c.dimensions.height / scale);
            }
            if (c.maxLineWidth > 0) {
                label->setMaxLineWidth(c.maxLineWidth / scale);
            }
            // Reading the content size lays the text out, the same side effect the other tests
            // call it for, before the laid-out string and letter records are checked.
            const Size content = label->getContentSize();
            EXPECT_EQ(label->getCurrentUTF16String(), c.laidOut);
            EXPECT_FLOAT_EQ(content.width * scale, c.content.width);
            EXPECT_FLOAT_EQ(content.height * scale, c.content.height);
            ASSERT_LT(c.index, label->getLetterCount());
            const Vec2 position = label->getLetterRecords()[static_cast<std::size_t>(c.index)].position;
            EXPECT_FLOAT_EQ(position.x * scale, c.position.x);
            EXPECT_FLOAT_EQ(position.y * scale, c.position.y);
        }
    }
}

TEST_F(LabelLayoutTest, TextBeyondTheLastFittingLineIsNotPlaced) {
    Label* label = test::makeFixedMetricLabel();
    label->setString("a\nb\nc");
    label->setDimensions(0, 50);
    label->getContentSize();
    // A height of 50 holds two 20-pixel lines, so "c" is never placed. The two line feeds count as
    // letters but get no quad, which leaves 2 quads.
    EXPECT_EQ(label->getLetterCount(), 4); // "a", the line feed, "b", the line feed
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, LongParagraphWrapsIntoLinesThatFit) {
    // Many breaks in one text: every line fits and the words survive in order.
    std::u16string text;
    for (int i = 0; i < 200; ++i) {
        text += i % 3 ? u"ab " : u"abcd ";
    }
    Label* label = test::makeFixedMetricLabel();
    label->setString(test::utf8(text));
    label->setMaxLineWidth(95);
    label->getContentSize();
    const std::u16string& laidOut = label->getCurrentUTF16String();
    std::u16string words;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= laidOut.size(); ++i) {
        if (i == laidOut.size() || laidOut[i] == u'\n') {
            // The count includes a space left hanging at the line's end. At 10 pixels a letter, 95
            // allows 9 letters, and 10 with that space, hence the limit 95 + 10.
            EXPECT_LE((i - lineStart) * 10, 95u + 10) << "line at " << lineStart; // a trailing space may hang
            lineStart = i + 1;
        }
        if (i < laidOut.size() && laidOut[i] != u'\n' && laidOut[i] != u' ') {
            words += laidOut[i];
        }
    }
    std::u16string expectedWords;
    for (const char16_t ch : text) {
        if (ch != u' ') {
            expectedWords += ch;
        }
    }
    EXPECT_EQ(words, expectedWords);
    // The text has 67 five-character and 133 three-character pieces, 734 characters in all. At no
    // more than ten per line that needs well over 60 lines.
    EXPECT_GT(label->getStringNumLines(), 60);
}

/// The fixed-metric font without the letter "z".
class FontWithoutZ : public test::FakeFont {
public:
    FontWithoutZ() : FakeFont(10, 20, 20, 16) {}
    const unsigned char* getGlyphBitmap(char16_t ch, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance) override {
        // 'z' gets a null bitmap with zero size and zero advance, which the atlas records as a
        // letter with no valid definition.
        if (ch == u'z') {
            outWidth = outHeight = 0;
            outRect = Rect();
            xAdvance = 0;
            return nullptr;
        }
        return FakeFont::getGlyphBitmap(ch, outWidth, outHeight, outRect, xAdvance);
    }
};

TEST_F(LabelLayoutTest, LineEndingInAMissingLetterStaysAndLaterLinesStillAlign) {
    test::LogRecorder log;
    auto* font = new FontWithoutZ();
    Label* label = Label::createWithSystemFont("", "Helvetica", 12);
    label->setFontAtlas(font->createFontAtlas());
    label->setString("aaaa\nbz\nb");
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    label->getContentSize();
    EXPECT_TRUE(log.contains("can't find letter definition in font file for letter: z"));
    const auto& records = label->getLetterRecords();
    EXPECT_FALSE(records[6].definition.valid);
    // Records 0 to 3 are "aaaa", 4 is a line feed, 5 and 6 are "bz", 7 is a line feed and 8 is
    // "b". The widest line, "aaaa", is 40 wide, so the right-aligned "b" starts at 30.
    EXPECT_FLOAT_EQ(records[5].position.x, 0);  // "bz": its last letter is missing, so it stays
    EXPECT_FLOAT_EQ(records[8].position.x, 30); // "b": ends at the content width
    EXPECT_FLOAT_EQ(records[0].position.x, 0);
    // Only the four a's and the two b's get quads; the line feeds and the missing 'z' get none.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6);
}

TEST_F(LabelLayoutTest, LineHeightOfZeroPlacesNothing) {
    test::LogRecorder log;
    // The third argument sets the line height to zero; with it nothing is placed, the content size
    // is zero and a "line height" message is logged.
    Label* label = test::makeFixedMetricLabel(10, 20, 0, 16);
    label->setString("ab\ncd");
    label->setDimensions(0, 40);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getLetterCount(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(log.contains("line height"));
}

} // namespace
} // namespace gale
