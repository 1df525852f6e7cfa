/*
 * Checks GSFloatInterpolator's curves and the sources and modifiers built on it. Each test gets an
 * engine with the tone in buffer 0 and one source taken with soundSourceForSound, which stays
 * locked while the fixture holds it. Modifiers are driven by calling modify(t) with progress from
 * 0 to 1, and each sets its target's value to the interpolator's result for t; with
 * setStopTargetWhenComplete they also stop or pause the target at t = 1. Audible effects are
 * checked by rendering the engine's device.
 */
#include "audio/GSAudioInterruptTargetGroup.h"
#include "audio/GSAudioManager.h"
#include "audio/GSLongAudioSource.h"
#include "audio/GSPropertyModifier.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundSource.h"

#include "AudioTestSupport.h"

#include <cmath>
#include <limits>

namespace gale::test {
namespace {

TEST(FloatInterpolatorTest, CurvesAtTheirKeyPoints) {
    struct Case {
        const char* name;
        int type;
        float start, end, t, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The smooth curve at 0.25 gives 3t² − 2t³ = 0.1875 − 0.03125 = 0.15625. For every type, t of
    // 1 or more, or NaN, gives the end value; an unknown type gives 0 before the end.
    const Case cases[] = {
        {"linear middle", 0, 0, 1, 0.5f, 0.5f},
        {"smooth middle", 1, 0, 1, 0.5f, 0.5f},
        {"smooth quarter", 1, 0, 1, 0.25f, 0.15625f},
        {"exponential rising middle", 2, 0, 1, 0.5f, 0.03025f},
        {"exponential rising start", 2, 0, 1, 0.0f, 0.0f},
        {"exponential falling middle", 2, 1, 0, 0.5f, 0.03125f},
        {"exponential falling start", 2, 1, 0, 0.0f, 1.0f},
        {"linear at 1", 0, 0.2f, 0.8f, 1.0f, 0.8f},
        {"smooth past 1", 1, 0.2f, 0.8f, 2.0f, 0.8f},
        {"exponential at 1", 2, 0.2f, 0.8f, 1.0f, 0.8f},
        {"not a number", 0, 0.2f, 0.8f, nan, 0.8f},
        {"unknown type", 5, 0.2f, 0.8f, 0.5f, 0.0f},
        {"unknown type at 1", 5, 0.2f, 0.8f, 1.0f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(GSFloatInterpolator(c.type, c.start, c.end).interpolate(c.t), c.expected, 1e-6f);
    }
}

class SoundSourceTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = GSSoundEngine::create();
        ASSERT_TRUE(engine->loadBuffer(0, audioFixture("tone_mono16.wav")));
        source = engine->soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override {
        source.reset();
        engine.reset();
        AudioTest::TearDown();
    }
    float peak() {
        render(engine->openALDevice(), framesOf(0.05)); // changes ramp in over one update
        // Only the second render is measured, so this returns the level after the change has taken
        // effect.
        return render(engine->openALDevice(), framesOf(0.05)).peak();
    }
    std::shared_ptr<GSSoundEngine> engine;
    std::shared_ptr<GSSoundSource> source;
};

TEST_F(SoundSourceTest, StartsPlainAndPlaysItsBuffer) {
    EXPECT_EQ(source->soundId(), 0);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    // 0.25 s is the length of the tone loaded in SetUp.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.25f);
    source->setLooping(true);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(peak(), 0.1f);
    EXPECT_TRUE(source->stop());
    EXPECT_EQ(peak(), 0.0f);
    source->setEnabled(false);
    // A disabled source refuses to play and reports not playing.
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundSourceTest, MutedGainIsTheOneUnmutingRestores) {
    source->setLooping(true);
    source->play();
    const float full = peak();
    source->setMute(true);
    EXPECT_EQ(peak(), 0.0f);
    // A gain set while muted is reported at once but stays silent until unmuting; then the peak is
    // that gain times the full level.
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_EQ(peak(), 0.0f);
    source->setMute(false);
    EXPECT_NEAR(peak(), full * 0.4f, 0.01f);
}

TEST_F(SoundSourceTest, LockedSourceIsNeverTakenByAPlay) {
    // 40 plays is more than the 32 sources, so the rotation wraps past the locked source at least
    // once without taking it.
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), source->sourceId());
    }
    const std::uint32_t held = source->sourceId();
    // Once the pointer is gone the source can be taken again, and 32 plays, a full rotation, reach
    // it.
    source.reset(); // unlocks, does not stop
    bool taken = false;
    for (int i = 0; i < 32; ++i) {
        taken = taken || engine->playSound(0, 0, 1, 0, 1, false) == held;
    }
    EXPECT_TRUE(taken);
}

