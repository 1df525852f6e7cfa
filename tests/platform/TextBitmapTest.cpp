// System-font text bitmaps: the box rules (vertical start, growth to the constraint, stroke margin),
// real FreeType drawings checked by where their ink lands, font lookup by name and by substitution,
// CJK text through a fallback font, premultiplied colours, the side limit and bad input.
#include "platform/linux/TextBitmap.h"

#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace gale {
namespace {

// Each case runs a measured size, a constraint, a vertical code and a stroke through
// layoutTextBox. For example, "centre" puts 40 rows in a box 100 high at startY (100 - 40) / 2 =
// 30, and "bottom" puts them at 100 - 40 = 60. A stroke of 1.5 gives a margin of 2, so each side
// grows by 4: 150x40 becomes 154x44. A constraint of 0 leaves the measured size.
TEST(TextBoxRules, StartGrowthAndStrokeMargin) {
    struct Case {
        const char* name;
        int measuredW, measuredH;
        unsigned constraintW, constraintH;
        int vertical;
        bool stroke;
        float strokeSize;
        TextBox expected; // width, height, startY, margin
    };
    const Case cases[] = {
        {"centre in 200x100", 150, 40, 200, 100, 3, false, 0, {200, 100, 30, 0}},
        {"top in 200x100", 150, 40, 200, 100, 1, false, 0, {200, 100, 0, 0}},
        {"bottom in 200x100", 150, 40, 200, 100, 2, false, 0, {200, 100, 60, 0}},
        {"no constraint", 150, 40, 0, 0, 3, false, 0, {150, 40, 0, 0}},
        {"no constraint with stroke", 150, 40, 0, 0, 3, true, 1.5f, {154, 44, 0, 2}},
        {"taller than the constraint", 100, 44, 100, 20, 3, false, 0, {100, 44, 0, 0}},
        {"stroke 1.5 is 2 each side", 50, 20, 0, 0, 1, true, 1.5f, {54, 24, 0, 2}},
        {"stroke switched off", 50, 20, 0, 0, 1, false, 1.5f, {50, 20, 0, 0}},
        {"constraint past int", 10, 10, UINT_MAX, 0, 1, false, 0, {INT_MAX, 10, 0, 0}},
    };
    // In "taller than the constraint", the 20-row box grows to the measured 44 rows and startY
    // stays 0. In "constraint past int", a UINT_MAX width is held at INT_MAX rather than wrapping
    // negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextBox box =
            layoutTextBox(c.measuredW, c.measuredH, c.constraintW, c.constraintH, c.vertical, c.stroke, c.strokeSize);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        EXPECT_EQ(box.startY, c.expected.startY);
        EXPECT_EQ(box.margin, c.expected.margin);
    }
}

// The bounds start inverted, so the first lit pixel sets all four at once. A region with no ink
// keeps pixels at 0 and leaves the bounds inverted.
struct Ink {
    int left = INT_MAX;
    int top = INT_MAX;
    int right = -1; // inclusive
    int bottom = -1;
    long pixels = 0;
};

// The -1 sizes and false flag are sentinels: when nothing is drawn, draw leaves them as they are,
// and NothingDrawnLeavesTheOutputsUntouched checks for that.
struct Drawn {
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    // Rows are packed RGBA, 4 bytes a pixel, with no padding. Pixel (2, 1) in a bitmap 10 wide
    // starts at byte (1 * 10 + 2) * 4 = 48. The product is taken in size_t so large bitmaps do not
    // overflow int.
    const std::uint8_t* at(int x, int y) const {
        return data.getBytes() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    }
    /// Where alpha is not 0 within columns [x0, x1) and rows [y0, y1).
    Ink ink(int x0, int y0, int x1, int y1) const {
        Ink found;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Only the alpha byte decides ink; colour bytes are not consulted.
                if (at(x, y)[3] != 0) {
                    found.left = std::min(found.left, x);
                    found.right = std::max(found.right, x);
                    found.top = std::min(found.top, y);
                    found.bottom = std::max(found.bottom, y);
                    ++found.pixels;
                }
            }
        }
        return found;
    }
    Ink ink() const { return ink(0, 0, width, height); }
};

// A default Size() means no box, so the bitmap takes the measured text size.
FontDefinition font(const char* name, int size, Size dimensions = Size()) {
    FontDefinition definition;
    definition._fontName = name;
    definition._fontSize = size;
    definition._dimensions = dimensions;
    return definition;
}

