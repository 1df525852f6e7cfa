/*
 * Tests reading course entries from zip archives built in memory by gametest::makeZip. It covers
 * entry names by weekday, the entry size cap, stored and deflated entries with a log line for any
 * other method, archive comments up to the format's limit, the cap on listed entries, per-list
 * drop lines, and the archives that ship. Tests that capture log lines install an observer and
 * reset it with an empty one before they end.
 */
#include "model/CourseArchive.h"

#include "game/support/CourseZip.h"
#include "support/TestSupport.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(CourseArchiveTest, EntryNamesFollowTheWeekday) {
    EXPECT_EQ(courseEntryName(false, 3), "all.json");
    // courseWeekday turns 0 (Sunday) into 7, so the names run d1 (Monday) to d7. With false,
    // all.json is named whatever the day.
    EXPECT_EQ(courseEntryName(true, courseWeekday(0)), "d7.json"); // Sunday
    EXPECT_EQ(courseEntryName(true, courseWeekday(1)), "d1.json"); // Monday
    EXPECT_EQ(courseEntryName(true, courseWeekday(6)), "d6.json"); // Saturday
}

TEST(CourseArchiveTest, EntriesReadUpToTheSizeCap) {
    const std::string atCap(kMaxCourseEntrySize, 'a');
    const std::string archive = gametest::makeZip({{"at.json", atCap}, {"over.json", atCap + "b"}, {"empty.json", ""}});
    std::string out = "stale";
    EXPECT_TRUE(readCourseEntry(archive, "at.json", out));
    EXPECT_EQ(out, atCap);
    EXPECT_FALSE(readCourseEntry(archive, "over.json", out));
    EXPECT_TRUE(out.empty());
    // An entry with no bytes counts as a failed read.
    EXPECT_FALSE(readCourseEntry(archive, "empty.json", out));
    EXPECT_FALSE(readCourseEntry(archive, "AT.json", out)); // names are exact
    // Cutting the last 10 bytes breaks the end-of-central-directory record, and nothing can be
    // read.
    EXPECT_FALSE(readCourseEntry(archive.substr(0, archive.size() - 10), "at.json", out));
    std::string damaged = archive;
    // A byte inside the first entry's data (after its local header, name and extra field).
    const auto field = [&](int at) {
        // Reads a little-endian 16-bit header field at the given offset of the undamaged archive.
        return static_cast<unsigned char>(archive[at]) | static_cast<unsigned char>(archive[at + 1]) << 8;
    };
    // The local header has 30 fixed bytes, with the name length at offset 26 and the extra-field
    // length at 28. Adding both and 4 lands inside the entry's data, and flipping bits there makes
    // the entry fail its check.
    damaged[static_cast<std::size_t>(30 + field(26) + field(28) + 4)] ^= 0x55;
    EXPECT_FALSE(readCourseEntry(damaged, "at.json", out));
}

TEST(CourseArchiveTest, EntriesAreStoredOrDeflatedAndOtherMethodsAreNamed) {
    const std::string text = R"([{"lvl":0}])";
    std::string out;
    EXPECT_TRUE(readCourseEntry(gametest::makeZip({{"a.json", text}}), "a.json", out));
    EXPECT_EQ(out, text);
    // Passing false builds the same entry uncompressed, and it must read back identically.
    const std::string stored = gametest::makeZip({{"a.json", text}}, false);
    EXPECT_TRUE(readCourseEntry(stored, "a.json", out));
    EXPECT_EQ(out, text);
    // The stored entry marked with another method in its local and central headers.
    struct Case {
        char method;
        const char* line;
    };
    const Case cases[] = {
        {12, "MapManager: the course archive's entry a.json is compressed with bzip2 (method 12); only stored "
             "and deflated entries are read\n"},
        {14, "MapManager: the course archive's entry a.json is compressed with LZMA (method 14); only stored "
             "and deflated entries are read\n"},
        {93, "MapManager: the course archive's entry a.json is compressed with method 93; only stored and "
             "deflated entries are read\n"},
    };
    std::string lines;
    gale::detail::setLogObserver([&lines](std::string_view line) { lines += line; });
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        std::string marked = stored;
        // Offset 8 of the local header and offset 10 of the central header hold the compression
        // method, and both are changed so the two headers agree.
        marked[8] = c.method;
        const std::size_t central = marked.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        marked[central + 10] = c.method;
        lines.clear();
        EXPECT_FALSE(readCourseEntry(marked, "a.json", out));
        // Methods 12 and 14 are named, and any other method is logged by its number.
        EXPECT_EQ(lines, c.line);
    }
    gale::detail::setLogObserver({});
}

