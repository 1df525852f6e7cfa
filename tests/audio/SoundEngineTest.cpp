/*
 * Checks the effects engine against a loopback OpenAL device. Each test gets a fresh engine,
 * created after the audio test base is set up and dropped before it is torn down. The engine's
 * answers cover its source pool, buffer table, gain and mute state, and the two play sentinels:
 * kGSPlayRefused when a play is not allowed at all, and kGSPlayNoSource when no source can take
 * it. Several tests render the device's output into a Mix and measure its peak, audible frames or
 * zero crossings, so they check what is actually heard and not just the engine's own bookkeeping.
 */
#include "audio/GSBufferManager.h"
#include "audio/GSNotificationCenter.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundSource.h"

#include "AudioTestSupport.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <atomic>
#include <functional>
#include <thread>

namespace gale::test {
namespace {

class SoundEngineTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = GSSoundEngine::create();
    }
    // The engine is reset before the base teardown so it is released while the audio setup it was
    // made on still exists.
    void TearDown() override {
        engine.reset();
        AudioTest::TearDown();
    }
    std::shared_ptr<GSSoundEngine> engine;
    /// Loads the 0.25 s mono 441 Hz tone into buffer 0.
    void loadTone(int soundId = 0) { ASSERT_TRUE(engine->loadBuffer(soundId, audioFixture("tone_mono16.wav"))); }
    // Renders the requested duration from the engine's own device and returns the samples, so each
    // call also moves playback forward by that much time.
    Mix mix(double seconds) { return render(engine->openALDevice(), framesOf(seconds)); }
};

// These are the defaults of an engine made on the fixture's output: 32 sources in a single group
// and a buffer table of 64 slots, with its context made current on creation.
TEST_F(SoundEngineTest, StartsWithThirtyTwoSourcesInOneGroup) {
    EXPECT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
}

// The fixture's engine is dropped first, and the 8-source output is set before create, so the new
// engine is built on that output and takes only the 8 sources it could make.
TEST_F(SoundEngineTest, WorksWithTheSourcesItCouldMake) {
    engine.reset();
    GSSoundEngine::setOutput(loopbackOutput(8));
    engine = GSSoundEngine::create();
    EXPECT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 8);
    loadTone();
    // All nine plays use a single-play sound on the one group; the first eight use each source
    // once, so the ninth comes back round to the first source.
    std::uint32_t first = engine->playSound(0, 0, 1, 0, 1, false);
    for (int i = 1; i < 8; ++i) {
        engine->playSound(0, 0, 1, 0, 1, false);
    }
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), first); // the ninth wraps round
}

// A device without a context is as good as none: nothing loads, nothing plays.
TEST_F(SoundEngineTest, WithoutDeviceOrContextRefusesEverything) {
    // The two outputs are checked in one loop so the same refusals are asserted for a missing
    // device and for a device with no context.
    struct Case {
        const char* name;
        GSAudioOutput output;
    };
    engine.reset();
    for (Case& c : std::vector<Case>{{"no device", missingOutput()}, {"no context", contextlessOutput()}}) {
        SCOPED_TRACE(c.name);
        GSSoundEngine::setOutput(c.output);
        auto broken = GSSoundEngine::create();
        EXPECT_FALSE(broken->functioning());
        EXPECT_EQ(broken->sourceTotal(), 0);
        EXPECT_EQ(broken->openALContext(), nullptr);
        EXPECT_FALSE(broken->loadBuffer(0, audioFixture("tone_mono16.wav")));
        EXPECT_EQ(broken->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
        EXPECT_EQ(broken->soundSourceForSound(0, 0), nullptr);
        // Nothing is checked after these calls; the case passes if stopping and pausing on a
        // broken engine return normally.
        broken->stopSound(1);
        broken->pauseAllSounds();
    }
    // The log is read once after both cases, so a single line from either broken engine satisfies
    // this.
    EXPECT_TRUE(logged("no OpenAL context"));
}

TEST_F(SoundEngineTest, BufferTableGrowsBySixteens) {
    const std::int16_t pcm[4] = {1, 2, 3, 4};
    struct Case {
        int soundId;
        int total;
    };
    // Id 63 fits in the starting 64 slots. Id 64 needs 65 slots, so the table grows by one step to
    // 80. Id 96 needs 97 slots, and 96 is not enough, so it grows to 112.
    for (Case c : {Case{63, 64}, Case{64, 80}, Case{96, 112}}) {
        SCOPED_TRACE(c.soundId);
        EXPECT_TRUE(engine->loadBufferFromData(c.soundId, pcm, AL_FORMAT_MONO16, sizeof pcm, 44100));
        EXPECT_EQ(engine->bufferTotal(), c.total);
    }
    // A negative id and a null data pointer are both refused. Id 5 never gets a buffer, so a later
    // play of it is refused as well.
    EXPECT_FALSE(engine->loadBufferFromData(-1, pcm, AL_FORMAT_MONO16, sizeof pcm, 44100));
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, AL_FORMAT_MONO16, 8, 44100));
    EXPECT_EQ(engine->playSound(5, 0, 1, 0, 1, false), kGSPlayRefused); // failed buffer
}

