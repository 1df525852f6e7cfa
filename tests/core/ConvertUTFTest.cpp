/*
 * Exercises the UTF conversion layer: StringUtils' string-to-string conversions, the
 * pointer-and-cursor ConvertUTF functions with strict and lenient flags, the width-selected
 * ConvertUTF8toWide, the validity checks, and UTF-8 mending. Round trips cover every sequence
 * length and the edges of the surrogate gap. Ill-formed input must fail, report where it stopped
 * and leave output as the tests set out, a full target must stop before a split sequence, and
 * lenient mode substitutes U+FFFD.
 */
#include "core/ConvertUTF.h"
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies raw bytes into a std::string, byte values of 0x80 and above included, so cases can spell
// exact byte sequences.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ConvertUTFTest, RoundTripsEveryEncodingLengthAndBoundary) {
    struct Case {
        const char* name;
        Bytes utf8;
        std::u16string utf16;
        char32_t codePoint;
    };
    // Each length's first and last code point, both sides of the surrogate range D800 to DFFF, and
    // U+10000, the first code point that needs a surrogate pair in UTF-16.
    const Case cases[] = {
        {"U+007F", {0x7F}, u"\u007F", 0x7F},
        {"U+0080", {0xC2, 0x80}, u"\u0080", 0x80},
        {"U+07FF", {0xDF, 0xBF}, u"\u07FF", 0x7FF},
        {"U+0800", {0xE0, 0xA0, 0x80}, u"\u0800", 0x800},
        {"U+D7FF", {0xED, 0x9F, 0xBF}, u"\uD7FF", 0xD7FF},
        {"U+E000", {0xEE, 0x80, 0x80}, u"\uE000", 0xE000},
        {"U+FFFF", {0xEF, 0xBF, 0xBF}, std::u16string(1, char16_t(0xFFFF)), 0xFFFF},
        {"U+10000", {0xF0, 0x90, 0x80, 0x80}, u"\U00010000", 0x10000},
        {"U+1F600", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", 0x1F600},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, u"\U0010FFFF", 0x10FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string utf16;
        ASSERT_TRUE(StringUtils::UTF8ToUTF16(text(c.utf8), utf16));
        EXPECT_EQ(utf16, c.utf16);
        std::string utf8;
        ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, utf8));
        EXPECT_EQ(utf8, text(c.utf8));

        // Width 4 writes UTF-32; one code point must advance the byte cursor by exactly one
        // char32_t, and the second slot guards against writing more.
        char32_t utf32[2] = {};
        char* out = reinterpret_cast<char*>(utf32);
        const std::uint8_t* error = nullptr;
        ASSERT_TRUE(ConvertUTF8toWide(4, text(c.utf8), out, error));
        EXPECT_EQ(out, reinterpret_cast<char*>(utf32 + 1));
        EXPECT_EQ(utf32[0], c.codePoint);
    }

    // One sequence of each length: 1 + 2 + 3 + 4 + 1 bytes become 6 UTF-16 units, the emoji taking
    // a pair.
    const std::string mixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z"; // a, e-acute, a CJK ideograph, an emoji, z
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(mixed, utf16));
    EXPECT_EQ(utf16, u"a\u00E9\u4E2D\U0001F600z");
    std::string back;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
    EXPECT_EQ(back, mixed);
}

TEST(ConvertUTFTest, IllFormedUTF8FailsAndLeavesTheOutputAlone) {
    struct Case {
        const char* name;
        Bytes utf8;
        ConversionResult result;
        std::ptrdiff_t stopsAt; // where the source pointer stands afterwards
    };
    // sourceExhausted means the input ended inside a sequence; sourceIllegal means a byte that
    // cannot occur there, such as 0x28 after 0xC3, even though input follows.
    const Case cases[] = {
        {"overlong two-byte NUL", {0xC0, 0x80}, ConversionResult::sourceIllegal, 0},
        {"overlong two-byte C1", {'a', 0xC1, 0xBF}, ConversionResult::sourceIllegal, 1},
        {"overlong three-byte", {0xE0, 0x80, 0x80}, ConversionResult::sourceIllegal, 0},
        {"overlong four-byte", {0xF0, 0x8F, 0xBF, 0xBF}, ConversionResult::sourceIllegal, 0},
        {"encoded high surrogate", {0xED, 0xA0, 0x80}, ConversionResult::sourceIllegal, 0},
        {"encoded low surrogate", {'x', 0xED, 0xBF, 0xBF}, ConversionResult::sourceIllegal, 1},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, ConversionResult::sourceIllegal, 0},
        {"lead byte F5", {0xF5, 0x80, 0x80, 0x80}, ConversionResult::sourceIllegal, 0},
        {"byte FF", {0xFF}, ConversionResult::sourceIllegal, 0},
        {"lone continuation", {'a', 'b', 0x80}, ConversionResult::sourceIllegal, 2},
        {"continuation missing mid-text", {0xC3, 0x28}, ConversionResult::sourceIllegal, 0},
        {"truncated three-byte", {'a', 0xE4, 0xB8}, ConversionResult::sourceExhausted, 1},
        {"truncated four-byte", {0xF0, 0x9F, 0x98}, ConversionResult::sourceExhausted, 0},
        {"truncated two-byte", {0xC3}, ConversionResult::sourceExhausted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // StringUtils::UTF8ToUTF16 must leave its output untouched on failure.
        std::u16string out = u"keep";
        EXPECT_FALSE(StringUtils::UTF8ToUTF16(text(c.utf8), out));
        EXPECT_EQ(out, u"keep");

        // Eight units fit every case, so failure can only come from the source, never
        // targetExhausted.
        char16_t target[8] = {};
        const std::uint8_t* source = c.utf8.data();
        char16_t* cursor = target;
        EXPECT_EQ(
            ConvertUTF8toUTF16(&source, c.utf8.data() + c.utf8.size(), &cursor, target + 8, ConversionFlags::strict),
            c.result);
        EXPECT_EQ(source - c.utf8.data(), c.stopsAt);
        EXPECT_EQ(cursor - target, c.stopsAt); // every case's good prefix is ASCII

        const std::uint8_t* position = c.utf8.data();
        EXPECT_FALSE(isLegalUTF8String(&position, c.utf8.data() + c.utf8.size()));
        EXPECT_EQ(position - c.utf8.data(), c.stopsAt);

        // Width 1 copies bytes unchanged, yet on failure the cursor must stay at the start.
        std::string copy(c.utf8.size(), '\0');
        char* out1 = copy.data();
        const std::uint8_t* error = nullptr;
        EXPECT_FALSE(ConvertUTF8toWide(1, text(c.utf8), out1, error));
        EXPECT_EQ(out1, copy.data());
    }
}

