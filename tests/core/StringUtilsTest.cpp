/*
 * Checks string and number helpers against tables of cases: utils::atof with its seven-decimal cut
 * and bounded input, formatString with its length cap, the Unicode space and CJK tests at the
 * edges of each range, trimming and searching of UTF-16 unit vectors, geNextPOT's 32-bit rounding,
 * and RandomHelper's single engine.
 */
#include "core/StringUtils.h"

#include "core/PowerOfTwo.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace gale {
namespace {

TEST(AtofTest, KeepsSevenDecimalsAndToleratesNullAndJunk) {
    struct Case {
        const char* text;
        double expected;
    };
    // Text is read only as far as a number goes, so "12px" gives 12 and text with no number gives
    // 0; digits past the seventh decimal are dropped.
    const Case cases[] = {
        {"1.123456789", 1.1234567}, {"-2.5", -2.5}, {"abc", 0.0}, {"12px", 12.0}, {nullptr, 0.0}, {"", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected);
    }
    std::string longText(400, '1');
    // Only the first 256 characters are read: 400 ones parse the same as 256 ones.
    EXPECT_DOUBLE_EQ(utils::atof(longText.c_str()), std::atof(std::string(256, '1').c_str()));
}

TEST(FormatStringTest, FormatsAndCutsLongOutput) {
    EXPECT_EQ(formatString("%d-%s-%.2f", 7, "ab", 1.5), "7-ab-1.50");
    EXPECT_EQ(formatString("%s", ""), "");
    const std::string huge(200000, 'x');
    const std::string cut = formatString("<%s>", huge.c_str());
    ASSERT_EQ(cut.size(), static_cast<size_t>(kMaxFormattedLength));
    EXPECT_EQ(kMaxFormattedLength, 102399);
    // Output longer than the cap is cut, not refused: "<" plus 102398 x's makes 102399 characters,
    // and the closing ">" is lost.
    EXPECT_EQ(cut, "<" + huge.substr(0, kMaxFormattedLength - 1));
}

TEST(UnicodeClassTest, SpacesAndCJKRanges) {
    struct Case {
        char16_t ch;
        bool space;
        bool cjk;
    };
    // Each range is probed at its first and last unit and at the unit just outside it, for example
    // 0x2E7F, 0x2E80 and 0x2FDF, 0x2FE0; 0x3000 counts as both a space and CJK.
    const Case cases[] = {
        {0x0008, false, false}, {0x0009, true, false},  {0x000D, true, false},  {0x000E, false, false},
        {0x0020, true, false},  {0x0085, true, false},  {0x00A0, true, false},  {0x1680, true, false},
        {0x2000, true, false},  {0x200A, true, false},  {0x200B, false, false}, {0x2028, true, false},
        {0x2029, true, false},  {0x202F, true, false},  {0x205F, true, false},  {0x3000, true, true},
        {u'a', false, false},   {0x2E7F, false, false}, {0x2E80, false, true},  {0x2FDF, false, true},
        {0x2FE0, false, false}, {0x2FF0, false, true},  {0x30FF, false, true},  {0x31BF, false, true},
        {0x4DFF, false, true},  {0x4E00, false, true},  {0x9FBF, false, true},  {0x9FC0, false, false},
        {0xABFF, false, false}, {0xAC00, false, true},  {0xD7AF, false, true},  {0xD7B0, false, false},
        {0xF8FF, false, false}, {0xF900, false, true},  {0xFAFF, false, true},  {0xFE2F, false, false},
        {0xFE30, false, true},  {0xFE4F, false, true},  {0xFE50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space);
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk);
    }
}

TEST(UTF16VectorTest, TrimsTrailingSpacesOnly) {
    struct Case {
        std::vector<char16_t> units;
        std::vector<char16_t> trimmed;
    };
    // Only trailing units are removed, including 0x3000 and newline, and a vector of nothing but
    // spaces becomes empty; a leading space stays.
    const Case cases[] = {
        {{u'a', u'b', 0x3000, 0x0020}, {u'a', u'b'}},
        {{0x0020, 0x3000, u'\n'}, {}},
        {{0x0020, u'a'}, {0x0020, u'a'}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<char16_t> units = c.units;
        StringUtils::trimUTF16Vector(units);
        EXPECT_EQ(units, c.trimmed);
    }
}

TEST(UTF16VectorTest, IndexOfLastUnitThatDiffers) {
    // The result is the index of the last unit not equal to the given one, or -1 when every unit
    // matches or there are none.
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'c', u'c'}, u'c'), 1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'c', u'c'}, u'c'), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({}, u'c'), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'c', u'a'}, u'c'), 1);
}

TEST(NextPOTTest, RoundsUpInThirtyTwoBits) {
    static_assert(geNextPOT(0) == 0 && geNextPOT(1) == 1 && geNextPOT(2) == 2);
    struct Case {
        std::uint32_t x;
        std::uint32_t expected;
    };
    // Values above 0x80000000 would round up to 2^32, which does not fit in 32 bits, so they give
    // 0, as 0 itself does.
    const Case cases[] = {{3, 4},
                          {1024, 1024},
                          {1025, 2048},
                          {0x80000000u, 0x80000000u},
                          {0x80000001u, 0},
                          {0xFFFFFFFFu, 0},
                          {0x7FFFFFFFu, 0x80000000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(geNextPOT(c.x), c.expected) << c.x;
    }
}

TEST(RandomHelperTest, OneEngineForTheWholeProcess) {
    std::mt19937* fromThread = nullptr;
    // The engine is also fetched from another thread, so the pointer comparison shows one engine
    // for the process rather than one per thread.
    std::thread other([&] { fromThread = &RandomHelper::getEngine(); });
    std::mt19937* here = &RandomHelper::getEngine();
    other.join();
    EXPECT_EQ(here, fromThread);
    EXPECT_EQ(here, &RandomHelper::getEngine());
}

} // namespace
} // namespace gale
