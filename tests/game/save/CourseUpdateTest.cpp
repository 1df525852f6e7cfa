// The course update end to end: the course manager asks a small HTTP server on 127.0.0.1 inside this
// binary through the bridge's download; only an archive whose every entry is usable replaces the
// stored one and its build, and the next load reads it.
#include "bridge/CourseDownload.h"
#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"

#include "model/CourseArchive.h"
#include "model/MapManager.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"

#include "core/Scheduler.h"
#include "game/support/CourseZip.h"
#include "bridge/LoopbackServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace gale::bridge {
namespace {

using gale::test::readFile;
using gale::test::writeFile;
using gametest::makeZip;

using StoredSettings = gametest::MemoryCourseSettings;

std::string reply(const std::string& headers, const std::string& body) {
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

gametest::ZipEntries named(const std::string& prefix) {
    gametest::ZipEntries entries;
    for (const char* day : {"all", "d1", "d2", "d3", "d4", "d5", "d6", "d7"}) {
        entries.emplace_back(std::string(day) + ".json", "[" + gametest::coinPattern(0, 1, prefix + day) + "]");
    }
    return entries;
}

class CourseUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler = new Scheduler();
        DeviceSettings device;
        device.mapsServer = "http://127.0.0.1";
        device.connectTimeoutSeconds = 5;
        device.idleTimeoutSeconds = 2;
        device.maxDownloadBytes = 64 * 1024;
        services = std::make_unique<DeviceServices>(dir.path().string(), device, nullptr, nullptr, scheduler);
        DeviceServices::install(services.get());
        writeFile(packaged, makeZip(named("packaged-")));
        writeFile(writable, makeZip(named("old-")));
        settings.build = 4;
        MapManager::Setup setup;
        setup.clock = &clock;
        setup.random = &random;
        setup.settings = &settings;
        setup.download = PlatformBridge::downloadFile;
        setup.writablePath = writable;
        setup.packagedPath = packaged;
        gale::Service<MapManager>::install("MapManager", new MapManager(setup));
    }
    void TearDown() override {
        stopDownloads();
        gale::Service<MapManager>::destroy();
        services.reset();
        scheduler->release();
    }

    /// Serves `text` to one update check and runs main-thread frames until it has been handled.
    void update(const std::string& text) {
        LoopbackServer server(text);
        settings.server = server.url().substr(0, server.url().find('/', 7));
        ASSERT_TRUE(MapManager::getInstance()->checkForUpdate());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (downloadsInFlight() > 0 && std::chrono::steady_clock::now() < limit) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(downloadsInFlight(), 0);
        EXPECT_EQ(server.requests(), 1);
    }
    std::string firstDrawn() {
        MapManager::getInstance()->load(false);
        const PatternConfig* pattern = MapManager::getInstance()->nextPattern();
        return pattern ? pattern->name : "(none)";
    }

    gale::test::TempDir dir;
    std::string packaged = dir.file("package/maps.dat");
    std::string writable = dir.file("maps.dat");
    Scheduler* scheduler = nullptr;
    std::unique_ptr<DeviceServices> services;
    ManualClock clock;
    GameRandom random{2};
    StoredSettings settings;
};

TEST_F(CourseUpdateTest, AUsableArchiveReplacesTheStoredOneForTheNextLoad) {
    EXPECT_EQ(firstDrawn(), "old-all");
    update(reply("x-build: 12\r\n", makeZip(named("new-"))));
    EXPECT_EQ(settings.build, 12);
    EXPECT_EQ(firstDrawn(), "new-all");
}

// The reply's build is not compared with the stored one: the same build, or an older one, is taken
// and stored again. Only the server, answering builds above b alone, keeps it from coming every launch.
TEST_F(CourseUpdateTest, AReplyOfTheStoredBuildOrAnOlderOneIsTakenAgain) {
    for (const int build : {4, 3}) {
        SCOPED_TRACE(build);
        const std::string prefix = "again" + std::to_string(build) + "-";
        update(reply("x-build: " + std::to_string(build) + "\r\n", makeZip(named(prefix))));
        EXPECT_EQ(settings.build, build);
        EXPECT_EQ(firstDrawn(), prefix + "all");
    }
}

TEST_F(CourseUpdateTest, AnUnusableArchiveKeepsTheOldFileAndBuild) {
    gametest::ZipEntries withoutD5 = named("new-");
    withoutD5.erase(withoutD5.begin() + 5);
    const std::string good = makeZip(named("new-"));
    gametest::ZipEntries crowded = named("new-");
    for (unsigned i = 8; i <= kMaxCourseArchiveEntries; ++i) {
        crowded.emplace_back("pad" + std::to_string(i), "x");
    }
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"an error page", "<html>404 Not Found</html>"},
        {"truncated", good.substr(0, good.size() - 30)},
        {"an entry missing", makeZip(withoutD5)},
        {"a day without patterns", makeZip(gametest::withEntry(named("new-"), "d4.json", "[]"))},
        {"wrong types", makeZip(gametest::withEntry(named("new-"), "all.json", R"({"lvl":"0"})"))},
        {"too many entries", makeZip(crowded)},
    };
    const std::string old = readFile(writable);
    int build = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        update(reply("x-build: " + std::to_string(build) + "\r\n", c.body));
        EXPECT_EQ(readFile(writable), old);
        EXPECT_EQ(settings.build, 4);
        // The next check asks past the refused build, so the server does not send it again.
        EXPECT_EQ(settings.refused, build);
        EXPECT_NE(MapManager::getInstance()->updateUrl().find("&b=" + std::to_string(build)), std::string::npos);
        ++build;
    }
    EXPECT_EQ(firstDrawn(), "old-all");
}

TEST_F(CourseUpdateTest, TheDownloadStopsAtTheReadersSizeLimit) {
    // The device would take more; the transfer ends at the limit the reader applies, so an archive the
    // reader would refuse is never stored.
    services.reset();
    DeviceSettings device;
    device.mapsServer = "http://127.0.0.1";
    device.maxDownloadBytes = 2 * kMaxCourseArchiveSize;
    services = std::make_unique<DeviceServices>(dir.path().string(), device, nullptr, nullptr, scheduler);
    DeviceServices::install(services.get());
    const std::string good = makeZip(named("new-"));
    // A usable archive behind padding (ZIP readers find the entries from the end), one byte too large.
    const std::string oversized = std::string(kMaxCourseArchiveSize + 1 - good.size(), '\0') + good;
    ASSERT_TRUE(isUsableCourseArchive(oversized));
    update(reply("x-build: 12\r\n", oversized));
    EXPECT_EQ(settings.build, 4);
    EXPECT_EQ(settings.refused, 12);
    EXPECT_EQ(firstDrawn(), "old-all");
}

} // namespace
} // namespace gale::bridge
