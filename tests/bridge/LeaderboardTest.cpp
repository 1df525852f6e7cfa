// The local leaderboard file: scores kept newest last up to the cap, an entry that cannot be read
// skipped without costing the others (read, and kept when the next score is written), and a file that
// is not a board (of the wrong type, oversized) read as an empty board, moved aside and replaced.
#include "bridge/Leaderboard.h"

#include "core/ConvertUTF.h"
#include "core/FileIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using gale::bridge::Leaderboard;
using gale::bridge::LeaderboardEntry;
using gale::test::LogLines;

namespace {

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
        {"an opening bracket alone", "["},
        {"one damaged entry alone", "[\n" + std::string(R"({"board":"zvk.weekly","score":3,"player":"p",)") + "\n]\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        gale::test::writeFile(path, c.text);
        Leaderboard board(path);
        EXPECT_TRUE(board.entries().empty());
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        ASSERT_EQ(board.entries().size(), 1u);
        EXPECT_EQ(board.entries()[0].score, 12);
        EXPECT_EQ(gale::test::readFile(path + ".bad"), c.text); // kept aside as it was
    }
}

// Damage anywhere in the list costs only the damaged entries: every whole entry before and after it is
// shown, one log line per read counts what was skipped (exactly, with the index the first held, where
// the file is one entry a line; "about" so many where it is not), and all of them are kept when the
// next score is written, the damaged file copied aside as it was.
TEST(LeaderboardTest, AnEntryThatCannotBeReadCostsNoOther) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::int64_t> scores;
        std::string logged; // a part of the log line
    };
    const std::string bad = ": 1 entry that cannot be read skipped (the first at index 1)";
    const std::string twoBad = ": 2 entries that cannot be read skipped (the first at index 1)";
    const std::string aboutBad = ": about 1 entry that cannot be read skipped (the first at index 1)";
    const std::string stray = "text that belongs to no entry passed over";
    // The list with `middle` between the first good entry and the others, one entry a line.
    const auto around = [](const std::string& middle) {
        return "[\n" + kFirst + ",\n" + middle + ",\n" + kSecond + ",\n" + kThird + "\n]\n";
    };
    // The same with the line of an entry between them, comma and all, become `line`.
    const auto replacing = [](const std::string& line) {
        return "[\n" + kFirst + ",\n" + line + "\n" + kSecond + ",\n" + kThird + "\n]\n";
    };
    const std::string openBracket = R"({"board":"zvk.weekly","score":5,"player":"x","extra":[1,2,"time":1})";
    const std::string openBrace = R"({"board":"zvk.weekly","score":5,"player":"x","extra":{"a":1,"time":1})";
    const std::string openQuote = R"({"board":"zvk.weekly","score":5,"player":"x,"time":1})";
    // An entry that ends in an array left open, and a later one that starts with its close: together
    // they would read as one value holding the entries between them.
    const std::string opensArray = R"({"board":"zvk.weekly","player":"a","score":5,{"x":[0,)";
    const std::string closesArray = R"(0]}oard":"zvk.weekly","player":"d","score":6,"time":1})";
    const Case kCases[] = {
        // Whole objects that are no entry.
        {"score past 64 bits", around(R"({"board":"zvk.weekly","score":9223372036854775808,"player":"x","time":1})"),
         {1, 2, 3}, bad},
        {"fractional score", around(R"({"board":"zvk.weekly","score":2.5,"player":"x","time":1})"), {1, 2, 3}, bad},
        {"player not a text", around(R"({"board":"zvk.weekly","score":5,"player":7,"time":1})"), {1, 2, 3}, bad},
        {"lone surrogate", around(R"({"board":"zvk.weekly","score":5,"player":"\ud800x","time":1})"), {1, 2, 3}, bad},
        {"name not UTF-8", around("{\"board\":\"zvk.weekly\",\"score\":5,\"player\":\"\xff\xfe\xc0 x\",\"time\":1}"),
         {1, 2, 3}, bad},
        {"no time", around(R"({"board":"zvk.weekly","score":5,"player":"x"})"), {1, 2, 3}, bad},
        // The list stops being JSON inside an entry.
        {"bracket left open", around(openBracket), {1, 2, 3}, bad},
        {"brace left open", around(openBrace), {1, 2, 3}, bad},
        {"quote left open", around(openQuote), {1, 2, 3}, bad},
        {"the first entry", "[\n" + openBrace + ",\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]\n",
         {1, 2, 3}, ": 1 entry that cannot be read skipped (the first at index 0)"},
        {"the last entry", "[\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + ",\n" + openQuote + "\n]\n", {1, 2, 3},
         ": 1 entry that cannot be read skipped (the first at index 3)"},
        {"a name holding ',{' again and again",
         around(R"({"board":"zvk.weekly","player":",{,{,{,{,{","score":5,"time":1,)"), {1, 2, 3}, bad},
        {"two in a row", around(openBracket + ",\n" + openQuote), {1, 2, 3}, twoBad},
        {"two with whole entries between", "[\n" + kFirst + ",\n" + opensArray + "\n" + kSecond + ",\n" + kThird +
         ",\n" + closesArray + ",\n" + kFirst + "\n]\n", {1, 2, 3, 1},
         ": 2 entries that cannot be read skipped (the first at index 1)"},
        {"two neighbours run together", around(R"({"board":"zvk.weekly","player":"b","score":5,"time":2   ,)"
                                               "\n" R"(  "player":"c","score":6,"time":3})"),
         {1, 2, 3}, twoBad},
        // One entry a line, a line that holds no whole entry and more than the list's punctuation held
        // one entry, whatever remains of it: a value, a bracket, the keys of another, or none.
        {"a line become 0", replacing("0"), {1, 2, 3}, bad},
        {"a line become '[0,'", replacing("[0,"), {1, 2, 3}, bad},
        {"a line become a quote", replacing("\""), {1, 2, 3}, bad},
        {"not an object", around("5"), {1, 2, 3}, bad},
        {"a line that opens an array", around("[0"), {1, 2, 3}, bad},
        {"a lost line, then an entry damaged", "[\n" + kFirst + ",\n0\n" + kSecond + ",\n" + openQuote + ",\n" +
         kThird + "\n]\n", {1, 2, 3}, twoBad},
        {"two neighbours whose remains name each key once",
         around(R"({"board":"zvk.weekly","score":5,"player":"b",)" "\n" R"("c","time":3})"), {1, 2, 3}, twoBad},
        {"a name whose escapes were damaged",
         around(R"({"board":"zvk.weekly","score":5,"player":"a "board": "score": b","time":1})"), {1, 2, 3}, bad},
        // Not one entry a line: the lines tell nothing, and the count is a guess from the members left.
        {"a bracket left open on one line", "[" + kFirst + "," + openBracket + "," + kSecond + "," + kThird + "]",
         {1, 2, 3}, aboutBad},
        {"two neighbours on one line", "[" + kFirst + R"(,{"board":"zvk.weekly","score":5,,"player":"x","time":1},)" +
         kSecond + "," + kThird + "]", {1, 2, 3}, aboutBad},
        {"entries over several lines",
         "[\n  " + kFirst + ",\n  {\n    \"board\": \"zvk.weekly\",\n    \"extra\": [\n  },\n  {\n    \"board\": "
         "\"zvk.weekly\", \"score\": 4,\n    \"player\": \"p\", \"time\": 1\n  }\n]\n",
         {1, 4}, aboutBad},
        // The list's own punctuation is wrong, or other text stands where an entry is expected: no
        // entry is lost.
        {"two without a comma", "[\n" + kFirst + "\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]\n",
         {1, 1, 2, 3}, stray},
        {"an empty element", around(""), {1, 2, 3}, stray},
        {"a colon for a comma", "[\n" + kFirst + ":\n" + kSecond + ",\n" + kThird + "\n]\n", {1, 2, 3}, stray},
        {"a colon for a comma on one line", "[" + kFirst + ":" + kSecond + "," + kThird + "]", {1, 2, 3}, stray},
        {"a word beside an entry", around(kFirst + " note: x"), {1, 1, 2, 3}, stray},
        {"a note after the list", "[\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]\nnote: x\n", {1, 2, 3},
         stray},
        {"a note after the list on one line", "[" + kFirst + "," + kSecond + "," + kThird + "] note: x", {1, 2, 3},
         stray},
        {"nested past the depth limit", around(std::string(40, '[') + std::string(40, ']')), {1, 2, 3}, stray},
        {"closed twice", around(R"x({"board":"zvk.weekly","score":5,"player":"x","time":1}})x"), {1, 5, 2, 3}, stray},
        {"a bracket too many", "[" + kFirst + "],\n" + kSecond + ",\n" + kThird + "]", {1, 2, 3}, stray},
        {"a bracket too many before an entry", "[\n" + kFirst + ",\n[" + kSecond + ",\n" + kThird + "\n]\n",
         {1, 2, 3}, stray},
        {"the list nested twice", "[[\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]]\n", {1, 2, 3}, stray},
        {"a byte before the list", "x[\n" + kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]\n", {1, 2, 3}, stray},
        {"no opening bracket", kFirst + ",\n" + kSecond + ",\n" + kThird + "\n]\n", {1, 2, 3}, stray},
        {"a lone quote on one line", "[" + kFirst + ",\"," + kSecond + "," + kThird + "]", {1, 2, 3}, stray},
        {"a comma become a bracket on one line", "[" + kFirst + "," + kSecond + "]" + kThird + "," + kFirst + "]",
         {1, 2, 3, 1}, stray},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        gale::test::writeFile(path, c.text);
        Leaderboard board(path);
        {
            LogLines log;
            const std::vector<LeaderboardEntry> shown = board.entries();
            EXPECT_EQ(scoresOf(shown), c.scores);
            ASSERT_GE(shown.size(), 2u);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
            // Punctuation is named only where some is wrong.
            EXPECT_EQ(log.lines()[0].find(stray) != std::string::npos, c.logged == stray) << log.lines()[0];
            EXPECT_EQ(log.lines()[0].find("cut short"), std::string::npos) << log.lines()[0]; // each list is closed
        }
        {
            LogLines log;
            ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
            EXPECT_EQ(log.lines().size(), 1u);
        }
        std::vector<std::int64_t> after = c.scores;
        after.push_back(12);
        const std::vector<LeaderboardEntry> kept = board.entries();
        EXPECT_EQ(scoresOf(kept), after);
        for (const LeaderboardEntry& entry : kept) {
            EXPECT_EQ(entry.player, entry.score == 2 ? kSecondName : entry.score == 3 ? "李雷" : entry.player);
        }
        EXPECT_EQ(gale::test::readFile(path + ".bad"), c.text); // kept aside as it was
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
        {"followed by other text", whole + "]", {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        gale::test::writeFile(path, c.text);
        Leaderboard board(path);
        LogLines log;
        EXPECT_EQ(scoresOf(board.entries()), c.scores);
        EXPECT_EQ(log.lines().size(), 1u);
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        std::vector<std::int64_t> after = c.scores;
        after.push_back(12);
        EXPECT_EQ(scoresOf(board.entries()), after);
        EXPECT_EQ(gale::test::readFile(path + ".bad"), c.text);
    }
}

// Each damaged file kept aside takes a name of its own: a later damage never overwrites an earlier one.
TEST(LeaderboardTest, AFileKeptAsideIsNeverOverwritten) {
    gale::test::TempDir data;
    const std::string path = data.file("leaderboard.json");
    Leaderboard board(path);
    const std::string texts[] = {"[" + kFirst + ",{\"board\":[", "not a board", "[" + kFirst + "," + kFirst + "}]"};
    for (const std::string& text : texts) {
        gale::test::writeFile(path, text);
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
    }
    EXPECT_EQ(gale::test::readFile(path + ".bad"), texts[0]);
    EXPECT_EQ(gale::test::readFile(path + ".bad.1"), texts[1]);
    EXPECT_EQ(gale::test::readFile(path + ".bad.2"), texts[2]);
    EXPECT_EQ(scoresOf(board.entries()), (std::vector<std::int64_t>{1, 1, 12}));
}

// A damaged file's bytes stay in the folder whatever was kept aside before: bytes kept already take no
// new name, and with every name of the series taken the copy set aside first makes room.
TEST(LeaderboardTest, ADamagedFilesBytesStayInTheFolderAtTheBound) {
    gale::test::TempDir data;
    const std::string path = data.file("leaderboard.json");
    const auto aside = [&path](int i) { return path + ".bad" + (i == 0 ? "" : "." + std::to_string(i)); };
    constexpr int kKept = 100;
    for (int i = 0; i < kKept; ++i) {
        gale::test::writeFile(aside(i), "kept " + std::to_string(i));
    }
    const auto copiesHolding = [&](const std::string& prefix) {
        int count = 0;
        for (int i = 0; i < kKept; ++i) {
            count += gale::test::readFile(aside(i)).rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    };
    Leaderboard board(path);
    const std::string damaged = "[\n" + kFirst + ",\n{\"board\":[\n]\n";
    // The log line names the copy, and says when the bytes that name held before made room.
    const struct {
        std::string text;
        std::string keptAs; // the log's words before the name
        bool madeRoom;
    } cases[] = {{damaged, "kept as ", true}, {"not a board", "moved aside to ", true}, {damaged, "kept as ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gale::test::writeFile(path, c.text);
        LogLines log;
        ASSERT_TRUE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        ASSERT_EQ(copiesHolding(c.text), 1);
        int held = 0;
        while (gale::test::readFile(aside(held)) != c.text) {
            ++held;
        }
        EXPECT_TRUE(log.contains(c.keptAs + aside(held) + (c.madeRoom ? gale::kAsideMadeRoomNote : "")));
        EXPECT_EQ(log.contains(gale::kAsideMadeRoomNote), c.madeRoom);
    }
    EXPECT_EQ(copiesHolding("kept "), kKept - 2); // the third was kept already
    EXPECT_FALSE(std::filesystem::exists(aside(kKept)));
    EXPECT_EQ(scoresOf(board.entries()), (std::vector<std::int64_t>{1, 12}));
}

// A file that cannot be kept aside (every name of the series is a folder, so neither a copy nor a move
// can be made) is never replaced: the report is refused and logged, and the file's bytes stay as they were.
TEST(LeaderboardTest, AFileThatCannotBeKeptAsideStaysAsItIs) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case kCases[] = {
        {"damaged, to be copied aside", "[\n" + kFirst + ",\n{\"board\":[\n]\n"},
        {"not a board, to be moved aside", "not a board"},
        {"oversized, to be moved aside", "[" + std::string(Leaderboard::kMaxFileBytes, ' ') + "]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        const std::string path = data.file("leaderboard.json");
        std::filesystem::create_directory(path + ".bad");
        for (int i = 1; i < 100; ++i) {
            std::filesystem::create_directory(path + ".bad." + std::to_string(i));
        }
        gale::test::writeFile(path, c.text);
        Leaderboard board(path);
        LogLines log;
        EXPECT_FALSE(board.report({"zvk.weekly", 12, "p", 1700000000}));
        EXPECT_TRUE(log.contains("Leaderboard: " + path));
        EXPECT_TRUE(log.contains("stays as it is"));
        EXPECT_EQ(gale::test::readFile(path), c.text);
        EXPECT_FALSE(std::filesystem::exists(path + ".bad.100"));
    }
}

// The file is written one entry a line and always as UTF-8 JSON: a new name whose bytes are not UTF-8
// is mended, so the file reads back whole (also for a strict reader) and damage stays on its line.
TEST(LeaderboardTest, TheFileIsWrittenOneEntryALineInUTF8) {
    gale::test::TempDir data;
    const std::string path = data.file("leaderboard.json");
    Leaderboard board(path);
    ASSERT_TRUE(board.report({"zvk.weekly", 1, "line\nbreak \"quoted\" 李雷", 1700000000}));
    ASSERT_TRUE(board.report({"zvk.weekly", 2, "bad \xff\xc0 bytes", 1700000000}));
    const std::string text = gale::test::readFile(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text; // "[", two entries, "]"
    EXPECT_TRUE(gale::isUTF8(text)) << text;
    LogLines log;
    const std::vector<LeaderboardEntry> read = board.entries();
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].player, "line\nbreak \"quoted\" 李雷");
    EXPECT_EQ(read[1].player, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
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
    gale::test::writeFile(board.path(), text + "]");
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
