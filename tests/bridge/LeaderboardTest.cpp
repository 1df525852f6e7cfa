// The local leaderboard file: scores kept newest last up to the cap, an entry that cannot be read
// skipped without costing the others (read, and kept when the next score is written), and a file that
// is not a board (of the wrong type, oversized) read as an empty board, moved aside and replaced.
#include "bridge/Leaderboard.h"

#include "core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using gale::bridge::Leaderboard;
using gale::bridge::LeaderboardEntry;

namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The log lines written while it lives.
class LogLines {
public:
    LogLines() {
        gale::detail::setLogObserver([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { gale::detail::setLogObserver({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines;
};

std::string entryText(std::int64_t score, const std::string& player) {
    return R"({"board":"zvk.weekly","score":)" + std::to_string(score) + R"(,"player":")" + player +
           R"(","time":1700000000})";
}

// Three good entries (one name holding the characters that end strings, entries and lists) and the
// scores they hold.
const std::string kFirst = entryText(1, "ada");
const std::string kSecondName = "a \"],[{\\ b";
const std::string kSecond = entryText(2, "a \\\"],[{\\\\ b"); // the name written as JSON
const std::string kThird = entryText(3, "李雷");

std::vector<std::int64_t> scoresOf(const std::vector<LeaderboardEntry>& entries) {
    std::vector<std::int64_t> scores;
    for (const LeaderboardEntry& entry : entries) {
        scores.push_back(entry.score);
    }
    return scores;
}

TEST(LeaderboardTest, ABrokenFileIsAnEmptyBoardMovedAsideAndTheNextScoreIsWritten) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case kCases[] = {
        {"truncated", R"([{"board":"zvk.weekly","score":3,"pla)"},
        {"object root", R"({"board":"zvk.weekly","score":3})"},
        {"score as text", R"([{"board":"zvk.weekly","score":"3","player":"p","time":1}])"},
        {"entry not an object", R"([1,2,3])"},
        {"oversized", "[" + std::string(Leaderboard::kMaxFileBytes, ' ') + "]"},
        {"binary", std::string("\0\xff\x01[", 4)},
        {"nested past the depth limit", std::string(17, '[') + "]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        writeText(path, c.text);
        Leaderboard board(path);
        EXPECT_TRUE(board.entries().empty());
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        ASSERT_EQ(board.entries().size(), 1u);
        EXPECT_EQ(board.entries()[0].score, 12);
        EXPECT_EQ(gale::test::readFile(path + ".bad"), c.text); // kept aside as it was
    }
}

// One entry that cannot be read is skipped with one log line per read; the others are shown, and all
// of them are kept when the next score is written, the damaged file copied aside as it was.
TEST(LeaderboardTest, AnEntryThatCannotBeReadCostsNoOther) {
    struct Case {
        const char* name;
        std::string bad; // the entry between the first good one and the second
    };
    const Case kCases[] = {
        {"score past 64 bits", R"({"board":"zvk.weekly","score":9223372036854775808,"player":"x","time":1})"},
        {"fractional score", R"({"board":"zvk.weekly","score":2.5,"player":"x","time":1})"},
        {"player not a text", R"({"board":"zvk.weekly","score":5,"player":7,"time":1})"},
        {"lone surrogate", R"({"board":"zvk.weekly","score":5,"player":"\ud800x","time":1})"},
        {"no time", R"({"board":"zvk.weekly","score":5,"player":"x"})"},
        {"not an object", "5"},
        {"empty", ""},
        {"two without a comma", kFirst + " " + kFirst},
        {"nested past the depth limit", std::string(40, '[') + std::string(40, ']')},
        {"closed twice", R"x({"board":"zvk.weekly","score":5,"player":"x","time":1}})x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        const std::string text = "[" + kFirst + ",\n" + c.bad + ",\n" + kSecond + "," + kThird + "]\n";
        writeText(path, text);
        Leaderboard board(path);
        {
            LogLines log;
            const std::vector<LeaderboardEntry> shown = board.entries();
            EXPECT_EQ(scoresOf(shown), (std::vector<std::int64_t>{1, 2, 3}));
            ASSERT_EQ(shown.size(), 3u);
            EXPECT_EQ(shown[1].player, kSecondName);
            EXPECT_EQ(shown[2].player, "李雷");
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find("1 entry that cannot be read skipped (the first at index 1)"),
                      std::string::npos)
                << log.lines[0];
        }
        {
            LogLines log;
            ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
            EXPECT_EQ(log.lines.size(), 1u);
        }
        EXPECT_EQ(scoresOf(board.entries()), (std::vector<std::int64_t>{1, 2, 3, 12}));
        EXPECT_EQ(gale::test::readFile(path + ".bad"), text); // kept aside as it was
    }
}

// A file cut short keeps its whole entries before the cut; a list followed by other text keeps its
// entries and the text is kept aside when the next score is written.
TEST(LeaderboardTest, AFileCutShortKeepsItsWholeEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::int64_t> scores;
    };
    const std::string whole = "[" + kFirst + "," + kSecond + "," + kThird + "]";
    const Case kCases[] = {
        {"in the third entry", whole.substr(0, whole.find(kThird) + 20), {1, 2}},
        {"in a name", whole.substr(0, whole.find(kSecond) + 40), {1}},
        {"after a comma", whole.substr(0, whole.find(kThird)), {1, 2}},
        {"before the closing bracket", whole.substr(0, whole.size() - 1), {1, 2, 3}},
        {"after the opening bracket", "[", {}},
        {"followed by other text", whole + "]", {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        writeText(path, c.text);
        Leaderboard board(path);
        LogLines log;
        EXPECT_EQ(scoresOf(board.entries()), c.scores);
        EXPECT_EQ(log.lines.size(), 1u);
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        std::vector<std::int64_t> after = c.scores;
        after.push_back(12);
        EXPECT_EQ(scoresOf(board.entries()), after);
        EXPECT_EQ(gale::test::readFile(path + ".bad"), c.text);
    }
}

TEST(LeaderboardTest, ScoresKeepTheNewestUpToTheCapAndTodayListsTheBestFirst) {
    gale::test::TempDir data;
    Leaderboard board(data.file("leaderboard.json"));
    const std::int64_t noon = 1700000000;
    // A full board of old scores, written as a report would leave it.
    std::string text = "[";
    for (std::size_t i = 0; i < Leaderboard::kMaxEntries; ++i) {
        text += (i ? "," : "") + std::string(R"({"board":"zvk.weekly","score":)") + std::to_string(i) +
                R"(,"player":"p","time":)" + std::to_string(noon - 3 * 86400) + "}";
    }
    writeText(board.path(), text + "]");
    ASSERT_TRUE(board.report({"zvk.weekly", 5, "p", noon}));
    ASSERT_TRUE(board.report({"other", 99, "p", noon}));
    ASSERT_TRUE(board.report({"zvk.weekly", 50, "p", noon}));
    const auto all = board.entries();
    ASSERT_EQ(all.size(), Leaderboard::kMaxEntries);
    EXPECT_EQ(all.front().score, 3); // the three oldest went
    EXPECT_EQ(all.back().score, 50);
    EXPECT_FALSE(std::filesystem::exists(board.path() + ".bad"));

    const auto today = board.today("zvk.weekly", noon);
    ASSERT_EQ(today.size(), 2u);
    EXPECT_EQ(today[0].score, 50);
    EXPECT_EQ(today[1].score, 5);
}

} // namespace
