// The course download's worker threads against the main thread: downloads at once each report on the
// main thread, and stopping joins a worker in the middle of a transfer. Run under ThreadSanitizer too.
#include "bridge/CourseDownload.h"

#include "LoopbackServer.h"

#include "core/Scheduler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace gale::bridge {
namespace {

using gale::test::readFile;
using gale::test::TempDir;
using gale::test::writeFile;

// Fixture for both tests: each test gets a fresh scheduler and a temporary folder, and target
// files are named inside that folder.
class CourseDownloadThreadTest : public ::testing::Test {
protected:
    // The scheduler is created here and released in TearDown, so every download in a test runs
    // against a scheduler of its own.
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override {
        // Any download a test left running is stopped before the scheduler it was started with is
        // released.
        stopDownloads();
        scheduler->release();
    }

    // Main-thread frames until `done` holds or 30 s pass.
    template <class Done> void runFramesUntil(Done done) {
        // The 30 s bound only ends the loop and fails nothing, so each caller checks its own
        // condition again afterwards.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            // Frames are where the reports run: the first test checks that each report ran on this
            // thread, the one calling update.
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    TempDir dir;
    Scheduler* scheduler = nullptr;
    // Passed unchanged to every startDownload call in this file.
    DownloadLimits limits{5, 5, 1024};
};

TEST_F(CourseDownloadThreadTest, DownloadsAtOnceEachReportOnTheMainThread) {
    constexpr int kCount = 4;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<int> builds;
    std::vector<std::thread::id> reportThreads;
    for (int i = 0; i < kCount; ++i) {
        servers.push_back(std::make_unique<LoopbackServer>("HTTP/1.1 200 OK\r\nx-build: " + std::to_string(i) +
                                                           "\r\nContent-Length: 3\r\nConnection: close\r\n\r\nnew"));
        const std::string path = dir.file("maps" + std::to_string(i) + ".dat");
        // The lambda copies `path` and `i` because both change on the next pass of the loop; the
        // vectors are captured by reference and are written only on this thread.
        startDownload(scheduler, limits, servers.back()->url(), path,
                      {[&, path, i](int build) {
                           builds.push_back(build);
                           reportThreads.push_back(std::this_thread::get_id());
                           EXPECT_EQ(readFile(path), "new") << i;
                       },
                       {},
                       {}});
    }
    runFramesUntil([] { return downloadsInFlight() == 0; });
    ASSERT_EQ(downloadsInFlight(), 0);
    // The four downloads can finish in any order, so the builds are sorted before the comparison.
    // Each server's x-build value (0 to 3) is expected back as its report's build.
    std::sort(builds.begin(), builds.end());
    EXPECT_EQ(builds, (std::vector<int>{0, 1, 2, 3}));
    for (std::thread::id id : reportThreads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST_F(CourseDownloadThreadTest, StoppingInTheMiddleOfATransferJoinsItAndReportsNothing) {
    const std::string target = dir.file("maps.dat");
    writeFile(target, "old archive");
    // The reply promises 500 body bytes but sends only 3, which leaves the worker waiting in the
    // middle of the body.
    LoopbackServer server("HTTP/1.1 200 OK\r\nx-build: 9\r\nContent-Length: 500\r\n\r\nnew", true);
    bool reported = false;
    startDownload(scheduler, limits, server.url(), target, {[&](int) { reported = true; }, {}, {}});
    // The test waits until the server has seen the request, so the stop comes after the transfer
    // has started.
    runFramesUntil([&] { return server.requests() == 1; });
    ASSERT_EQ(server.requests(), 1);
    stopDownloads(); // the worker waits for the rest of the body: this must end it
    // One more frame runs, so any report left queued by the stopped worker would be delivered
    // before the check below.
    scheduler->update(0.0f);
    EXPECT_FALSE(reported);
    EXPECT_EQ(readFile(target), "old archive");
}

} // namespace
} // namespace gale::bridge
