// The course download against a small HTTP server on 127.0.0.1 inside this binary: which replies
// replace the file, which keep the old one, and that the build number is reported only after the
// file is in place.
#include "bridge/CourseDownload.h"
#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "LoopbackServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace gale::bridge {
namespace {

using gale::test::readFile;
using gale::test::TempDir;
using gale::test::writeFile;

// Builds a raw HTTP/1.1 reply with Connection: close. With withLength false there is no
// Content-Length, so the body ends when the connection closes.
std::string reply(const std::string& statusLine, const std::string& headers, const std::string& body,
                  bool withLength = true) {
    std::string out = "HTTP/1.1 " + statusLine + "\r\n" + headers;
    if (withLength) {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "Connection: close\r\n\r\n" + body;
}

class DownloadTest : public ::testing::Test {
protected:
    // The limits apply to every download: 1024 bytes caps the reply, so the 4096-byte bodies below
    // are oversized, and an idle second ends a stalled reply. The target starts as "old archive"
    // so each test can tell whether it was replaced.
    void SetUp() override {
        scheduler = new Scheduler();
        DeviceSettings settings;
        settings.mapsServer = "http://127.0.0.1";
        settings.connectTimeoutSeconds = 5;
        settings.idleTimeoutSeconds = 1;
        settings.maxDownloadBytes = 1024;
        install(settings);
        target = dir.file("maps.dat");
        writeFile(target, "old archive");
    }
    // Downloads are stopped before the services they use are dropped, and the scheduler is given
    // up with release() rather than deleted.
    void TearDown() override {
        stopDownloads();
        services.reset();
        scheduler->release();
    }

    void install(DeviceSettings settings) {
        services = std::make_unique<DeviceServices>(dir.path().string(), std::move(settings), nullptr, nullptr,
                                                    scheduler);
        // Installing replaces the services that downloads read their settings from, so a test can
        // reinstall with other settings.
        DeviceServices::install(services.get());
    }

    // Runs main-thread frames until every download has finished on the main thread.
    void finish() {
        // Frames are run for at most 30 seconds; the assertion fails the test if any download is
        // still in flight after that.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (downloadsInFlight() > 0 && std::chrono::steady_clock::now() < limit) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(downloadsInFlight(), 0);
    }

    // Downloads from a server giving `text` into `path`; answers the builds reported. The builds
    // reported refused go to `refusedBuilds` when given.
    std::vector<int> fetch(const std::string& text, const std::string& path,
                           std::function<bool(const std::string&)> accept = {}, bool hold = false,
                           std::vector<int>* refusedBuilds = nullptr) {
        // With hold the server keeps the connection open after sending the text, which the
        // stalled-reply test relies on.
        LoopbackServer server(text, hold);
        std::vector<int> builds;
        std::function<void(int)> refused;
        if (refusedBuilds != nullptr) {
            refused = [refusedBuilds](int build) { refusedBuilds->push_back(build); };
        }
        // The 0 is passed as it stands. The report callback asserts the new file is already in
        // place every time a build is reported.
        PlatformBridge::downloadFile(server.url(), path, [&](int build) {
            builds.push_back(build);
            EXPECT_EQ(readFile(path), "new archive"); // the file is in place before the report
        }, std::move(accept), 0, std::move(refused));
        finish();
        // Every download, including refused and failed ones, makes exactly one request.
        EXPECT_EQ(server.requests(), 1);
        return builds;
    }

    TempDir dir;
    Scheduler* scheduler = nullptr;
    std::unique_ptr<DeviceServices> services;
    std::string target;
};

TEST_F(DownloadTest, AnAcceptedReplyReplacesTheFileThenReportsItsBuild) {
    const struct {
        const char* header;
        int build;
    } cases[] = {{"x-build: 12\r\n", 12},
                 {"X-Build:  7\r\n", 7},
                 {"x-build: 0\r\n", 0},
                 {"x-build: 5\r\nX-BUILD:5 \r\n", 5}}; // the same build twice is one build
    for (const auto& c : cases) {
        writeFile(target, "old archive");
        EXPECT_EQ(fetch(reply("200 OK", c.header, "new archive"), target), std::vector<int>{c.build}) << c.header;
        EXPECT_EQ(readFile(target), "new archive");
    }
}

// Each refusal for its own reason (the log line says which); only a numbered reply too large to take
// reports its build as refused.
TEST_F(DownloadTest, RefusedRepliesKeepTheOldFileAndReportNothing) {
    // 4096 bytes is over the 1024-byte limit set in SetUp.
    const std::string big(4096, 'z');
    const struct {
        const char* name;
        std::string text;
        const char* logged;
        std::vector<int> refusedBuilds;
    } cases[] = {
        {"negative build", reply("200 OK", "x-build: -1\r\n", "new archive"), "refused (x-build is not", {}},
        {"no build header", reply("200 OK", "", "new archive"), "refused (no x-build)", {}},
        {"build without digits", reply("200 OK", "x-build: abc\r\n", "new archive"), "refused (x-build is not", {}},
        {"two different builds", reply("200 OK", "x-build: 12\r\nX-Build: 13\r\n", "new archive"),
         "refused (two different x-build headers)", {}},
        {"two different builds, oversized", reply("200 OK", "X-BUILD: 13\r\nx-build: 12\r\n", big, false),
         "failed (reply too large)", {}},
        {"not found", reply("404 Not Found", "x-build: 12\r\n", "<html>missing</html>"), "refused (status 404)", {}},
        {"server error without build", reply("500 Internal Server Error", "", "error page"), "refused (status 500)",
         {}},
        {"empty body", reply("200 OK", "x-build: 3\r\n", ""), "refused (empty body)", {}},
        {"oversized with a length", reply("200 OK", "x-build: 12\r\n", big), "failed (reply too large)", {12}},
        {"oversized without a length", reply("200 OK", "x-build: 12\r\n", big, false), "failed (reply too large)",
         {12}},
        {"redirect to a file", reply("302 Found", "Location: file:///etc/hostname\r\n", ""), "failed (", {}},
        {"cut short", "HTTP/1.1 200 OK\r\nx-build: 12\r\nContent-Length: 500\r\nConnection: close\r\n\r\nnew",
         "failed (", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, "old archive");
        std::string logged;
        // Log lines are collected only while this case runs, then the observer is cleared before
        // checking them.
        gale::detail::setLogObserver([&logged](std::string_view line) { logged += line; });
        std::vector<int> refused;
        EXPECT_TRUE(fetch(c.text, target, {}, false, &refused).empty());
        gale::detail::setLogObserver({});
        EXPECT_EQ(readFile(target), "old archive");
        EXPECT_NE(logged.find(std::string("PlatformBridge: download ") + c.logged), std::string::npos) << logged;
        EXPECT_EQ(refused, c.refusedBuilds);
    }
}

// Only a whole decimal number from 0 to INT_MAX (spaces around it allowed) is a build: any other
// value refuses the reply, and a body the caller's check refuses then reports no refused build.
TEST_F(DownloadTest, ABuildHeaderIsAWholeNumberInRange) {
    const struct {
        const char* value;
        std::optional<int> build;
    } cases[] = {
        {"2147483647", 2147483647}, {" 12 ", 12},     {"\t007", 7},         {"99999999999999999999999", {}},
        {"2147483648", {}},         {"12abc", {}},    {"-1", {}},           {"+12", {}},
        {"", {}},                   {"   ", {}},      {"1 2", {}},          {"0x10", {}},
    };
    // Each value is fetched twice. First the caller's check refuses every body: a valid build then
    // shows up only in the refused list. Then no check is passed: a valid build is reported, the
    // file is replaced, and nothing is refused.
    for (const auto& c : cases) {
        const std::string text = reply("200 OK", std::string("x-build:") + c.value + "\r\n", "new archive");
        const std::vector<int> expected = c.build ? std::vector<int>{*c.build} : std::vector<int>{};
        std::vector<int> refused;
        writeFile(target, "old archive");
        EXPECT_TRUE(fetch(text, target, [](const std::string&) { return false; }, false, &refused).empty());
        EXPECT_EQ(refused, expected) << '"' << c.value << '"';
        refused.clear();
        EXPECT_EQ(fetch(text, target, {}, false, &refused), expected) << '"' << c.value << '"';
        EXPECT_EQ(readFile(target), c.build ? "new archive" : "old archive") << '"' << c.value << '"';
        EXPECT_TRUE(refused.empty());
    }
}

TEST_F(DownloadTest, TheCallersCheckDecides) {
    const std::string text = reply("200 OK", "x-build: 12\r\n", "new archive");
    // The check gets the body; rfind at 0 tests for a prefix, so "new archive" fails the first
    // check and the old file stays.
    EXPECT_TRUE(fetch(text, target, [](const std::string& body) { return body.rfind("PK", 0) == 0; }).empty());
    EXPECT_EQ(readFile(target), "old archive");
    EXPECT_EQ(fetch(text, target, [](const std::string& body) { return body == "new archive"; }),
              std::vector<int>{12});
}

TEST_F(DownloadTest, AStalledReplyEndsAtTheIdleTimeOut) {
    // Content-Length promises 500 bytes but only 3 arrive while the server holds the connection,
    // so the one-second idle limit ends the download.
    const std::string partial = "HTTP/1.1 200 OK\r\nx-build: 12\r\nContent-Length: 500\r\n\r\nnew";
    EXPECT_TRUE(fetch(partial, target, {}, true).empty());
    EXPECT_EQ(readFile(target), "old archive");
}

TEST_F(DownloadTest, AFailedWriteReportsNothing) {
    // The folder does not exist, so writing fails and no build is reported.
    const std::string path = dir.file("no such folder/maps.dat");
    EXPECT_TRUE(fetch(reply("200 OK", "x-build: 12\r\n", "new archive"), path).empty());
}

TEST_F(DownloadTest, NoServerAddressMakesNoRequest) {
    // Settings with no maps server leave nothing in flight right after the call, and a scheduler
    // frame still sends no request.
    install(DeviceSettings{});
    LoopbackServer server(reply("200 OK", "x-build: 12\r\n", "new archive"));
    bool called = false;
    PlatformBridge::downloadFile(server.url(), target, [&](int) { called = true; });
    EXPECT_EQ(downloadsInFlight(), 0);
    scheduler->update(0.0f);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(readFile(target), "old archive");
}

} // namespace
} // namespace gale::bridge
