// The course's memory of logged drops across threads: in one launch the download's check, on the
// transfer's thread, and the run starts, on the main thread, log a list's dropped patterns once in all,
// whichever reads it first, even both at once. Run under ThreadSanitizer too.
#include "model/MapManager.h"

#include "support/GameRandom.h"

#include "game/support/CourseZip.h"
#include "support/TestSupport.h"

#include "core/Log.h"
#include "core/Services.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Each entry the same usable list beside four patterns of no length: three drop lines in full and a
// count of the last.
std::string archiveWithDrops() {
    const std::string none =
        R"({"lvl":0,"weight":1,"name":"none","offset":0,"tail":0,"objects":[{"t":7,"offset":0,"l":true}]})";
    return gametest::makeZip(gametest::sameEveryDay("[" + none + "," + none + "," + none + "," + none + "," +
                                                    gametest::coinPattern(0, 1, "good") + "," +
                                                    gametest::coinPattern(1, 1, "good") + "]"));
}

class MapManagerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.server = "http://127.0.0.1:1";
        gale::test::writeFile(packagedPath, gametest::makeZip(gametest::usableEntries()));
        // The check logs from its own thread.
        gale::detail::setLogObserver([this](std::string_view line) {
            if (line.find(" dropped") != std::string_view::npos) {
                const std::lock_guard<std::mutex> lock(mutex);
                ++dropLines;
            }
        });
    }
    void TearDown() override {
        gale::Service<MapManager>::destroy();
        gale::detail::setLogObserver({});
    }

    /// Installs a manager (a new launch) and starts its update check; the download's check.
    std::function<bool(const std::string&)> launch() {
        gale::Service<MapManager>::destroy();
        MapManager::Setup setup;
        setup.random = &random;
        setup.settings = &settings;
        setup.download = [this](const std::string&, const std::string&, std::function<void(int)> done,
                                std::function<bool(const std::string&)> accept, std::size_t, std::function<void(int)>) {
            this->done = std::move(done);
            this->accept = std::move(accept);
        };
        setup.writablePath = writablePath;
        setup.packagedPath = packagedPath;
        gale::Service<MapManager>::install("MapManager", new MapManager(std::move(setup)));
        EXPECT_TRUE(MapManager::getInstance()->checkForUpdate());
        return accept;
    }
    /// What the check says of the body, run on a thread of its own.
    static bool checkOnItsThread(const std::function<bool(const std::string&)>& check, const std::string& body) {
        bool accepted = false;
        std::thread transfer([&] { accepted = check(body); });
        transfer.join();
        return accepted;
    }
    /// A run start: the stored list read again; the first pattern drawn.
    static std::string runStart() {
        MapManager& maps = *MapManager::getInstance();
        maps.load(false);
        const PatternConfig* first = maps.nextPattern();
        return first ? first->name : "(none)";
    }
    int drops() {
        const std::lock_guard<std::mutex> lock(mutex);
        return dropLines;
    }

    gale::test::TempDir dir;
    std::string packagedPath = dir.file("package/maps.dat");
    std::string writablePath = dir.file("maps.dat");
    GameRandom random{5};
    gametest::MemoryCourseSettings settings;
    std::function<void(int)> done;
    std::function<bool(const std::string&)> accept;
    std::mutex mutex;
    int dropLines = 0; // guarded by mutex
};

TEST_F(MapManagerThreadTest, AListsDropsAreLoggedOnceInALaunchWhicheverReadsItFirst) {
    const std::string archive = archiveWithDrops();
    constexpr int kLines = 4;

    {
        SCOPED_TRACE("downloaded: checked, stored, then read at the run starts");
        const auto check = launch();
        EXPECT_TRUE(checkOnItsThread(check, archive));
        EXPECT_EQ(drops(), kLines);
        gale::test::writeFile(writablePath, archive);
        done(13);
        EXPECT_EQ(settings.build, 13);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(runStart(), "good");
        }
        EXPECT_EQ(drops(), kLines);
        // The transfer may finish after the manager has gone: its check still has the memory.
        gale::Service<MapManager>::destroy();
        EXPECT_TRUE(checkOnItsThread(check, archive));
        EXPECT_EQ(drops(), kLines);
    }
    {
        SCOPED_TRACE("stored: read at a run start, then the same list downloaded");
        dropLines = 0;
        const auto check = launch(); // a new launch logs the stored list again
        EXPECT_EQ(runStart(), "good");
        EXPECT_EQ(drops(), kLines);
        EXPECT_TRUE(checkOnItsThread(check, archive));
        EXPECT_EQ(drops(), kLines);
    }
    {
        SCOPED_TRACE("both at once");
        dropLines = 0;
        const auto check = launch();
        bool accepted = false;
        std::thread transfer([&] { accepted = check(archive); });
        EXPECT_EQ(runStart(), "good");
        transfer.join();
        EXPECT_TRUE(accepted);
        EXPECT_EQ(drops(), kLines);
    }
}

} // namespace
