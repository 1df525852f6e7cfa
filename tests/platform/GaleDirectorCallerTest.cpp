// The frame timer: frames per display refresh under a fake clock, link replacement and teardown.
#include "platform/linux/GaleDirectorCaller.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class FakeFrameClock : public FrameClock {
public:
    Clock::time_point now() override { return _now; }
    void sleepUntil(Clock::time_point when) override {
        if (when > _now) {
            _now = when;
        }
    }
    Clock::time_point _now{};
};

class GaleDirectorCallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GaleDirectorCaller::setFrameClock(&_clock);
        GaleDirectorCaller::setFrameCallback([this] { ++_frames; });
    }
    void TearDown() override {
        GaleDirectorCaller::destroy();
        GaleDirectorCaller::setFrameCallback({});
        GaleDirectorCaller::setFrameClock(nullptr);
    }
    int framesOverRefreshes(int refreshes) {
        _frames = 0;
        for (int i = 0; i < refreshes; ++i) {
            GaleDirectorCaller::tick();
        }
        return _frames;
    }

    FakeFrameClock _clock;
    int _frames = 0;
};

TEST_F(GaleDirectorCallerTest, IntervalIsSecondsTimesSixtyTruncated) {
    struct Case {
        const char* name;
        double seconds;
        int interval;
        int framesIn60Refreshes;
    };
    const Case cases[] = {
        {"1/60", 1.0 / 60, 1, 60}, {"1/30", 1.0 / 30, 2, 30}, {"0.02", 0.02, 1, 60},
        {"1/40", 1.0 / 40, 1, 60}, {"0.25", 0.25, 15, 4},     {"0: clamped", 0.0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GaleDirectorCaller* caller = GaleDirectorCaller::sharedDirectorCaller();
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.interval);
        const auto start = _clock.now();
        EXPECT_EQ(framesOverRefreshes(60), c.framesIn60Refreshes);
        // 60 refreshes take one second of the clock, whatever the interval.
        EXPECT_NEAR(std::chrono::duration<double>(_clock.now() - start).count(), 1.0, 1e-6);
    }
}

TEST_F(GaleDirectorCallerTest, StartTwiceLeavesOneLinkAndStopEndsFrames) {
    GaleDirectorCaller* caller = GaleDirectorCaller::sharedDirectorCaller();
    caller->stopMainLoop(); // no link: nothing happens
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::NO_LINK);
    caller->setInterval(1);
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_TRUE(caller->hasDisplayLink());
    EXPECT_EQ(framesOverRefreshes(10), 10); // one link: one frame per refresh, not two
    caller->stopMainLoop();
    EXPECT_EQ(framesOverRefreshes(10), 0);
}

TEST_F(GaleDirectorCallerTest, FramesComeOnTheDisplaysRefreshes) {
    using namespace std::chrono;
    const auto refresh = duration_cast<FrameClock::Clock::duration>(duration<double>(1.0 / 60));
    const auto epoch = FrameClock::Clock::time_point{};
    GaleDirectorCaller* caller = GaleDirectorCaller::sharedDirectorCaller();
    // A link made between two refreshes fires at the next one, not a whole period after it was made.
    _clock._now = epoch + 3 * refresh + milliseconds(5);
    caller->setAnimationInterval(1.0 / 60);
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::FIRED);
    EXPECT_EQ(_clock._now, epoch + 4 * refresh);
    // A frame that ran long (into the third refresh after) waits for the next refresh, not a period.
    _clock._now += 2 * refresh + milliseconds(3);
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::FIRED);
    EXPECT_EQ(_clock._now, epoch + 6 * refresh + milliseconds(3));
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::FIRED);
    EXPECT_EQ(_clock._now, epoch + 7 * refresh);
}

TEST_F(GaleDirectorCallerTest, DestroyDuringAFrameStopsTheLoop) {
    GaleDirectorCaller::destroy(); // before anything was made: nothing
    EXPECT_FALSE(GaleDirectorCaller::exists());
    GaleDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
    GaleDirectorCaller::setFrameCallback([this] {
        ++_frames;
        GaleDirectorCaller::destroy(); // as the GL view's end does inside the director's purge
    });
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::FIRED);
    EXPECT_FALSE(GaleDirectorCaller::exists());
    EXPECT_EQ(GaleDirectorCaller::tick(), GaleDirectorCaller::Tick::NO_LINK);
    EXPECT_EQ(_frames, 1);
}

} // namespace
} // namespace gale