// The format allows an archive comment of up to 65,535 bytes; the end record then starts 65,557 bytes
// before the end of the archive.
TEST(CourseArchiveTest, AnArchiveCommentOfAnyLengthTheFormatAllowsIsRead) {
    const std::string plain = gametest::makeZip(gametest::usableEntries());
    // Without a comment the 22-byte end record closes the archive, and its last two bytes hold the
    // comment length.
    ASSERT_EQ(plain.compare(plain.size() - 22, 4, "PK\x05\x06"), 0);
    // With the 22-byte record, 65513 and 65514 put the record's start at 65535 and 65536 bytes
    // from the end, and 65535 at 65557, the farthest the format allows.
    for (const std::size_t length : {std::size_t{1}, std::size_t{65513}, std::size_t{65514}, std::size_t{65535}}) {
        SCOPED_TRACE(length);
        std::string archive = plain;
        // The comment length is written little-endian into the end record, then that many bytes
        // are appended.
        archive[archive.size() - 2] = static_cast<char>(length & 0xff);
        archive[archive.size() - 1] = static_cast<char>(length >> 8);
        archive.append(length, 'c');
        std::string out;
        EXPECT_TRUE(readCourseEntry(archive, "all.json", out));
        EXPECT_EQ(out, gametest::usableEntries().front().second);
        EXPECT_TRUE(isUsableCourseArchive(archive));
    }
}

TEST(CourseArchiveTest, AnArchiveListingTooManyEntriesIsRefusedWhole) {
    // A usable archive padded with small entries: at the cap it is read, one more and nothing is.
    for (const unsigned total : {kMaxCourseArchiveEntries, kMaxCourseArchiveEntries + 1}) {
        SCOPED_TRACE(total);
        gametest::ZipEntries entries = gametest::usableEntries();
        // Padding is numbered from the current count, so each name is new.
        for (auto i = static_cast<unsigned>(entries.size()); i < total; ++i) {
            entries.emplace_back("pad" + std::to_string(i) + ".txt", "x");
        }
        const std::string archive = gametest::makeZip(entries);
        std::string out;
        EXPECT_EQ(readCourseEntry(archive, "all.json", out), total <= kMaxCourseArchiveEntries);
        EXPECT_EQ(isUsableCourseArchive(archive), total <= kMaxCourseArchiveEntries);
    }
}

// Eight lists that each drop the same pattern log alike but for the list each line names.
TEST(CourseArchiveTest, EachDroppedPatternsLineNamesItsList) {
    // One object with offset and tail 0 gives a pattern 0 units long, under the 62.5 that one
    // object needs.
    const std::string noLength = R"({"lvl":0,"weight":1,"offset":0,"tail":0,"objects":[{"t":7,"offset":0,"l":true}]})";
    gametest::ZipEntries entries = gametest::usableEntries();
    std::vector<std::string> expected;
    for (auto& [name, text] : entries) {
        // Inserting before the closing bracket makes the bad pattern the last element of each
        // list. The line gives its place counted from 0.
        text.insert(text.size() - 1, "," + noLength);
        expected.push_back("MapManager: " + name +
                           ": pattern 2 dropped: it is 0 units long for 1 object (at least 62.5)\n");
    }
    std::vector<std::string> lines;
    gale::detail::setLogObserver([&lines](std::string_view line) { lines.emplace_back(line); });
    // The archive stays usable because each list still holds its good patterns.
    EXPECT_TRUE(isUsableCourseArchive(gametest::makeZip(entries)));
    gale::detail::setLogObserver({});
    EXPECT_EQ(lines, expected);
}

// Both play as written: no pattern of theirs is too short or too dense to be kept.
TEST(CourseArchiveTest, ThePackagedArchiveAndTheDocsExampleAreUsableAndKeepEveryPattern) {
    std::string lines;
    gale::detail::setLogObserver([&lines](std::string_view line) { lines += line; });
    // Both paths come from build-time macros: the shipped maps.dat and the documentation's example
    // course.
    for (const std::string& path : {std::string(GALE_RESOURCE_DIR) + "/maps.dat", std::string(GALE_EXAMPLE_COURSE)}) {
        SCOPED_TRACE(path);
        const std::string archive = gale::test::readFile(path);
        ASSERT_FALSE(archive.empty());
        lines.clear();
        EXPECT_TRUE(isUsableCourseArchive(archive));
        // Any drop fails the test, and the captured lines are printed with it.
        EXPECT_EQ(lines.find("dropped"), std::string::npos) << lines;
    }
    gale::detail::setLogObserver({});
}

} // namespace