TEST(ConvertUTFTest, UTF16ToUTF8HandlesSurrogatesAndByteOrderMarks) {
    struct Case {
        const char* name;
        std::u16string utf16;
        bool ok;
        std::string utf8;
    };
    // Expected output is "" where conversion fails, so StringUtils::UTF16ToUTF8 empties the string
    // on failure. 0xFEFF is dropped, and a leading 0xFFFE swaps the bytes of every unit after it:
    // 0x6800 becomes 0x0068, 'h', and 3DD8 00DE become the pair D83D DE00.
    const Case cases[] = {
        {"lone high surrogate at the end", {u'a', 0xD800}, false, ""},
        {"high surrogate before a letter", {0xD83D, u'a'}, false, ""},
        {"lone low surrogate", {0xDE00}, false, ""},
        {"pair in the wrong order", {0xDE00, 0xD83D}, false, ""},
        {"byte-order mark dropped", {0xFEFF, u'h', u'i'}, true, "hi"},
        {"byte-swapped text restored", {0xFFFE, 0x6800, 0x6900}, true, "hi"},
        {"byte-swapped pair", {0xFFFE, 0x3DD8, 0x00DE}, true, "\xF0\x9F\x98\x80"},
        {"mark alone", {0xFEFF}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "keep";
        EXPECT_EQ(StringUtils::UTF16ToUTF8(c.utf16, out), c.ok);
        EXPECT_EQ(out, c.utf8);
    }
    std::string untouched = "keep";
    EXPECT_TRUE(convertUTF16ToUTF8String(u"", untouched));
    EXPECT_EQ(untouched, "keep");
}

TEST(ConvertUTFTest, EmptyAndEmbeddedZero) {
    std::u16string utf16 = u"old";
    EXPECT_TRUE(StringUtils::UTF8ToUTF16("", utf16));
    EXPECT_TRUE(utf16.empty());
    std::string utf8 = "old";
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"", utf8));
    EXPECT_TRUE(utf8.empty());

    // Conversion ends at the embedded zero, so only "a" comes out.
    EXPECT_TRUE(StringUtils::UTF8ToUTF16(std::string("a\0b", 3), utf16));
    EXPECT_EQ(utf16, u"a");
}

TEST(ConvertUTFTest, StopsAtAFullTargetWithoutSplittingASequence) {
    // 'a' takes the first unit; the emoji needs a surrogate pair but only one unit is left, so
    // neither half is written and the source stops at the emoji's lead byte.
    const Bytes emoji = {'a', 0xF0, 0x9F, 0x98, 0x80};
    char16_t target[2] = {};
    const std::uint8_t* source = emoji.data();
    char16_t* cursor = target;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, emoji.data() + emoji.size(), &cursor, target + 2, ConversionFlags::strict),
              ConversionResult::targetExhausted);
    EXPECT_EQ(source, emoji.data() + 1);
    EXPECT_EQ(cursor, target + 1);

    // The emoji needs 4 bytes and only 3 fit, so nothing is written and the input cursor does not
    // move.
    const std::u16string pair = u"\U0001F600";
    std::uint8_t bytes[3] = {};
    const char16_t* in = pair.data();
    std::uint8_t* outCursor = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&in, pair.data() + pair.size(), &outCursor, bytes + 3, ConversionFlags::strict),
              ConversionResult::targetExhausted);
    EXPECT_EQ(in, pair.data());
    EXPECT_EQ(outCursor, bytes);
}

