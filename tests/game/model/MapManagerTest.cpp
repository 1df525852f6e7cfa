/*
 * Tests the course manager that reads pattern lists from a zip archive, taking a downloaded one at
 * the writable path before the packaged one. The fixture writes a usable packaged archive,
 * collects every log line, and builds each manager from a Setup that shares a manual clock fixed
 * on a Sunday evening, a seeded random source, in-memory settings and a download hook that only
 * records each request. Tests call load and nextPattern, or call the recorded accept, done and
 * refused callbacks by hand in place of a real transfer. They then check the drawn pattern names,
 * whether the writable file still exists, and the stored build and refused numbers.
 */
#include "model/MapManager.h"

#include "model/CourseArchive.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"

#include "game/support/CourseZip.h"
#include "support/TestSupport.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

using gametest::coinPattern;
using gametest::makeZip;
using gametest::usableEntries;
using gametest::withEntry;

using FakeSettings = gametest::MemoryCourseSettings;

// One recorded download request: the url and target path plus the three callbacks the manager
// handed over, kept so a test can call them later, even after the manager has been destroyed.
struct DownloadCall {
    std::string url;
    std::string path;
    std::function<void(int)> done;
    std::function<bool(const std::string&)> accept;
    std::function<void(int)> refused;
};

// Sets TZ for its lifetime and calls tzset so local-time conversion follows that zone; the
// destructor unsets TZ and does not bring back any earlier value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        unsetenv("TZ");
        tzset();
    }
};

// 1970-01-04, a Sunday, at 20:00 UTC.
constexpr std::int64_t kSundayEvening = 3 * 86400 + 20 * 3600;

class MapManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with a usable packaged archive, so a rejected downloaded one always
        // has something to fall back to.
        gale::test::writeFile(packagedPath, makeZip(usableEntries()));
        // The observer captures this, so TearDown must clear it before the fixture goes away;
        // lines are appended to logLines so tests can search for a message with find.
        gale::detail::setLogObserver([this](std::string_view line) { logLines += line; });
    }
    void TearDown() override { gale::detail::setLogObserver({}); }

    // Every manager built from this shares the fixture's clock, random, settings and paths, so a
    // settings change made by one manager is seen by the next in the same test.
    MapManager::Setup setup() {
        MapManager::Setup s;
        s.clock = &clock;
        s.random = &random;
        s.settings = &settings;
        s.download = [this](const std::string& url, const std::string& path, std::function<void(int)> done,
                            std::function<bool(const std::string&)> accept, std::size_t maxBytes,
                            std::function<void(int)> refused) {
            EXPECT_EQ(maxBytes, kMaxCourseArchiveSize); // the reader's own limit
            // Nothing is fetched: the request is only stored, and the test decides when and
            // whether its callbacks run.
            downloads.push_back({url, path, std::move(done), std::move(accept), std::move(refused)});
        };
        s.writablePath = writablePath;
        s.packagedPath = packagedPath;
        return s;
    }
    /// The name of the first pattern the manager draws after a load.
    std::string firstDrawn(MapManager& maps, bool daily) {
        maps.load(daily);
        const PatternConfig* pattern = maps.nextPattern();
        // A null pattern, as after a load that found no usable archive, becomes the text (none) so
        // tests can compare it as a string.
        return pattern ? pattern->name : "(none)";
    }

    gale::test::TempDir dir;
    std::string packagedPath = dir.file("package/maps.dat");
    std::string writablePath = dir.file("maps.dat");
    // The instant is 3·86400 + 20·3600 = 331200 s; in UTC it is still Sunday, but in JST-9 it is
    // 05:00 on Monday, which the daily-mode test relies on.
    ManualClock clock{kSundayEvening};
    GameRandom random{5};
    FakeSettings settings;
    std::vector<DownloadCall> downloads;
    std::string logLines;
};