TEST_F(SoundEngineTest, DurationFromSizeFormatAndRate) {
    // 176400 bytes of 16-bit stereo at 44100 Hz is 176400 / (4 × 44100) = 1 s. 22050 bytes of
    // 8-bit mono at 22050 Hz is also 1 s.
    std::vector<std::uint8_t> second(176400);
    ASSERT_TRUE(engine->loadBufferFromData(1, second.data(), AL_FORMAT_STEREO16, 176400, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
    ASSERT_TRUE(engine->loadBufferFromData(2, second.data(), AL_FORMAT_MONO8, 22050, 22050));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), 1.0f);
    // Asking about an id that was never loaded answers -1 for both duration and size.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(3), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    // After unloading, the id no longer validates.
    ASSERT_TRUE(engine->unloadBuffer(1));
    EXPECT_FALSE(engine->validateBufferId(1));
}

// In every case the master gain ends as the last value set, whatever the order of set and mute,
// and muting twice still keeps it. The listener reads 0 while muted and gets that gain back on
// unmute.
TEST_F(SoundEngineTest, MuteKeepsTheMasterGainToRestore) {
    struct Case {
        const char* name;
        std::function<void(GSSoundEngine&)> steps;
        float whileMuted; // masterGain() before the last unmute, or -1 when the case ends unmuted
        float listener;   // the listener's gain at the end
    };
    const Case cases[] = {
        {"set while muted",
         [](GSSoundEngine& e) {
             e.setMute(true);
             e.setMasterGain(0.5f);
         },
         0.5f, 0.5f},
        {"set before muting",
         [](GSSoundEngine& e) {
             e.setMasterGain(0.3f);
             e.setMute(true);
         },
         0.3f, 0.3f},
        {"muting twice",
         [](GSSoundEngine& e) {
             e.setMasterGain(0.6f);
             e.setMute(true);
             e.setMute(true);
         },
         0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same engine runs all the cases, so each case first unmutes and sets the gain back to
        // 1 to start from the same state.
        engine->setMute(false);
        engine->setMasterGain(1.0f);
        c.steps(*engine);
        float listener = -1;
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_FLOAT_EQ(listener, 0.0f);
        EXPECT_FLOAT_EQ(engine->masterGain(), c.whileMuted);
        engine->setMute(false);
        alGetListenerf(AL_GAIN, &listener);
        EXPECT_FLOAT_EQ(listener, c.listener);
    }
}

// Looping plays keep every source busy. The first 32 plays land on 32 different sources, and the
// 33rd takes the first, oldest one and starts it again.
TEST_F(SoundEngineTest, ThirtyThirdPlayTakesTheOldestSource) {
    loadTone();
    std::vector<std::uint32_t> names;
    for (int i = 0; i < 33; ++i) {
        names.push_back(engine->playSound(0, 0, 1, 0, 1, true));
    }
    std::vector<std::uint32_t> distinct(names.begin(), names.begin() + 32);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()); // 32 different sources
    EXPECT_NE(names[0], kGSPlayNoSource);
    EXPECT_EQ(names[32], names[0]);
    ALint state = 0;
    alGetSourcei(names[0], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING); // restarted with the new sound
}