// Each test gets a fresh TextBitmap, so a limit set by setMaxSide in one test does not carry into
// another.
class TextBitmapTest : public ::testing::Test {
protected:
    // No GPU here: the side limit is set, not read from the configuration.
    TextBitmapTest() { _text.setMaxSide(8192); }

    // draw writes width, height and the premultiplied flag through references into the Drawn
    // fields. Align 0x11 places the text top left, as the alignment cases show.
    Drawn draw(const char* text, const FontDefinition& definition, int align = 0x11) {
        Drawn drawn;
        drawn.data = _text.draw(text, definition, align, drawn.width, drawn.height, drawn.premultiplied);
        return drawn;
    }
    // Draws and checks what every drawing must hold.
    Drawn drawChecked(const char* text, const FontDefinition& definition, int align = 0x11) {
        // The byte count must equal width * height * 4 exactly, multiplied in 64 bits so a large
        // bitmap cannot overflow.
        Drawn drawn = draw(text, definition, align);
        EXPECT_FALSE(drawn.data.isNull()) << text;
        EXPECT_EQ(drawn.data.getSize(), static_cast<std::int64_t>(drawn.width) * drawn.height * 4) << text;
        EXPECT_TRUE(drawn.premultiplied) << text;
        return drawn;
    }
    // A failed measure records a test failure but still returns a 0x0 size, so the caller's own
    // checks run on it.
    Size measure(const char* text, const char* name, int size, unsigned constraintWidth = 0) {
        int w = 0;
        int h = 0;
        EXPECT_TRUE(_text.measure(text, name, size, constraintWidth, w, h)) << text;
        return Size(static_cast<float>(w), static_cast<float>(h));
    }

    TextBitmap _text;
};

// The plain measured size of "Hello" at 20 is the reference for every case. Fractional box sides
// are truncated (300.9 becomes 300). A box lower than the text grows to the text's height, and
// negative sides count as no box.
TEST_F(TextBitmapTest, BitmapSizeFollowsTheBoxRules) {
    const Size measured = measure("Hello", "", 20);
    ASSERT_GT(measured.width, 0);
    ASSERT_GT(measured.height, 0);
    struct Case {
        const char* name;
        Size dimensions;
        float stroke; // 0: none
        Size expected;
    };
    const Case cases[] = {
        {"no constraint: the measured size", Size(), 0, measured},
        {"stroke 1.5: 2 pixels each side", Size(), 1.5f, Size(measured.width + 4, measured.height + 4)},
        {"a larger box", Size(300, 100), 0, Size(300, 100)},
        {"a larger box with fractions dropped", Size(300.9f, 100.5f), 0, Size(300, 100)},
        {"a lower box grows to the text", Size(measured.width, 5), 0, measured},
        {"a negative box is no limit", Size(-40, -1), 0, measured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontDefinition definition = font("", 20, c.dimensions);
        // The stroke is switched on only for a positive size, so 0 exercises the stroke-off path.
        definition._stroke._enabled = c.stroke > 0;
        definition._stroke._size = c.stroke;
        const Drawn drawn = drawChecked("Hello", definition);
        EXPECT_EQ(drawn.width, static_cast<int>(c.expected.width));
        EXPECT_EQ(drawn.height, static_cast<int>(c.expected.height));
    }
}

// With h rows of text, centre (0x33) in 100 rows starts at (100 - h) / 2; for h = 24 that is 38.
// Bottom right (0x22) starts at 100 - h. The ink's columns must lie within half the measured width
// of column 100 for the centre case, with 2 pixels of slack, and within the measured width of the
// right edge for bottom right.
TEST_F(TextBitmapTest, AlignmentPlacesTheInkInTheBox) {
    const Size measured = measure("Hg", "", 20);
    const int h = static_cast<int>(measured.height);
    struct Case {
        const char* name;
        int align;
        int startY;
        int inkLeftMin, inkRightMax; // the ink's columns must lie within
    };
    const Case cases[] = {
        {"top left", 0x11, 0, 0, static_cast<int>(measured.width)},
        {"centre", 0x33, (100 - h) / 2, 100 - static_cast<int>(measured.width) / 2 - 2,
         100 + static_cast<int>(measured.width) / 2 + 2},
        {"bottom right", 0x22, 100 - h, 200 - static_cast<int>(measured.width) - 1, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = drawChecked("Hg", font("", 20, Size(200, 100)), c.align);
        ASSERT_EQ(drawn.width, 200);
        ASSERT_EQ(drawn.height, 100);
        const Ink ink = drawn.ink();
        ASSERT_GT(ink.pixels, 0);
        EXPECT_GE(ink.top, c.startY);
        EXPECT_LT(ink.bottom, c.startY + h);
        EXPECT_GE(ink.left, c.inkLeftMin);
        EXPECT_LE(ink.right, c.inkRightMax);
    }
}

// With premultiplied output, red can never exceed alpha. A pure red fill must leave green and blue
// at 0. Full coverage reaches exactly the fill alpha, 128.
TEST_F(TextBitmapTest, PixelsArePremultipliedWithTheStrokeUnderTheFill) {
    FontDefinition definition = font("", 24);
    definition._fillColor = Color3B(255, 0, 0);
    definition._fillAlpha = 128;
    Drawn drawn = drawChecked("O", definition);
    int maxAlpha = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const std::uint8_t* p = drawn.at(x, y);
            ASSERT_LE(p[0], p[3]);
            ASSERT_EQ(p[1], 0);
            ASSERT_EQ(p[2], 0);
            maxAlpha = std::max<int>(maxAlpha, p[3]);
        }
    }
    EXPECT_EQ(maxAlpha, 128); // a fully covered pixel carries the fill's own alpha

    // An opaque blue stroke of 3 lies under the half-alpha red fill. Where both cover a pixel, red
    // 128 over blue gives about 128 red and 255 * (1 - 128/255) = 127 blue at alpha 255, which
    // clears the 120 thresholds. Opaque pure blue marks stroke with no fill on it.
    definition._stroke = FontStroke{true, Color3B(0, 0, 255), 255, 3.0f};
    drawn = drawChecked("O", definition);
    bool strokeAlone = false; // opaque blue outside the fill
    bool fillOverStroke = false;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const std::uint8_t* p = drawn.at(x, y);
            ASSERT_LE(p[0], p[3]);
            ASSERT_LE(p[2], p[3]);
            strokeAlone = strokeAlone || (p[3] == 255 && p[2] == 255);
            fillOverStroke = fillOverStroke || (p[3] == 255 && p[0] >= 120 && p[2] >= 120);
        }
    }
    EXPECT_TRUE(strokeAlone);
    EXPECT_TRUE(fillOverStroke);
}

