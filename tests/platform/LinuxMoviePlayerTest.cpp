// The Linux video player behind the video view wrapper, headless: the generated clip plays into its
// frame over the scene, moves with the frame time, and reports the play events; broken files give
// no player and nothing crashes.
#include "platform/views/LinuxMoviePlayer.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"
#include "ui/wrappers/UIVideoViewWrapperIos.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace gale {
namespace {

using test::Rgba;

class Owner : public ui::VideoPlayer {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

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
    }
    void TearDown() override {
        ui::MoviePlayerFactory::setInstance(nullptr);
        if (!IsSkipped()) {
            test::purgeDirector();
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

    LinuxMoviePlayerFactory _factory;
    test::FrameDriver _driver{0.1f};
    Director* _director = nullptr;
    Owner _owner;
};

TEST_F(LinuxMoviePlayerTest, TheClipPlaysIntoItsFrameAndReportsItsEvents) {
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    wrapper.setURL(ui::UIVideoViewWrapperIos::kSourceFile, test::fixturePath("video/clip.avi"));
    ASSERT_NE(wrapper.getMoviePlayer(), nullptr);
    wrapper.setFrame(8, 8, 48, 36); // points from the top-left corner; the 64 x 48 clip at 0.75
    _driver.step();
    EXPECT_TRUE(near(pixel(20, 12), 0, 0, 0)) << "nothing shows before play";

    wrapper.play();
    _driver.step();
    // Top half of the clip: red on the left, blue on the right, inside the frame only.
    EXPECT_TRUE(near(pixel(12, 12), 255, 0, 0));
    EXPECT_TRUE(near(pixel(51, 24), 0, 0, 255));
    for (auto [x, y] : {std::pair{4, 12}, {60, 12}, {20, 4}, {20, 47}, {32, 60}}) {
        EXPECT_TRUE(near(pixel(x, y), 0, 0, 0)) << x << "," << y;
    }
    const int start = barLeft();
    ASSERT_GE(start, 8);
    _driver.step(4); // 0.4 s later: the bar moved 4 frames x 2 video pixels x 0.75
    EXPECT_EQ(barLeft(), start + 6);

    wrapper.pause();
    _driver.step(3);
    EXPECT_EQ(barLeft(), start + 6);
    wrapper.resume();
    wrapper.seekTo(0.0f);
    _driver.step();
    EXPECT_EQ(barLeft(), start);
    wrapper.stop();
    wrapper.play();
    _driver.step(25); // past the end of the 2 s clip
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
    _driver.step();
    EXPECT_TRUE(near(pixel(20, 5), 255, 0, 0));
    EXPECT_TRUE(near(pixel(44, 5), 0, 0, 255));
    EXPECT_TRUE(near(pixel(8, 5), 0, 0, 0));
    EXPECT_TRUE(near(pixel(56, 5), 0, 0, 0));
}

TEST_F(LinuxMoviePlayerTest, BrokenFilesAndStreamsGiveNoPlayer) {
    ui::UIVideoViewWrapperIos wrapper(&_owner);
    for (const std::string& name : {test::fixturePath("video/notvideo.avi"), test::fixturePath("video/none.avi"),
                                    std::string()}) {
        wrapper.setURL(0, name);
        EXPECT_EQ(wrapper.getMoviePlayer(), nullptr) << name;
    }
    wrapper.setURL(1, "https://example.org/stream.m3u8");
    EXPECT_EQ(wrapper.getMoviePlayer(), nullptr);
    wrapper.play();
    _driver.step();
    EXPECT_TRUE(_owner.events.empty());
}

} // namespace
} // namespace gale