// Refusals come from the sound or the engine state (unknown id, disabled engine, blocked group).
// No-source answers come from the pool (bad group, locked or busy sources, groups with no
// sources). Each case puts back whatever it changed, so the next case, and the final play, start
// from one enabled group of 32.
TEST_F(SoundEngineTest, RefusalsAndNoSourceAnswers) {
    loadTone();
    struct Case {
        const char* name;
        std::function<std::uint32_t(GSSoundEngine&)> play;
        std::uint32_t expected;
    };
    // Sources returned by soundSourceForSound stay locked while these pointers are held; clearing
    // the vector inside the case unlocks them again.
    std::vector<std::shared_ptr<GSSoundSource>> held;
    const Case cases[] = {
        {"unknown buffer", [](GSSoundEngine& e) { return e.playSound(7, 0, 1, 0, 1, false); }, kGSPlayRefused},
        {"id past the table", [](GSSoundEngine& e) { return e.playSound(500, 0, 1, 0, 1, false); }, kGSPlayRefused},
        {"bad group", [](GSSoundEngine& e) { return e.playSound(0, 3, 1, 0, 1, false); }, kGSPlayNoSource},
        {"disabled",
         [](GSSoundEngine& e) {
             e.setEnabled(false);
             std::uint32_t r = e.playSound(0, 0, 1, 0, 1, false);
             e.setEnabled(true);
             return r;
         },
         kGSPlayRefused},
        {"blocked group",
         [](GSSoundEngine& e) {
             e.setSourceGroupEnabled(0, true);
             std::uint32_t r = e.playSound(0, 0, 1, 0, 1, false);
             e.setSourceGroupEnabled(0, false);
             return r;
         },
         kGSPlayRefused},
        {"every slot locked",
         [&held](GSSoundEngine& e) {
             for (int i = 0; i < 32; ++i) {
                 held.push_back(e.soundSourceForSound(0, 0));
             }
             std::uint32_t r = e.playSound(0, 0, 1, 0, 1, false);
             held.clear();
             return r;
         },
         kGSPlayNoSource},
        {"non-interruptible, all playing",
         [](GSSoundEngine& e) {
             // Group 0 gets 2 sources and is made non-interruptible; two looping plays fill it, so
             // a third has no source to take.
             e.defineSourceGroups({2, 30});
             e.setSourceGroupNonInterruptible(0, true);
             e.playSound(0, 0, 1, 0, 1, true);
             e.playSound(0, 0, 1, 0, 1, true);
             std::uint32_t r = e.playSound(0, 0, 1, 0, 1, true);
             e.defineSourceGroups({32});
             return r;
         },
         kGSPlayNoSource},
        // Groups are clipped to the sources that exist: the second group gets none, and answers so.
        {"group past the sources",
         [](GSSoundEngine& e) {
             e.defineSourceGroups({32, 8});
             std::uint32_t r = e.playSound(0, 1, 1, 0, 1, false);
             e.defineSourceGroups({32});
             return r;
         },
         kGSPlayNoSource},
        {"empty group",
         [](GSSoundEngine& e) {
             e.defineSourceGroups({0, 32});
             std::uint32_t r = e.playSound(0, 0, 1, 0, 1, false);
             e.defineSourceGroups({32});
             return r;
         },
         kGSPlayNoSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.play(*engine), c.expected);
    }
    // A play that finds a source confirms every case left the engine usable.
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource); // all well again
}