// A fader driven frame by frame: each frame sets the value for its progress, the last frame lands on the
// end value and, when asked, stops the target.
TEST_F(SoundSourceTest, FadersChangeTheirTargetFrameByFrame) {
    source->setLooping(true);
    source->play();
    GSSoundSourceFader fader(source, GSFloatInterpolator::kLinear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    EXPECT_FLOAT_EQ(fader.endValue(), 0.0f);
    struct Frame {
        float t;
        float gain;
        bool playing;
    };
    const float full = peak();
    // A linear fade from 1 to 0 sets gain to 1 − t, so 0.25 gives 0.75. The last frame at t = 1
    // lands on 0 and stops the source because a stop was asked for.
    for (Frame f : {Frame{0.0f, 1.0f, true}, Frame{0.25f, 0.75f, true}, Frame{0.5f, 0.5f, true},
                    Frame{0.75f, 0.25f, true}, Frame{1.0f, 0.0f, false}}) {
        SCOPED_TRACE(f.t);
        fader.modify(f.t);
        EXPECT_FLOAT_EQ(source->gain(), f.gain);
        EXPECT_EQ(source->isPlaying(), f.playing);
        EXPECT_NEAR(peak(), f.playing ? full * f.gain : 0.0f, 0.01f);
    }

    source->play();
    GSSoundSourcePanner panner(source, GSFloatInterpolator::kSmoothStep, -1.0f, 1.0f);
    GSSoundSourcePitchBender bender(source, GSFloatInterpolator::kLinear, 1.0f, 2.0f);
    // Progress 1.5 is past the end, and both modifiers give the same values their interpolators
    // give for 1.5.
    for (float t : {0.0f, 0.25f, 0.5f, 1.5f}) {
        SCOPED_TRACE(t);
        panner.modify(t);
        bender.modify(t);
        EXPECT_FLOAT_EQ(source->pan(), GSFloatInterpolator(1, -1, 1).interpolate(t));
        EXPECT_FLOAT_EQ(source->pitch(), GSFloatInterpolator(0, 1, 2).interpolate(t));
    }
    EXPECT_TRUE(source->isPlaying()); // no stop asked
}

TEST_F(SoundSourceTest, EngineFaderMovesTheMasterGain) {
    GSSoundEngineFader fader(engine, GSFloatInterpolator::kExponential, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    engine->playSound(0, 0, 1, 0, 1, true);
    for (float t : {0.0f, 0.1f, 0.5f}) {
        fader.modify(t);
        // The expected gain is 2^(−10t): 1 at t = 0, 0.5 at 0.1 and 0.03125 at 0.5. At t = 1 it is
        // exactly 0.
        EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f - (1.0f - std::pow(2.0f, -10.0f * t)));
    }
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    // Setting the master gain back to 1 would make any remaining sound audible, so silence shows
    // the completed fade stopped every sound.
    engine->setMasterGain(1.0f);
    EXPECT_EQ(peak(), 0.0f); // every sound stopped
}

TEST_F(SoundSourceTest, MusicFaderMovesTheVolumeAndPauses) {
    // The audio manager is ended and the fixture's source and engine are released before the music
    // source is created.
    GSAudioManager::end();
    source.reset();
    engine.reset();
    auto music = std::make_shared<GSLongAudioSource>();
    music->setNumberOfLoops(-1);
    music->load(audioFixture("music.flac"));
    music->play();
    GSLongAudioSourceFader fader(music, GSFloatInterpolator::kLinear, 0.0f, 1.0f);
    fader.setStopTargetWhenComplete(true);
    for (float t : {0.0f, 0.5f}) {
        fader.modify(t);
        EXPECT_FLOAT_EQ(music->volume(), t);
    }
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    // For music, completion pauses rather than stops: paused() is true and isPlaying() is false.
    EXPECT_TRUE(music->paused());
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(SoundSourceTest, TargetGroupPassesMuteAndEnableToEveryChild) {
    GSAudioInterruptTargetGroup group;
    auto second = engine->soundSourceForSound(0, 0);
    group.addAudioInterruptTarget(source);
    group.setMute(true);
    EXPECT_TRUE(source->mute());
    // A target added to a muted group takes the mute at once.
    group.addAudioInterruptTarget(second); // joins muted
    EXPECT_TRUE(second->mute());
    group.setMute(false);
    EXPECT_FALSE(source->mute());
    EXPECT_FALSE(second->mute());
    group.setEnabled(false);
    EXPECT_FALSE(second->enabled());
    // A removed target keeps the last state the group gave it, so enabling the group again leaves
    // it disabled.
    group.removeAudioInterruptTarget(second.get());
    group.setEnabled(true);
    EXPECT_TRUE(source->enabled());
    EXPECT_FALSE(second->enabled());
}

} // namespace
} // namespace gale::test