TEST(ConvertUTFTest, LenientModeReplacesInsteadOfStopping) {
    // In lenient mode the high surrogate without a low one becomes U+FFFD, EF BF BD in UTF-8, and
    // the result is still ok.
    const std::u16string utf16 = {0xD800, u'a'};
    std::uint8_t bytes[8] = {};
    const char16_t* in = utf16.data();
    std::uint8_t* out = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&in, utf16.data() + 2, &out, bytes + 8, ConversionFlags::lenient),
              ConversionResult::ok);
    const std::string replaced(reinterpret_cast<char*>(bytes), static_cast<size_t>(out - bytes));
    EXPECT_EQ(replaced, std::string("\xEF\xBF\xBD") + "a"); // U+FFFD, then the letter

    // E0 needs a second byte from A0 to BF, so E0 alone is one bad part and the stray 80 another,
    // giving two U+FFFD before 'a'.
    const Bytes utf8 = {0xE0, 0x80, 'a'}; // a bad second byte: one replacement per maximal bad part
    char32_t units[4] = {};
    const std::uint8_t* source = utf8.data();
    char32_t* cursor = units;
    EXPECT_EQ(ConvertUTF8toUTF32(&source, utf8.data() + utf8.size(), &cursor, units + 4, ConversionFlags::lenient),
              ConversionResult::ok);
    EXPECT_EQ(std::u32string(units, cursor), (std::u32string{0xFFFD, 0xFFFD, U'a'}));
}

// The length must be exactly one sequence's length: 2 or 0 for a 3-byte lead fails, and "ab" fails
// because 'a' is a complete 1-byte sequence.
TEST(ConvertUTFTest, IsLegalUTF8ChecksExactlyOneSequence) {
    const Bytes ideograph = {0xE4, 0xB8, 0xAD};
    EXPECT_TRUE(isLegalUTF8(ideograph.data(), 3));
    EXPECT_FALSE(isLegalUTF8(ideograph.data(), 2));
    EXPECT_FALSE(isLegalUTF8(ideograph.data(), 0));
    const Bytes overlong = {0xC0, 0x80};
    EXPECT_FALSE(isLegalUTF8(overlong.data(), 2));
    const Bytes twoLetters = {'a', 'b'};
    EXPECT_FALSE(isLegalUTF8(twoLetters.data(), 2));
}

TEST(ConvertUTFTest, WideConversionWidths) {
    // 5 bytes, and width 1 copies them verbatim, advancing the cursor by 5.
    const std::string source = "\xC3\xA9t\xC3\xA9"; // "ete" with two acute accents
    char copy[8] = {};
    char* out = copy;
    const std::uint8_t* error = nullptr;
    EXPECT_TRUE(ConvertUTF8toWide(1, source, out, error));
    EXPECT_EQ(out, copy + source.size());
    EXPECT_EQ(std::string(copy, source.size()), source);

    char* untouched = copy;
    // Width 3 returns true and leaves the cursor where it was, so nothing is written.
    EXPECT_TRUE(ConvertUTF8toWide(3, source, untouched, error));
    EXPECT_EQ(untouched, copy);

    // The valid "ok" is not written either: on failure the cursor stays at the start, and error
    // points at byte 2, the overlong lead 0xC0.
    const std::string bad = "ok\xC0\x80";
    char16_t units[8] = {};
    char* out16 = reinterpret_cast<char*>(units);
    EXPECT_FALSE(ConvertUTF8toWide(2, bad, out16, error));
    EXPECT_EQ(out16, reinterpret_cast<char*>(units));
    EXPECT_EQ(error, reinterpret_cast<const std::uint8_t*>(bad.data()) + 2);
}

} // namespace
} // namespace gale

// One policy for text stored or shown as UTF-8: a U+FFFD for each byte that starts no well-formed
// sequence, the bytes after it read afresh; well-formed text unchanged.
TEST(ConvertUTFTest, MendingReplacesEachByteThatStartsNoSequence) {
    using gale::isUTF8;
    using gale::mendedUTF8;
    // The three bytes of U+FFFD in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string text;
        std::string mended;
    } cases[] = {
        {"", ""},
        {"plain \xE4\xB8\xAD \xF0\x9F\x98\x80", "plain \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"bad\xFF\xFE\xC0Name", "bad" + fffd + fffd + fffd + "Name"},
        {"\xE4\xB8", fffd + fffd},                     // cut short: each byte on its own
        {"\xED\xA0\x80", fffd + fffd + fffd},          // an encoded surrogate
        {"\x80\xE4\xB8\xAD", fffd + "\xE4\xB8\xAD"},   // a stray continuation before a whole sequence
        {"\xC0\x80", fffd + fffd},                     // overlong
    };
    // The last check ties the two functions together: text counts as UTF-8 exactly when mending
    // leaves it unchanged, and mended text always counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mendedUTF8(c.text), c.mended);
        EXPECT_TRUE(isUTF8(mendedUTF8(c.text)));
        EXPECT_EQ(isUTF8(c.text), c.text == c.mended);
    }
}