// Ink in both halves shows that A and V are both drawn. Ink within 2 pixels of each edge shows the
// bitmap adds no padding around the measured text.
TEST_F(TextBitmapTest, AVAndAParagraphInHelveticaInkInsideTheirBoxes) {
    const Drawn av = drawChecked("AV", font("Helvetica", 40));
    const Ink left = av.ink(0, 0, av.width / 2, av.height);
    const Ink right = av.ink(av.width / 2, 0, av.width, av.height);
    EXPECT_GT(left.pixels, 50);  // the A
    EXPECT_GT(right.pixels, 50); // the V
    EXPECT_LE(av.ink().left, 2);
    EXPECT_GE(av.ink().right, av.width - 3);

    const Size line = measure("Hello world", "Helvetica", 20);
    const Drawn paragraph = drawChecked("Hello world\nsecond line", font("Helvetica", 20));
    // Two lines must make exactly twice the height of one measured line, with no extra leading.
    ASSERT_EQ(paragraph.height, static_cast<int>(line.height) * 2);
    const int lineHeight = static_cast<int>(line.height);
    const Ink first = paragraph.ink(0, 0, paragraph.width, lineHeight);
    const Ink second = paragraph.ink(0, lineHeight, paragraph.width, paragraph.height);
    EXPECT_GT(first.pixels, 100);
    EXPECT_GT(second.pixels, 100);
    // Lines are left-aligned: each starts at the left edge.
    EXPECT_LE(first.left, 2);
    EXPECT_LE(second.left, 2);
}

// A box one pixel wider than "aaa bbb" holds those two words, so "ccc" must wrap onto a second
// line.
TEST_F(TextBitmapTest, WordsWrapInTheBoxAndLongWordsBreakInside) {
    const Size single = measure("aaa", "", 20);
    const Size twoWords = measure("aaa bbb", "", 20);
    const int lineHeight = static_cast<int>(single.height);

    const Drawn words = drawChecked("aaa bbb ccc", font("", 20, Size(twoWords.width + 1, 0)));
    EXPECT_EQ(words.width, static_cast<int>(twoWords.width) + 1);
    EXPECT_EQ(words.height, 2 * lineHeight);
    EXPECT_GT(words.ink(0, lineHeight, words.width, words.height).pixels, 0); // "ccc" went down

    const Size three = measure("mmm", "", 20);
    // The box holds three m's. Ten m's break inside the word into lines of 3, 3, 3 and 1, giving
    // four lines.
    const Drawn longWord = drawChecked("mmmmmmmmmm", font("", 20, Size(three.width + 1, 0)));
    EXPECT_EQ(longWord.height, 4 * lineHeight); // 3 + 3 + 3 + 1
}

