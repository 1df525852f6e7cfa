// The video module's thread through its C interface, as the player drives it: a clip decoded to its end
// with all its pictures and sound, a seek while the thread decodes, and a close while a read waits on a
// silent server. Opens the module the build made, as the player does.
#include "platform/views/VideoModule.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace gale {
namespace {

const GaleVideoModule* module() {
    static const GaleVideoModule* opened = [] {
        void* handle = ::dlopen(GALE_VIDEO_MODULE_BUILD_PATH, RTLD_NOW | RTLD_LOCAL);
        auto entry = handle ? reinterpret_cast<const GaleVideoModule* (*)()>(::dlsym(handle, "gale_video_module"))
                            : nullptr;
        return entry ? entry() : nullptr;
    }();
    return opened;
}

void quiet(const char*) {}

// Waits for the thread (a generous bound, not a timing) until `done` holds.
template <class Done> bool waitFor(Done done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(VideoModuleThreadTest, TheClipDecodesToItsEndWithItsSoundAndSeeks) {
    ASSERT_NE(module(), nullptr);
    const GaleVideoModule& m = *module();
    GaleVideo* video = m.open(test::fixturePath("video/clip_sound.avi").c_str(), 0, quiet);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitFor([&] { return m.status(video, nullptr) != GALE_VIDEO_OPENING; }));
    GaleVideoInfo info{};
    ASSERT_EQ(m.status(video, &info), GALE_VIDEO_READY);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.hasAudio, 1);

    // Half way through, back to 1 s while the thread decodes ahead.
    std::vector<double> times;
    std::vector<std::int16_t> samples(4410 * 2);
    std::size_t soundFrames = 0;
    bool seeked = false;
    for (double clock = 0.0; clock < 10.0; clock += 0.1) {
        waitFor([&] { return m.hasFrameAfter(video, clock) || m.status(video, nullptr) == GALE_VIDEO_ENDED; });
        double time = -1.0;
        if (m.frame(video, clock, &time)) {
            times.push_back(time);
        }
        double start = 0.0;
        while (std::size_t n = m.audio(video, samples.data(), 4410, &start)) {
            soundFrames += n;
        }
        if (!seeked && clock >= 1.45) {
            seeked = true;
            m.seek(video, 1.0);
            clock = 0.9;
        }
        if (m.status(video, nullptr) == GALE_VIDEO_ENDED && m.queuedFrames(video) == 0) {
            break;
        }
    }
    EXPECT_EQ(m.status(video, nullptr), GALE_VIDEO_ENDED);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.front(), 0.0, 1e-6);
    EXPECT_NEAR(times.back(), 1.9, 1e-6);
    const auto back = std::adjacent_find(times.begin(), times.end(), [](double a, double b) { return b < a; });
    ASSERT_NE(back, times.end()) << "the seek went back: " << ::testing::PrintToString(times);
    EXPECT_NEAR(*(back + 1), 1.0, 1e-6);
    // About 1.5 s of sound before the seek (and what was decoded ahead of it), then the 1 s after it.
    EXPECT_GT(soundFrames, 44100u * 24 / 10);
    EXPECT_LT(soundFrames, 44100u * 35 / 10);
    m.close(video);
}

TEST(VideoModuleThreadTest, ClosingEndsAReadThatWaitsOnASilentServer) {
    ASSERT_NE(module(), nullptr);
    const GaleVideoModule& m = *module();
    std::ifstream in(test::fixturePath("video/clip_sound.avi"), std::ios::binary);
    const std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::LoopbackHttpServer server;
    server.add("/slow.avi", "video/x-msvideo", clip, test::LoopbackHttpServer::Cut::STALL, clip.size() / 3);
    ASSERT_TRUE(server.start());
    GaleVideo* video = m.open(server.url("/slow.avi").c_str(), 1, quiet);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitFor([&] { return server.stalled() == 1; }));
    // The thread drains what came and then waits in a read; closing must not wait out its time-out.
    while (m.frame(video, 100.0, nullptr)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = m.status(video, nullptr);
    EXPECT_TRUE(status == GALE_VIDEO_OPENING || status == GALE_VIDEO_READY) << status << ": still waiting";
    m.close(video); // returns at once; ctest's time-out catches a close that waits 15 s
}

} // namespace
} // namespace gale