// Keeps each entry name of usableEntries but fills it with two coinPattern items named prefix plus
// the name without its last five characters (the .json), so all.json with prefix dl- draws dl-all
// and a test can tell which archive was read.
gametest::ZipEntries renamed(const std::string& prefix) {
    gametest::ZipEntries entries;
    for (const auto& [name, text] : usableEntries()) {
        const std::string stem = name.substr(0, name.size() - 5);
        entries.emplace_back(name,
                             "[" + coinPattern(0, 1, prefix + stem) + "," + coinPattern(1, 1, prefix + stem) + "]");
    }
    return entries;
}

TEST_F(MapManagerTest, DailyModeReadsTheLocalWeekdaysEntry) {
    MapManager maps(setup());
    struct Case {
        const char* zone;
        bool daily;
        const char* expected;
    };
    // At the fixed clock, UTC is Sunday and gives the d7 entry, JST-9 is Monday and gives d1, and
    // non-daily mode reads all whatever the zone.
    const Case cases[] = {{"UTC", true, "d7"}, {"JST-9", true, "d1"}, {"UTC", false, "all"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone object lives only for this iteration, so TZ is unset before the next case; the
        // same manager is reloaded in each case.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(firstDrawn(maps, c.daily), c.expected);
    }
}

// Draws from the usable archive go level 0, 1, 0, and a second load restarts the sequence so the
// next draw is level 0 again.
TEST_F(MapManagerTest, EachLoadStartsAgainAtLevelZero) {
    MapManager maps(setup());
    maps.load(false);
    EXPECT_EQ(maps.nextPattern()->lvl, 0);
    EXPECT_EQ(maps.nextPattern()->lvl, 1);
    EXPECT_EQ(maps.nextPattern()->lvl, 0);
    maps.load(false);
    EXPECT_EQ(maps.nextPattern()->lvl, 0);
}

// A valid downloaded archive is used as it is: the path reported is the writable one, its renamed
// patterns are drawn, the file stays and the stored build 9 is left alone.
TEST_F(MapManagerTest, AGoodDownloadedArchiveIsReadFirst) {
    gale::test::writeFile(writablePath, makeZip(renamed("dl-")));
    settings.build = 9;
    MapManager maps(setup());
    EXPECT_EQ(maps.getMapsPath(), writablePath);
    EXPECT_EQ(firstDrawn(maps, false), "dl-all");
    EXPECT_TRUE(std::filesystem::exists(writablePath));
    EXPECT_EQ(settings.build, 9);
}

std::string archiveWithAll(const std::string& text) {
    return makeZip(withEntry(usableEntries(), "all.json", text));
}

// Each case writes a broken writable archive with build 9 stored; a fresh manager must draw the
// packaged all pattern, delete the file, reset the stored build to 0 and log a line starting with
// MapManager:.
TEST_F(MapManagerTest, AnUnusableDownloadedArchiveIsDeletedAndThePackagedOneRead) {
    const std::string good = makeZip(renamed("dl-"));
    // A single valid pattern, used only to build the oversized case: padded with
    // kMaxCourseEntrySize spaces, that entry passes the size limit even though its JSON would
    // parse.
    const std::string one =
        R"({"lvl":0,"weight":1,"name":"x","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]})";
    auto entry = [&](const std::string& text) { return makeZip(withEntry(renamed("dl-"), "all.json", text)); };
    struct Case {
        const char* name;
        std::string bytes;
    };
    gametest::ZipEntries withoutAll = renamed("dl-");
    // Removing the first entry gives an archive that lacks one of the names the manager requires.
    withoutAll.erase(withoutAll.begin());
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"not a zip", "<html>404 Not Found</html>"},
        {"empty file", ""},
        {"entry missing", makeZip(withoutAll)},
        {"wrong json type", entry(R"({"lvl":0})")},
        {"not json", entry("[{\"lvl\":")},
        {"negative lvl",
         entry(R"([{"lvl":-1,"weight":1,"name":"x","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])")},
        {"huge lvl",
         entry(
             R"([{"lvl":99999999,"weight":1,"name":"x","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])")},
        {"zero weights",
         entry(R"([{"lvl":0,"weight":0,"name":"x","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])")},
        {"t outside 0-7",
         entry(R"([{"lvl":0,"weight":1,"name":"x","offset":0,"tail":500,"objects":[{"t":8,"offset":0,"l":true}]}])")},
        {"empty objects", entry(R"([{"lvl":0,"weight":1,"name":"x","offset":0,"tail":500,"objects":[]}])")},
        {"oversized entry", entry("[" + one + std::string(kMaxCourseEntrySize, ' ') + "]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gale::test::writeFile(writablePath, c.bytes);
        // Set again in every case because each rejected archive resets the stored build to 0.
        settings.build = 9;
        // Cleared so the log check sees only this case's lines.
        logLines.clear();
        MapManager maps(setup());
        EXPECT_EQ(firstDrawn(maps, false), "all");
        EXPECT_FALSE(std::filesystem::exists(writablePath));
        EXPECT_EQ(settings.build, 0);
        EXPECT_NE(logLines.find("MapManager: "), std::string::npos);
    }
}

