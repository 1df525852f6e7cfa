// The local leaderboard file: scores kept newest last up to the cap, and a file that is not a board
// (truncated, of the wrong type, oversized) read as an empty board, moved aside and replaced.
#include "bridge/Leaderboard.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using gale::bridge::Leaderboard;
using gale::bridge::LeaderboardEntry;

namespace {

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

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