// Four ideographs at 32 must measure about 4 * 32 = 128 wide, within 2 pixels, and each 32-pixel
// column must hold ink.
TEST_F(TextBitmapTest, ChineseWithTheSystemFontDrawsWithACJKFont) {
    // CJK ideographs are one em wide in a CJK font; the missing-glyph box of a Latin font is not.
    const Size measured = measure("你好世界", "", 32);
    EXPECT_NEAR(measured.width, 4 * 32, 2);
    const Drawn drawn = drawChecked("你好世界", font("", 32));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(drawn.ink(i * 32, 0, (i + 1) * 32, drawn.height).pixels, 60); // every character has strokes
    }
    // Lines break between ideographs: 3.5 em holds three.
    const Drawn wrapped = drawChecked("你好世界你好世界", font("", 32, Size(3.5f * 32, 0)));
    EXPECT_EQ(wrapped.height, 3 * static_cast<int>(measured.height));
}

// The bold face, found through a file path, must carry more than 10% more ink than the regular
// face. Each of the other names, including an unknown one and the empty name, must still produce
// some ink.
TEST_F(TextBitmapTest, NamesResolveByLastPathComponentAndBySubstitution) {
    // The file name's PostScript name finds the bold face, with more ink than the regular one.
    const Drawn bold = drawChecked("Bold", font("fonts/DejaVuSans-Bold.ttf", 30));
    const Drawn regular = drawChecked("Bold", font("DejaVu Sans", 30));
    EXPECT_GT(bold.ink().pixels, regular.ink().pixels * 11 / 10);
    for (const char* name : {"Marker Felt", "Helvetica", "", "No Such Font At All"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(drawChecked("Text", font(name, 20)).ink().pixels, 0);
    }
}

// Null text, a size of 0 or below, and empty text with no box each return null data. They leave
// all three outputs at their sentinels.
TEST_F(TextBitmapTest, NothingDrawnLeavesTheOutputsUntouched) {
    struct Case {
        const char* name;
        const char* text;
        int size;
    };
    const Case cases[] = {{"null text", nullptr, 20}, {"size 0", "abc", 0}, {"negative size", "abc", -4},
                          {"empty text without a box", "", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = draw(c.text, font("", c.size));
        EXPECT_TRUE(drawn.data.isNull());
        EXPECT_EQ(drawn.width, -1);
        EXPECT_EQ(drawn.height, -1);
        EXPECT_FALSE(drawn.premultiplied);
    }
}

// At a limit of 64, a wider line is cut to 64 columns rather than wrapped, so its height stays
// that of one line.
TEST_F(TextBitmapTest, ASideLargerThanTheLimitIsCutNotWrapped) {
    _text.setMaxSide(64);
    const Size measured = measure("a line much wider than sixty-four pixels", "", 20);
    ASSERT_GT(measured.width, 64);
    Drawn drawn = drawChecked("a line much wider than sixty-four pixels", font("", 20));
    EXPECT_EQ(drawn.width, 64);
    EXPECT_EQ(drawn.height, static_cast<int>(measured.height));
    EXPECT_GT(drawn.ink().pixels, 0);

    // 40,000 pixels would not fit a signed 16-bit side.
    _text.setMaxSide(0); // no configuration here: 32767
    drawn = drawChecked("tall", font("", 10, Size(8, 40000)));
    EXPECT_EQ(drawn.height, 32767);
}

TEST_F(TextBitmapTest, InvalidUtf8DrawsReplacementCharacters) {
    const Size replaced = measure("A\xEF\xBF\xBD\xEF\xBF\xBD", "", 20); // A, U+FFFD, U+FFFD
    // Each of the two bad bytes must become one replacement character, so the drawing is exactly
    // as wide as "A" followed by two U+FFFD.
    const Drawn drawn = drawChecked("A\xFF\xC3", font("", 20));
    EXPECT_EQ(drawn.width, static_cast<int>(replaced.width));
}

} // namespace
} // namespace gale