// With an empty list in the packaged all.json, loading gives no pattern, nextPattern stays null
// and settings.build is never written; after the packaged file is removed, a daily load still
// gives none.
TEST_F(MapManagerTest, AnUnusablePackagedArchiveGivesNoCourseAndNoRetry) {
    gale::test::writeFile(packagedPath, archiveWithAll("[]"));
    MapManager maps(setup());
    EXPECT_EQ(firstDrawn(maps, false), "(none)");
    EXPECT_EQ(maps.nextPattern(), nullptr);
    EXPECT_FALSE(settings.build.has_value()); // only a downloaded archive is discarded
    std::filesystem::remove(packagedPath);
    EXPECT_EQ(firstDrawn(maps, true), "(none)");
}

TEST_F(MapManagerTest, TheUpdateRequestCarriesTheStoredBuild) {
    settings.server = "http://127.0.0.1:8080";
    MapManager maps(setup());
    // The b value is the stored build, or 1 while none is stored.
    EXPECT_EQ(maps.updateUrl(), "http://127.0.0.1:8080/api/quorim/maps?v=1&b=1");
    settings.build = 7;
    EXPECT_EQ(maps.updateUrl(), "http://127.0.0.1:8080/api/quorim/maps?v=1&b=7");
    gale::test::writeFile(writablePath, "not a zip");
    // A bad writable file makes the load discard it and store build 0, so b becomes 0.
    maps.load(true);
    EXPECT_EQ(maps.updateUrl(), "http://127.0.0.1:8080/api/quorim/maps?v=1&b=0");
    // A long address is never cut.
    settings.server = "https://" + std::string(300, 'a') + ".example";
    EXPECT_EQ(maps.updateUrl(), settings.server + "/api/quorim/maps?v=1&b=0");
    // A refused build newer than the stored one is asked past, so it is not fetched again.
    settings.refused = 9;
    // b takes the larger of build and refused: refused 9 over build 0 gives 9, then build 11 over
    // refused 9 gives 11.
    EXPECT_EQ(maps.updateUrl(), settings.server + "/api/quorim/maps?v=1&b=9");
    settings.build = 11;
    EXPECT_EQ(maps.updateUrl(), settings.server + "/api/quorim/maps?v=1&b=11");
    settings.server.clear();
    // An empty server gives an empty URL, and checkForUpdate then returns false without asking for
    // a download.
    EXPECT_EQ(maps.updateUrl(), "");
    EXPECT_FALSE(maps.checkForUpdate());
    EXPECT_TRUE(downloads.empty());
}

