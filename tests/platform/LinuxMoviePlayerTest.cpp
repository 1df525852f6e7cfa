// The Linux video player behind the video view wrapper, headless: the generated clip plays into its
// frame over the scene from a file and from a loopback http server, with its sound on OpenAL's loopback
// device, and reports the play events; a server that dies or stalls mid-stream never holds up a frame;
// broken sources leave a stopped player and a log line.
#include "platform/views/LinuxMoviePlayer.h"

#include "audio/GSSoundEngine.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintTo.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"
#include "ui/wrappers/UIVideoViewWrapperIos.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace gale {
namespace {

using test::Rgba;

class Owner : public ui::VideoPlayer {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// OpenAL's loopback device, rendered by the test: what the video's source plays can be measured.
GSAudioOutput loopbackOutput() {
    GSAudioOutput output;
    output.openDevice = [] { return alcLoopbackOpenDeviceSOFT(nullptr); };
    output.createContext = [](ALCdevice* device, int rate) {
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, rate, 0};
        return alcCreateContext(device, attributes);
    };
    output.renderedByCaller = true;
    return output;
}

class LinuxMoviePlayerTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // A view of 64 x 64 pixels showing a 64 x 64 design: points, pixels and scene units agree.
        _director = test::startDirectorWithGLView(Size(64, 64));
        auto* view = new test::EndingGLView(64, 64);
        view->setDesignResolutionSize(64, 64, ResolutionPolicy::EXACT_FIT);
        _director->setOpenGLView(view);
        view->release();
        _director->runWithScene(Scene::create());
        glClearColor(0, 0, 0, 1);
        ui::MoviePlayerFactory::setInstance(&_factory);
        detail::setLogObserver([this](std::string_view line) { _log.emplace_back(line); });
    }
    void TearDown() override {
        detail::setLogObserver(nullptr);
        ui::MoviePlayerFactory::setInstance(nullptr);
        if (!IsSkipped()) {
            test::purgeDirector();
        }
        _sound.reset();
        if (alcGetCurrentContext() != nullptr) {
            alcMakeContextCurrent(nullptr);
        }
        test::GLTest::TearDown();
    }

    static bool near(const Rgba& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 16 && std::abs(p.g - g) <= 16 && std::abs(p.b - b) <= 16;
    }
    // The clip's white bar runs along video row 36, which the 0.75 scale puts at frame row 8 + 27.
    int barLeft() const {
        for (int x = 0; x < width(); ++x) {
            if (pixel(x, 35).r > 200 && pixel(x, 35).g > 200) {
                return x;
            }
        }
        return -1;
    }
    static LinuxMoviePlayer* player(ui::UIVideoViewWrapperIos& wrapper) {
        return static_cast<LinuxMoviePlayer*>(wrapper.getMoviePlayer());
    }
    // Waits (without stepping frames) until the video's thread has opened the source and decoded a
    // few pictures ahead, or the stream ended: a generous bound, not a timing.
    static void waitForPictures(LinuxMoviePlayer* video, int frames = 4) {
        for (int i = 0; i < 10000 && (!video->isOpened() || video->bufferedFrames() < frames); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Steps frames (each after a short pause for the video's thread) until `done` holds, at most `limit`.
    template <class Done> bool stepUntil(Done done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            _driver.step();
        }
        return done();
    }
    bool logged(std::string_view text) const {
        for (const std::string& line : _log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The effects' engine on a loopback device; the factory plays video sound on it.
    void useLoopbackSound() {
        GSSoundEngine::setOutput(loopbackOutput());
        _sound = GSSoundEngine::create();
        ASSERT_NE(_sound, nullptr);
        ASSERT_NE(_sound->openALContext(), nullptr);
    }
    // Renders `frames` stereo frames of the effects' device; the peak of what it mixed.
    float renderPeak(int frames) {
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        alcRenderSamplesSOFT(_sound->openALDevice(), samples.data(), frames);
        float peak = 0.0f;
        for (float s : samples) {
            peak = std::max(peak, std::fabs(s));
        }
        return peak;
    }

    std::shared_ptr<GSSoundEngine> _sound;
    LinuxMoviePlayerFactory _factory{[this] { return _sound; }};
    test::FrameDriver _driver{0.1f};
    Director* _director = nullptr;
    Owner _owner;
    std::vector<std::string> _log;
};

TEST_F(LinuxMoviePlayerTest, TheClipPlaysIntoItsFrameAndReportsItsEvents) {
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    wrapper.setURL(ui::UIVideoViewWrapperIos::kSourceFile, test::fixturePath("video/clip.avi"));
    ASSERT_NE(wrapper.getMoviePlayer(), nullptr);
    wrapper.setFrame(8, 8, 48, 36); // points from the top-left corner; the 64 x 48 clip at 0.75
    _driver.step();
    EXPECT_TRUE(near(pixel(20, 12), 0, 0, 0)) << "nothing shows before play";

    wrapper.play();
    waitForPictures(player(wrapper));
    _driver.step();
    // Top half of the clip: red on the left, blue on the right, inside the frame only.
    EXPECT_TRUE(near(pixel(12, 12), 255, 0, 0));
    EXPECT_TRUE(near(pixel(51, 24), 0, 0, 255));
    for (auto [x, y] : {std::pair{4, 12}, {60, 12}, {20, 4}, {20, 47}, {32, 60}}) {
        EXPECT_TRUE(near(pixel(x, y), 0, 0, 0)) << x << "," << y;
    }
    const int start = barLeft();
    ASSERT_GE(start, 8);
    waitForPictures(player(wrapper), 6);
    _driver.step(4); // 0.4 s later: the bar moved 4 frames x 2 video pixels x 0.75
    EXPECT_EQ(barLeft(), start + 6);

    wrapper.pause();
    _driver.step(3);
    EXPECT_EQ(barLeft(), start + 6);
    wrapper.resume();
    wrapper.seekTo(0.0f);
    waitForPictures(player(wrapper));
    _driver.step();
    EXPECT_EQ(barLeft(), start);
    wrapper.stop();
    wrapper.play();
    ASSERT_TRUE(stepUntil([&] { return _owner.events.size() >= 7; })); // past the end of the 2 s clip
    EXPECT_EQ(_owner.events, (std::vector<int>{0, 1, 0, 2, 0, 3, 2}));

    wrapper.setVisible(false);
    _driver.step();
    EXPECT_TRUE(near(pixel(12, 12), 0, 0, 0));
}

TEST_F(LinuxMoviePlayerTest, KeepingTheRatioFitsTheClipInsideAWideFrame) {
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    wrapper.setURL(0, test::fixturePath("video/clip.avi"));
    ASSERT_NE(wrapper.getMoviePlayer(), nullptr);
    wrapper.setKeepRatioEnabled(true);
    wrapper.setFrame(0, 0, 64, 24); // the clip fits at 0.5: 32 x 24, centred at x 16 to 48
    wrapper.play();
    waitForPictures(player(wrapper));
    _driver.step();
    EXPECT_TRUE(near(pixel(20, 5), 255, 0, 0));
    EXPECT_TRUE(near(pixel(44, 5), 0, 0, 255));
    EXPECT_TRUE(near(pixel(8, 5), 0, 0, 0));
    EXPECT_TRUE(near(pixel(56, 5), 0, 0, 0));
}

// The same clip with sound, from a file and from a loopback server: pictures change in the frame, the
// sound reaches the device, and the events run playing then completed, once.
TEST_F(LinuxMoviePlayerTest, AFileAndAStreamPlayWithTheirSound) {
    useLoopbackSound();
    const std::string path = test::fixturePath("video/clip_sound.avi");
    test::LoopbackHttpServer server;
    server.add("/clip.avi", "video/x-msvideo", readFile(path));
    ASSERT_TRUE(server.start());
    struct Case {
        const char* name;
        int source;
        std::string url;
    };
    const Case cases[] = {{"file", ui::UIVideoViewWrapperIos::kSourceFile, path},
                          {"stream", ui::UIVideoViewWrapperIos::kSourceURL, server.url("/clip.avi")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _owner.events.clear();
        ui::UIVideoViewWrapperIos wrapper(&_owner);
        wrapper.setURL(c.source, c.url);
        ASSERT_NE(wrapper.getMoviePlayer(), nullptr);
        wrapper.setFrame(8, 8, 48, 36);
        wrapper.play();
        std::vector<int> bars;
        float loudest = 0.0f;
        ASSERT_TRUE(stepUntil([&] {
            bars.push_back(barLeft());
            loudest = std::max(loudest, renderPeak(4410)); // the device plays a frame's worth
            return !_owner.events.empty() && _owner.events.back() == 2;
        }));
        EXPECT_EQ(_owner.events, (std::vector<int>{0, 3, 2}));
        std::sort(bars.begin(), bars.end());
        bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
        EXPECT_GE(bars.size(), 10u) << "the bar moves across the frame";
        EXPECT_GT(loudest, 0.3f) << "the half-scale tone is heard";
    }
}

TEST_F(LinuxMoviePlayerTest, AServerThatClosesMidStreamEndsStopped) {
    const std::string clip = readFile(test::fixturePath("video/clip_sound.avi"));
    test::LoopbackHttpServer server;
    server.add("/cut.avi", "video/x-msvideo", clip, test::LoopbackHttpServer::Cut::CLOSE, clip.size() / 2);
    ASSERT_TRUE(server.start());
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    wrapper.setURL(ui::UIVideoViewWrapperIos::kSourceURL, server.url("/cut.avi"));
    wrapper.setFrame(8, 8, 48, 36);
    wrapper.play();
    ASSERT_TRUE(stepUntil([&] { return _owner.events.size() >= 2; }));
    EXPECT_EQ(_owner.events, (std::vector<int>{0, 2}));
    EXPECT_TRUE(logged("stopped before its end"));
    EXPECT_GE(barLeft(), 8) << "what arrived was shown";
}

// A server that sends part of the clip and then nothing: frames go on, the video waits on its picture,
// and the player (and its blocked read) goes at once when dropped.
TEST_F(LinuxMoviePlayerTest, AStalledServerNeverHoldsUpAFrame) {
    const std::string clip = readFile(test::fixturePath("video/clip_sound.avi"));
    test::LoopbackHttpServer server;
    server.add("/slow.avi", "video/x-msvideo", clip, test::LoopbackHttpServer::Cut::STALL, clip.size() / 2);
    ASSERT_TRUE(server.start());
    {
        ui::UIVideoViewWrapperIos wrapper(&_owner);
        wrapper.setURL(ui::UIVideoViewWrapperIos::kSourceURL, server.url("/slow.avi"));
        wrapper.play();
        LinuxMoviePlayer* video = player(wrapper);
        ASSERT_TRUE(stepUntil([&] {
            return server.stalled() == 1 && video->isOpened() && video->currentPlaybackTime() > 0 &&
                   video->bufferedFrames() == 0;
        }));
        // The video's thread may still be decoding what did arrive (slowly, on a loaded machine): wait
        // until the clock has stood still over 200 frames, each after a pause for that thread.
        double last = -1;
        int still = 0;
        ASSERT_TRUE(stepUntil([&] {
            const double now = video->currentPlaybackTime();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 200;
        }));
        const unsigned before = _director->getTotalFrames();
        _driver.step(100);
        EXPECT_EQ(_director->getTotalFrames(), before + 100);
        const double held = player(wrapper)->currentPlaybackTime();
        _driver.step(10);
        EXPECT_EQ(player(wrapper)->currentPlaybackTime(), held) << "the clock waits for the stream";
        EXPECT_LT(held, 1.5);
        EXPECT_EQ(_owner.events, (std::vector<int>{0}));
    }
    EXPECT_EQ(_owner.events, (std::vector<int>{0}));
}

TEST_F(LinuxMoviePlayerTest, BrokenSourcesLeaveAStoppedPlayerAndALogLine) {
    struct Case {
        const char* name;
        int source;
        std::string url;
        const char* line;
    };
    const Case cases[] = {
        {"not a video", 0, test::fixturePath("video/notvideo.avi"), "as a video"},
        {"missing file", 0, test::fixturePath("video/none.avi"), "as a video"},
        {"truncated file", 0, test::fixturePath("video/truncated.avi"), "stopped before its end"},
        {"not a URL", 1, "not a url", "not an http or https URL"},
        {"other protocol", 1, "file:///etc/passwd", "not an http or https URL"},
        {"refused port", 1, "http://127.0.0.1:" + std::to_string(test::LoopbackHttpServer::refusedPort()) + "/v.avi",
         "as a video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _owner.events.clear();
        _log.clear();
        ui::UIVideoViewWrapperIos wrapper(&_owner);
        wrapper.setURL(c.source, c.url);
        if (wrapper.getMoviePlayer() == nullptr) {
            // A missing resource may have no full path at all: then no player, and the wrapper says so.
            EXPECT_STREQ(c.name, "missing file");
            EXPECT_FALSE(_log.empty());
            continue;
        }
        wrapper.play();
        ASSERT_TRUE(stepUntil([&] { return _owner.events.size() >= 2; }));
        EXPECT_EQ(_owner.events, (std::vector<int>{0, 2}));
        EXPECT_TRUE(logged(c.line));
    }
    // No file at all: no player, and the wrapper says so.
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    _log.clear();
    wrapper.setURL(0, "");
    EXPECT_EQ(wrapper.getMoviePlayer(), nullptr);
    EXPECT_FALSE(_log.empty());
}

} // namespace
} // namespace gale