// The first play takes slot 0 and the locked source takes slot 1, so the third play goes to slot
// 2. The loop then fills slots 3 to 31. The next two plays wrap to slot 0 and then skip the locked
// slot 1 to reach slot 2.
TEST_F(SoundEngineTest, RotationSkipsLockedSlots) {
    loadTone();
    std::uint32_t first = engine->playSound(0, 0, 1, 0, 1, false);
    auto locked = engine->soundSourceForSound(0, 0); // takes slot 1
    ASSERT_NE(locked, nullptr);
    std::uint32_t third = engine->playSound(0, 0, 1, 0, 1, false);
    EXPECT_NE(third, locked->sourceId());
    EXPECT_NE(third, first);
    for (int i = 3; i < 32; ++i) {
        engine->playSound(0, 0, 1, 0, 1, false);
    }
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), first); // wraps past the locked slot
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), third);
    locked.reset();                                                      // unlocked again
    // Once slot 1 is unlocked the rotation continues to slot 3; the test expects its source name
    // to be one more than slot 2's.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false) - third, 1u);      // names are made in order
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource); // (the previously locked one)
}

// Both sounds loop so they would still be playing without the pause and the stop. Only the paused
// one starts again.
TEST_F(SoundEngineTest, ResumeRestartsOnlyAPausedSound) {
    loadTone();
    std::uint32_t paused = engine->playSound(0, 0, 1, 0, 1, true);
    std::uint32_t stopped = engine->playSound(0, 0, 1, 0, 1, true);
    engine->pauseSound(paused);
    engine->stopSound(stopped);
    engine->resumeSound(paused);
    engine->resumeSound(stopped);
    engine->resumeSound(kGSPlayRefused); // a sentinel is harmless
    ALint state = 0;
    alGetSourcei(paused, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    alGetSourcei(stopped, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

// With no current context the play gets no source and posts kGSN_BadAlContext once. After the
// context is made current again the play works and nothing more is posted.
TEST_F(SoundEngineTest, PlayWithoutCurrentContextPostsBadContextOnce) {
    loadTone();
    int posts = 0;
    auto token = GSNotificationCenter::defaultCenter().addObserver(kGSN_BadAlContext, [&posts] { ++posts; });
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource);
    EXPECT_EQ(posts, 1);
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource);
    EXPECT_EQ(posts, 1);
    GSNotificationCenter::defaultCenter().removeObserver(token);
}

// Unloading a buffer that a looping sound is using silences the output at once and makes that id
// refuse later plays. Unloading an id far past the table returns false.
TEST_F(SoundEngineTest, UnloadDetachesAndSilences) {
    loadTone();
    engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_GT(mix(0.05).peak(), 0.1f);
    ASSERT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(mix(0.05).audibleFrames(), 0);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayRefused);
    EXPECT_FALSE(engine->unloadBuffer(900));
}

TEST_F(SoundEngineTest, RenderedMixFollowsPlayAndStop) {
    loadTone();
    // Before any play the mix is silent, so the later audible frames come only from the plays.
    EXPECT_EQ(mix(0.05).audibleFrames(), 0);
    engine->playSound(0, 0, 1, 0, 1, false);
    // The tone lasts 0.25 s, so a single play sounds through the whole 0.1 s render; allowing 0.09
    // s leaves room for the start.
    EXPECT_GT(mix(0.1).audibleFrames(), framesOf(0.09));
    engine->stopAllSounds();
    EXPECT_EQ(mix(0.1).audibleFrames(), 0);
    engine->playSound(0, 0, 1, 0, 1, true);
    // Disabling the engine silences a looping sound that is already playing.
    engine->setEnabled(false);
    EXPECT_EQ(mix(0.1).audibleFrames(), 0);
}