TEST_F(MapManagerTest, ADownloadIsAcceptedOnlyWhenEveryEntryIsUsable) {
    settings.server = "http://127.0.0.1:1";
    // Installed as the service instance so that destroy can remove it later while the test still
    // holds its callbacks.
    gale::Service<MapManager>::install("MapManager", new MapManager(setup()));
    ASSERT_TRUE(MapManager::getInstance()->checkForUpdate());
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].path, writablePath);
    const auto& accept = downloads[0].accept;
    // accept judges the archive bytes alone: the full usable set passes; missing the last entry,
    // an empty list in d3.json, non-zip text or empty bytes all fail.
    EXPECT_TRUE(accept(makeZip(usableEntries())));
    gametest::ZipEntries withoutD7 = usableEntries();
    withoutD7.pop_back();
    EXPECT_FALSE(accept(makeZip(withoutD7)));
    EXPECT_FALSE(accept(makeZip(withEntry(usableEntries(), "d3.json", "[]"))));
    EXPECT_FALSE(accept("<html>404</html>"));
    EXPECT_FALSE(accept(""));
    // refused stores its number in settings.refused and done stores its number in settings.build.
    downloads[0].refused(14);
    EXPECT_EQ(settings.refused, 14);
    downloads[0].done(12);
    EXPECT_EQ(settings.build, 12);
    // A completion arriving after its manager has gone changes nothing.
    gale::Service<MapManager>::destroy();
    downloads[0].done(13);
    downloads[0].refused(15);
    EXPECT_EQ(settings.build, 12);
    EXPECT_EQ(settings.refused, 14);
}

// Archives that would pile objects onto one spot of every run: each entry one level-0 pattern with a
// few hundred objects of every kind at its offset point, 0 long (placed again every frame) or long
// enough for their number but all within 500 units.
TEST_F(MapManagerTest, AnArchivePilingObjectsOnOneSpotIsRefusedAndAStoredOneDiscarded) {
    // One level-0 pattern holding 400 objects of kinds 0 to 7 in turn, all at offset 0, with the
    // given tail, written into every entry by sameEveryDay.
    const auto piled = [](double tail) {
        std::string objects;
        for (int i = 0; i < 400; ++i) {
            objects += std::string(i > 0 ? "," : "") + R"({"t":)" + std::to_string(i % 8) + R"(,"offset":0,"l":true})";
        }
        return gametest::sameEveryDay(R"([{"lvl":0,"weight":1,"name":"pile","offset":0,"tail":)" +
                                      std::to_string(tail) + R"(,"objects":[)" + objects + "]}]");
    };
    struct Case {
        const char* name;
        gametest::ZipEntries entries;
        const char* dropped;
    };
    // Each case expects a different drop line: with tail 0 the pattern fails the length check for
    // its object count, and with tail 25000 it passes that check but fails the limit on objects
    // within 500 units.
    const Case cases[] = {
        {"0 long", piled(0),
         "MapManager: all.json: pattern 0 dropped: it is 0 units long for 400 objects (at least 25000)\n"},
        {"25000 long", piled(25000),
         "MapManager: all.json: pattern 0 dropped: 400 objects within 500 units (at most 8)\n"},
    };
    settings.server = "http://127.0.0.1:1";
    gale::Service<MapManager>::install("MapManager", new MapManager(setup()));
    ASSERT_TRUE(MapManager::getInstance()->checkForUpdate());
    ASSERT_EQ(downloads.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = makeZip(c.entries);
        logLines.clear();
        // The same drop line must appear whether the download's check or a later load finds the
        // pattern.
        EXPECT_FALSE(downloads[0].accept(archive));
        EXPECT_NE(logLines.find(c.dropped), std::string::npos) << logLines;
        // Taken by an earlier build and stored: the next launch's load drops it and reads the packaged
        // course.
        gale::test::writeFile(writablePath, archive);
        settings.build = 12;
        logLines.clear();
        MapManager nextLaunch(setup());
        EXPECT_EQ(firstDrawn(nextLaunch, false), "all");
        EXPECT_NE(logLines.find(c.dropped), std::string::npos) << logLines;
        EXPECT_FALSE(std::filesystem::exists(writablePath));
        EXPECT_EQ(settings.build, 0);
    }
    gale::Service<MapManager>::destroy();
}

