// The log line: cut at its limit with one newline, a repeated failure counted, and text from outside
// (names in files, server replies) shown with its control characters and line separators escaped, so
// that one call is one line.
#include "core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

// Records the lines logged while it lives.
class LogLines {
public:
    LogLines() {
        detail::setLogObserver([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { detail::setLogObserver({}); }
    std::vector<std::string> lines;
};

TEST(LogTest, CutsLongLinesAndAppendsNewline) {
    std::vector<std::string> lines;
    detail::setLogObserver([&](std::string_view line) { lines.emplace_back(line); });
    log("value %d", 42);
    std::string huge(20000, 'x');
    log("%s", huge.c_str());
    detail::setLogObserver({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "value 42\n");
    EXPECT_EQ(lines[1].size(), static_cast<size_t>(kMaxLogLength) + 1);
    EXPECT_EQ(lines[1].back(), '\n');
}

// A failure met every frame for a minute (3,600 times) costs 12 lines: the first as it stands, then
// its count at each power of two. Each place keeps its own count.
TEST(LogTest, ARepeatedFailureIsLoggedOnceThenCountedAtPowersOfTwo) {
    std::vector<std::string> lines;
    detail::setLogObserver([&](std::string_view line) { lines.emplace_back(line); });
    RepeatedLog stuck;
    RepeatedLog other;
    for (int frame = 0; frame < 3600; ++frame) {
        stuck.log("Stuck: cannot grow to %d", 19166);
    }
    other.log("Other: %s", "first");
    detail::setLogObserver({});
    EXPECT_EQ(stuck.count(), 3600u);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Stuck: cannot grow to 19166\n");
    EXPECT_EQ(lines[1], "Stuck: cannot grow to 19166 (2 times so far)\n");
    EXPECT_EQ(lines[2], "Stuck: cannot grow to 19166 (4 times so far)\n");
    EXPECT_EQ(lines[11], "Stuck: cannot grow to 19166 (2048 times so far)\n");
    EXPECT_EQ(lines[12], "Other: first\n");
}

TEST(LogTest, TextFromOutsideStaysOnOneLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"newline", "name 1\nFORGED-LINE: injected 1", "name 1\\nFORGED-LINE: injected 1"},
        {"carriage return", "ok\rFORGED", "ok\\rFORGED"},
        {"tab", "a\tb", "a\\tb"},
        {"escape and other C0", "\x1b[2J\x01 x", "\\x1b[2J\\x01 x"},
        {"delete", "a\x7f!", "a\\x7f!"},
        {"line separator", "a\u2028FORGED", "a\\u2028FORGED"},
        {"paragraph separator", "a\u2029FORGED", "a\\u2029FORGED"},
        {"next line", "a\u0085FORGED", "a\\u0085FORGED"},
        {"other C1", "a\u009b[2J", "a\\u009b[2J"},
        {"plain", "Leaderboard zvk.weekly, today: 3 scores", "Leaderboard zvk.weekly, today: 3 scores"},
        // Multibyte text stays as it is, though its bytes may hold 0x85 (U+2026, U+00C5) or 0xE2 0x80.
        {"UTF-8", "李雷 … Å ü 🎮", "李雷 … Å ü 🎮"},
        {"backslashes as they stand", "C:\\new \\u2028", "C:\\new \\u2028"},
        // Bytes that are no UTF-8 are shown as bytes: a lone 0x85 is NEL to a Latin-1 reader.
        {"stray bytes", "a\x85 b\xe2\x80 c\xff d\xc0\x8a e\xed\xa0\x80",
         "a\\x85 b\\xe2\\x80 c\\xff d\\xc0\\x8a e\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        gale::log("  1. %.*s %d", static_cast<int>(c.text.size()), c.text.data(), 42);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "  1. " + c.shown + " 42\n");
    }
}

// The limit holds for the line as shown: an escape is not cut in half, nor is a character.
TEST(LogTest, AnEscapedLineIsCutAtTheLimitBetweenCharacters) {
    const std::string full(kMaxLogLength - 1, 'a');
    std::string escapedHalf; // "\\n" as often as it fits
    for (int i = 0; i < kMaxLogLength / 2; ++i) {
        escapedHalf += "\\n";
    }
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain at the limit", full + "b", full + "b"},
        {"an escape that does not fit", full + "\n", full},
        {"escapes past the limit", std::string(kMaxLogLength, '\n'), escapedHalf},
        {"a character cut by the limit", full + "李", full},
        {"a character that fits", std::string(kMaxLogLength - 3, 'a') + "李",
         std::string(kMaxLogLength - 3, 'a') + "李"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        gale::log("%s", c.text.c_str());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.shown + "\n");
    }
}

TEST(LogTest, EscapedTextForOtherStreams) {
    EXPECT_EQ(escapeLogText("line 3: 5 tap 1\r\n2\u2028"), "line 3: 5 tap 1\\r\\n2\\u2028");
    EXPECT_EQ(escapeLogText("李雷"), "李雷");
}

} // namespace
} // namespace gale
