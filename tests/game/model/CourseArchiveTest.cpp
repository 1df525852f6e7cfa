#include "model/CourseArchive.h"

#include "game/support/CourseZip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CourseArchiveTest, EntryNamesFollowTheWeekday) {
    EXPECT_EQ(courseEntryName(false, 3), "all.json");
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
    EXPECT_FALSE(readCourseEntry(archive, "empty.json", out));
    EXPECT_FALSE(readCourseEntry(archive, "AT.json", out)); // names are exact
    EXPECT_FALSE(readCourseEntry(archive.substr(0, archive.size() - 10), "at.json", out));
    std::string damaged = archive;
    // A byte inside the first entry's data (after its local header, name and extra field).
    const auto field = [&](int at) {
        return static_cast<unsigned char>(archive[at]) | static_cast<unsigned char>(archive[at + 1]) << 8;
    };
    damaged[static_cast<std::size_t>(30 + field(26) + field(28) + 4)] ^= 0x55;
    EXPECT_FALSE(readCourseEntry(damaged, "at.json", out));
}

TEST(CourseArchiveTest, EntriesAreStoredOrDeflated) {
    const std::string text = R"([{"lvl":0}])";
    std::string out;
    EXPECT_TRUE(readCourseEntry(gametest::makeZip({{"a.json", text}}), "a.json", out));
    EXPECT_EQ(out, text);
    const std::string stored = gametest::makeZip({{"a.json", text}}, false);
    EXPECT_TRUE(readCourseEntry(stored, "a.json", out));
    EXPECT_EQ(out, text);
    // The stored entry marked LZMA (method 14) in its local and central headers.
    std::string lzma = stored;
    lzma[8] = 14;
    const std::size_t central = lzma.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    lzma[central + 10] = 14;
    EXPECT_FALSE(readCourseEntry(lzma, "a.json", out));
}

TEST(CourseArchiveTest, AnArchiveListingTooManyEntriesIsRefusedWhole) {
    // A usable archive padded with small entries: at the cap it is read, one more and nothing is.
    for (const unsigned total : {kMaxCourseArchiveEntries, kMaxCourseArchiveEntries + 1}) {
        SCOPED_TRACE(total);
        gametest::ZipEntries entries = gametest::usableEntries();
        for (auto i = static_cast<unsigned>(entries.size()); i < total; ++i) {
            entries.emplace_back("pad" + std::to_string(i) + ".txt", "x");
        }
        const std::string archive = gametest::makeZip(entries);
        std::string out;
        EXPECT_EQ(readCourseEntry(archive, "all.json", out), total <= kMaxCourseArchiveEntries);
        EXPECT_EQ(isUsableCourseArchive(archive), total <= kMaxCourseArchiveEntries);
    }
}

TEST(CourseArchiveTest, ThePackagedArchiveAndTheDocsExampleAreUsable) {
    for (const std::string& path : {std::string(GALE_RESOURCE_DIR) + "/maps.dat", std::string(GALE_EXAMPLE_COURSE)}) {
        SCOPED_TRACE(path);
        const std::string archive = gale::test::readFile(path);
        ASSERT_FALSE(archive.empty());
        EXPECT_TRUE(isUsableCourseArchive(archive));
    }
}

} // namespace