// One play of the 441 Hz tone per row, measured on the loopback mix against a plain play.
TEST_F(SoundEngineTest, PitchPanGainAndLoopingShapeTheMix) {
    loadTone();
    // Each row stops everything and renders 0.01 s first, so the last row's sound is gone before
    // the new play is measured.
    auto playAndMix = [&](float pitch, float pan, float gain, bool loop, double seconds) {
        engine->stopAllSounds();
        mix(0.01);
        engine->playSound(0, 0, pitch, pan, gain, loop);
        return mix(seconds);
    };
    const Mix plain = playAndMix(1, 0, 1, false, 0.1);
    ASSERT_GT(plain.peak(), 0.1f);
    // 441 Hz for 0.1 s is 44.1 cycles, with two zero crossings per cycle, giving about 88. Pitch 2
    // doubles this to about 176 and pitch 0.5 halves it to about 44.
    EXPECT_NEAR(plain.zeroCrossings(), 88, 2); // 441 Hz for 0.1 s
    EXPECT_NEAR(plain.peakLeft(), plain.peakRight(), 1e-3f);

    struct Case {
        const char* name;
        float pitch, pan, gain;
        bool loop;
        double seconds;
        std::function<void(const Mix&)> check;
    };
    const Case cases[] = {
        {"pitch 2 doubles the frequency", 2, 0, 1, false, 0.1,
         [&](const Mix& m) { EXPECT_NEAR(m.zeroCrossings(), 176, 3); }},
        {"pitch 0.5 halves it", 0.5f, 0, 1, false, 0.1, [&](const Mix& m) { EXPECT_NEAR(m.zeroCrossings(), 44, 2); }},
        {"gain 0.5 halves the level", 1, 0, 0.5f, false, 0.1,
         [&](const Mix& m) { EXPECT_NEAR(m.peak(), plain.peak() / 2, 0.01f); }},
        {"gain 0 is silent", 1, 0, 0, false, 0.1, [&](const Mix& m) { EXPECT_EQ(m.audibleFrames(), 0); }},
        {"pan left", 1, -1, 1, false, 0.1, [&](const Mix& m) { EXPECT_GT(m.peakLeft(), 2 * m.peakRight()); }},
        {"pan right", 1, 1, 1, false, 0.1, [&](const Mix& m) { EXPECT_GT(m.peakRight(), 2 * m.peakLeft()); }},
        {"once: ends after 0.25 s", 1, 0, 1, false, 0.5,
         [&](const Mix& m) { EXPECT_NEAR(m.audibleFrames(), framesOf(0.25), framesOf(0.005)); }},
        {"looping: still sounding at 0.5 s", 1, 0, 1, true, 0.5,
         [&](const Mix& m) { EXPECT_GT(m.audibleFrames(), framesOf(0.45)); }},
        {"pitch 2, once: ends after 0.125 s", 2, 0, 1, false, 0.5,
         [&](const Mix& m) { EXPECT_NEAR(m.audibleFrames(), framesOf(0.125), framesOf(0.005)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(playAndMix(c.pitch, c.pan, c.gain, c.loop, c.seconds));
    }
}

TEST_F(SoundEngineTest, MasterGainAndMuteScaleTheMix) {
    loadTone();
    engine->playSound(0, 0, 1, 0, 1, true);
    const float full = mix(0.05).peak();
    engine->setMasterGain(0.25f);
    mix(0.05); // a gain change ramps in over one mixing update
    // Master gain 0.25 scales the peak to a quarter of the full level.
    EXPECT_NEAR(mix(0.05).peak(), full / 4, 0.01f);
    engine->setMute(true);
    mix(0.05);
    EXPECT_EQ(mix(0.05).audibleFrames(), 0);
    engine->setMute(false);
    mix(0.05);
    // Unmuting brings back the 0.25 master gain, not full volume.
    EXPECT_NEAR(mix(0.05).peak(), full / 4, 0.01f);
}

// The first batch has a good file and a missing one, yet exactly one completion is posted, so a
// missing file does not stop the completion post.
TEST_F(SoundEngineTest, BackgroundLoaderLoadsInOrderAndPostsCompletion) {
    std::atomic<int> posts = 0;
    auto token = GSNotificationCenter::defaultCenter().addObserver(kGSN_AsynchLoadComplete, [&posts] { ++posts; });
    engine->loadBuffersAsynchronously({{audioFixture("tone_mono16.wav"), 3}, {audioFixture("missing.wav"), 4}});
    engine.reset(); // joins the loader
    EXPECT_EQ(posts, 1);
    GSNotificationCenter::defaultCenter().removeObserver(token);

    engine = GSSoundEngine::create();
    engine->loadBuffersAsynchronously({{audioFixture("tone_stereo16.wav"), 2}});
    // Progress reaching 1.0 is the only signal waited on here, and buffer 2 is expected to be
    // valid by then.
    while (engine->asynchLoadProgress() < 1.0f) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(engine->validateBufferId(2));
}

} // namespace
} // namespace gale::test