// Short patterns with few objects play: one of 200 units with two objects (positions 50 and 80 from
// its offset point 100, then a tail of 20) and one of 450 with one. Downloaded, such an archive is taken;
// stored, it is kept and drawn at every run start.
TEST_F(MapManagerTest, AnArchiveOfShortSparsePatternsIsTakenAndKept) {
    // The second pattern is 300 + 0 + 150 = 450 units long with one object.
    const std::string text =
        R"([{"lvl":0,"weight":1,"name":"short","offset":100,"tail":20,)"
        R"("objects":[{"t":4,"offset":50,"l":true},{"t":2,"offset":30,"l":false}]},)"
        R"({"lvl":1,"weight":3,"name":"one","offset":300,"tail":150,"objects":[{"t":3,"offset":0,"l":true}]}])";
    const std::string archive = makeZip(gametest::sameEveryDay(text));
    settings.server = "http://127.0.0.1:1";
    gale::Service<MapManager>::install("MapManager", new MapManager(setup()));
    ASSERT_TRUE(MapManager::getInstance()->checkForUpdate());
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_TRUE(downloads[0].accept(archive)) << logLines;
    gale::test::writeFile(writablePath, archive);
    settings.build = 12;
    MapManager& maps = *MapManager::getInstance();
    // Loads alternate non-daily and daily modes; every entry holds the same list, so each load
    // draws short and then one.
    for (bool daily : {false, true, false}) {
        SCOPED_TRACE(daily);
        maps.load(daily);
        const PatternConfig* first = maps.nextPattern();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->name, "short");
        // 200 is the offset 100 plus the last object's running position 80 (50 + 30) plus the tail
        // 20.
        EXPECT_FLOAT_EQ(first->length, 200);
        EXPECT_EQ(maps.nextPattern()->name, "one");
    }
    EXPECT_TRUE(std::filesystem::exists(writablePath));
    EXPECT_EQ(settings.build, 12);
    EXPECT_EQ(logLines.find(" dropped"), std::string::npos) << logLines;
    gale::Service<MapManager>::destroy();
}

// Counts non-overlapping matches by starting each new search just past the end of the last one.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Every entry a usable list beside thousands of patterns of no length: the download's check logs the
// drops in a few lines, and the stored archive's loads in the same launch not again.
TEST_F(MapManagerTest, AStoredListWithManyDroppedPatternsIsLoggedInAFewLinesOnce) {
    // 2000 patterns with offset and tail 0 come before the two usable coin patterns, so every
    // entry keeps a usable list after the drops.
    std::string text = "[";
    for (int i = 0; i < 2000; ++i) {
        text += R"({"lvl":0,"weight":1,"name":"none","offset":0,"tail":0,"objects":[{"t":7,"offset":0,"l":true}]},)";
    }
    text += coinPattern(0, 1, "good") + "," + coinPattern(1, 1, "good") + "]";
    const std::string archive = makeZip(gametest::sameEveryDay(text));
    settings.server = "http://127.0.0.1:1";
    gale::Service<MapManager>::install("MapManager", new MapManager(setup()));
    ASSERT_TRUE(MapManager::getInstance()->checkForUpdate());
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_TRUE(downloads[0].accept(archive));
    EXPECT_EQ(countOf(logLines, " dropped"), 4u) << logLines; // three in full and the count of the rest
    // 2000 dropped minus the three logged in full leaves 1997 for the summary line.
    EXPECT_NE(logLines.find("MapManager: all.json: 1997 more patterns dropped: too short for its objects\n"),
              std::string::npos)
        << logLines;
    gale::test::writeFile(writablePath, archive);
    settings.build = 12;
    // Three loads in the same launch, the middle one daily, must log no drops because the
    // download's check already reported this list.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        logLines.clear();
        EXPECT_EQ(firstDrawn(*MapManager::getInstance(), run == 1), "good");
        EXPECT_EQ(countOf(logLines, " dropped"), 0u) << logLines;
    }
    EXPECT_TRUE(std::filesystem::exists(writablePath));
    EXPECT_EQ(settings.build, 12);
    gale::Service<MapManager>::destroy();
}

} // namespace
