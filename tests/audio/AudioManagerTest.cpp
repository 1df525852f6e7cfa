/*
 * Drives the shared audio manager through its modes, startup, music commands, interruptions and
 * app activation notifications. Music is rendered through musicMix and effects through render on
 * the sound engine's device. The sound is then judged by audible frames, audible end and peak
 * level, measured in frames from framesOf. Several tests depend on call order: the other-audio
 * flag, observers and volumes are set before the manager or player that reads them.
 */
#include "audio/GSAudioManager.h"
#include "audio/GSAudioSession.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSNotificationCenter.h"
#include "audio/GSSoundEngine.h"
#include "audio/PlatformAudioEngine.h"

#include "AudioTestSupport.h"

#include <AL/alc.h>

namespace gale::test {
namespace {

class AudioManagerTest : public AudioTest {
protected:
    // sharedManager makes the manager on first use; StartsInModeTwoAndSaysSo shows the state
    // moving from 0 to 2 across that first call.
    GSAudioManager* manager() { return GSAudioManager::sharedManager(); }
    GSLongAudioSource* music() { return manager()->backgroundMusic(); }
    Mix musicMix(double seconds) { return renderMusic(framesOf(seconds)); }
};

TEST_F(AudioManagerTest, ModesPickCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // Modes 0, 1, 3 and 4 give the same result whatever the other audio. Modes 2 and 7 fall back
    // to ambient without music when other audio is playing, and otherwise to solo ambient with
    // music.
    const Case cases[] = {
        {0, false, "AVAudioSessionCategoryAmbient", false},    {1, true, "AVAudioSessionCategorySoloAmbient", true},
        {2, false, "AVAudioSessionCategorySoloAmbient", true}, {2, true, "AVAudioSessionCategoryAmbient", false},
        {3, true, "AVAudioSessionCategoryPlayback", true},     {4, false, "AVAudioSessionCategoryPlayAndRecord", true},
        {7, false, "AVAudioSessionCategorySoloAmbient", true}, {7, true, "AVAudioSessionCategoryAmbient", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The other-audio flag is set before setMode, since the choice for modes 2 and 7 depends
        // on it.
        GSAudioSession::sharedInstance().setOtherAudioPlaying(c.otherAudio);
        manager()->setMode(c.mode);
        EXPECT_EQ(manager()->audioSessionCategory(), c.category);
        EXPECT_EQ(GSAudioSession::sharedInstance().category(), c.category);
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.music);
    }
}

TEST_F(AudioManagerTest, StartsInModeTwoAndSaysSo) {
    int posts = 0;
    // The observer is added before the first manager() call, so it can count the single
    // initialised post.
    auto token = GSNotificationCenter::defaultCenter().addObserver(kGSN_AudioManagerInitialised, [&] { ++posts; });
    EXPECT_EQ(GSAudioManager::sharedManagerState(), 0);
    // With other audio playing at creation, mode 2 picks ambient without music, as in the mode
    // table.
    GSAudioSession::sharedInstance().setOtherAudioPlaying(true);
    EXPECT_EQ(manager()->mode(), 2);
    EXPECT_EQ(manager(), manager());
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(GSAudioManager::sharedManagerState(), 2);
    // Another program's music was playing at start: ours loads but does not play.
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    EXPECT_EQ(music()->state(), 1);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(musicMix(0.1).audibleFrames(), 0);
    GSNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AudioManagerTest, MadeOnABackgroundThreadInTheConfiguredMode) {
    GSAudioManager::initAsynchronously(3);
    // The second call is ignored because the state has already left 0. The busy wait ends once the
    // background creation reaches state 2, in mode 3.
    GSAudioManager::initAsynchronously(1); // only in state 0
    while (GSAudioManager::sharedManagerState() != 2) {
    }
    EXPECT_EQ(manager()->mode(), 3);
    EXPECT_TRUE(manager()->soundEngine()->functioning());
}

TEST_F(AudioManagerTest, BackgroundMusicOperations) {
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    EXPECT_EQ(music()->numberOfLoops(), -1);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    // Over 0.2 s of rendering, more than 0.18 s must be audible.
    EXPECT_GT(musicMix(0.2).audibleFrames(), framesOf(0.18));

    manager()->pauseBackgroundMusic();
    EXPECT_EQ(musicMix(0.1).audibleFrames(), 0);
    manager()->resumeBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    // The paused render left the position near 0.2 s, within 0.03 s.
    EXPECT_NEAR(music()->audioSourcePlayer()->currentTime(), 0.2, 0.03);

    // The file already loaded starts again from the beginning.
    musicMix(0.1);
    manager()->playBackgroundMusic(audioFixture("music.flac"), false);
    EXPECT_EQ(music()->numberOfLoops(), 0);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_NEAR(musicMix(1.0).audibleEnd(), framesOf(0.5), framesOf(0.01));

    // A stopped music is not resumed.
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    // A stop is not undone by resume, but rewind starts playback again.
    manager()->stopBackgroundMusic();
    manager()->resumeBackgroundMusic();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->rewindBackgroundMusic();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, VolumeSetBeforeAnyLoadReachesTheFirstPlayer) {
    // The volume is set while no player exists and must be carried to the first player made.
    music()->setVolume(0.5f);
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    EXPECT_FLOAT_EQ(music()->audioSourcePlayer()->volume(), 0.5f);
}

TEST_F(AudioManagerTest, MusicNeverStartsWhereItMayNotSound) {
    struct Case {
        const char* name;
        std::function<void(GSAudioManager&)> forbid;
    };
    const Case cases[] = {
        {"muted", [](GSAudioManager& m) { m.setMute(true); }},
        {"mode without music", [](GSAudioManager& m) { m.setMode(0); }},
        {"disabled", [](GSAudioManager& m) { m.setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first plays and renders music, then applies its setting. Replay, preload and
        // resume must all stay silent afterwards. The test relies on end() to keep one case's
        // setting from reaching the next.
        manager()->playBackgroundMusic(audioFixture("music.flac"), true);
        musicMix(0.1);
        c.forbid(*manager());
        // Neither a new play nor the reload of the same file (which rewinds) may start it.
        manager()->playBackgroundMusic(audioFixture("music.flac"), true);
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        manager()->preloadBackgroundMusic(audioFixture("music.flac"));
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        manager()->resumeBackgroundMusic();
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        EXPECT_EQ(musicMix(0.1).audibleFrames(), 0);
        GSAudioManager::end();
    }
}

TEST_F(AudioManagerTest, AMusicFileThatCannotBeOpenedPlaysNothing) {
    // The empty name is passed as-is, not as a fixture path. For each file, state 0 and a null
    // player are expected, and every later command must leave music off.
    for (const char* file : {"missing.mp3", "garbage.mp3", ""}) {
        SCOPED_TRACE(file);
        manager()->playBackgroundMusic(file[0] ? audioFixture(file) : "", true);
        EXPECT_EQ(music()->state(), 0);
        EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
        manager()->pauseBackgroundMusic();
        manager()->resumeBackgroundMusic();
        manager()->rewindBackgroundMusic();
        music()->setVolume(0.3f);
        music()->setMute(true);
        music()->setMute(false);
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    }
    // A valid file must still play after the failed ones.
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_GT(musicMix(0.1).peak(), 0.05f);
}

TEST_F(AudioManagerTest, CompletionListenerHearsTheEnd) {
    int finished = 0;
    manager()->setBackgroundMusicCompletionListener([&finished] { ++finished; });
    // The short file, not looped, must end within the 0.5 s render and call the listener exactly
    // once.
    manager()->playBackgroundMusic(audioFixture("music_short.wav"), false);
    musicMix(0.5);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, InterruptionStopsAndResumesMusicAndRestoresTheContext) {
    GSSoundEngine* engine = manager()->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("tone_mono16.wav")));
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    musicMix(0.1);

    // Beginning an interruption deactivates the session, clears the current context and stops the
    // music.
    GSAudioSession::sharedInstance().raiseInterruptionBegin();
    EXPECT_TRUE(manager()->interrupted());
    EXPECT_FALSE(GSAudioSession::sharedInstance().isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(musicMix(0.1).audibleFrames(), 0);

    // With three activation failures, the end handler sleeps once per failure before activation
    // succeeds. It then restores the engine's context, resumes the music and lets effects find a
    // source again.
    GSAudioSession::sharedInstance().setActivationFailures(3);
    int sleeps = 0;
    GSAudioSession::sharedInstance().setSleepFunction([&sleeps](double) { ++sleeps; });
    GSAudioSession::sharedInstance().raiseInterruptionEnd();
    EXPECT_EQ(sleeps, 3);
    EXPECT_TRUE(GSAudioSession::sharedInstance().isActive());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_GT(musicMix(0.1).audibleFrames(), framesOf(0.09));
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource);
}

// When the end of an interruption never comes, the first failed effect play brings the context back:
// that play is lost, the next one sounds.
TEST_F(AudioManagerTest, LostContextRecoversAtTheNextPlay) {
    GSSoundEngine* engine = manager()->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("tone_mono16.wav")));
    // With no interruption end, the first play fails with kGSPlayNoSource but clears the
    // interrupted flag and restores the context. The second play gets a source and sounds for over
    // 0.09 s of 0.1 s.
    GSAudioSession::sharedInstance().raiseInterruptionBegin();
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource);
    EXPECT_FALSE(manager()->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kGSPlayNoSource);
    EXPECT_GT(render(engine->openALDevice(), framesOf(0.1)).audibleFrames(), framesOf(0.09));
}

TEST_F(AudioManagerTest, ResignHandlingBringsStoppedMusicBack) {
    // Under this resign behaviour, resigning pauses the music as a system pause and switches the
    // category to ambient. Becoming active resumes it, and terminating stops it.
    manager()->setResignBehavior(1, true);
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    GSNotificationCenter::defaultCenter().post("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->systemPaused());
    EXPECT_EQ(GSAudioSession::sharedInstance().category(), "AVAudioSessionCategoryAmbient");
    GSNotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_FALSE(music()->systemPaused());
    GSNotificationCenter::defaultCenter().post("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

// Music has its own device: the effects' master gain and mute never reach it, and its volume never
// reaches the effects.
TEST_F(AudioManagerTest, MusicAndEffectsLevelsAreIndependent) {
    GSSoundEngine* engine = manager()->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("tone_mono16.wav")));
    engine->playSound(0, 0, 1, 0, 1, true);
    manager()->playBackgroundMusic(audioFixture("music.flac"), true);
    // Each peak lambda renders two 0.05 s blocks and returns only the second block's peak.
    auto effectsPeak = [engine] {
        render(engine->openALDevice(), framesOf(0.05));
        return render(engine->openALDevice(), framesOf(0.05)).peak();
    };
    auto musicPeak = [this] {
        musicMix(0.05);
        return musicMix(0.05).peak();
    };
    const float effects = effectsPeak();
    const float musicLevel = musicPeak();
    ASSERT_GT(effects, 0.1f);
    ASSERT_GT(musicLevel, 0.1f);

    struct Case {
        const char* name;
        std::function<void()> change;
        float effectsScale; // expected effects level over the first one
        float musicScale;
    };
    // The cases build on one another, and each scale is measured against the first levels.
    // Unmuting brings effects back to 0.2, since that gain is still set. The music change leaves
    // effects at 0.2, and a later effects change leaves music at 0.5.
    const Case cases[] = {
        {"effects volume 0.2", [engine] { engine->setMasterGain(0.2f); }, 0.2f, 1.0f},
        {"effects muted", [engine] { engine->setMute(true); }, 0.0f, 1.0f},
        {"effects unmuted", [engine] { engine->setMute(false); }, 0.2f, 1.0f},
        {"music volume 0.5", [this] { music()->setVolume(0.5f); }, 0.2f, 0.5f},
        {"effects volume 1", [engine] { engine->setMasterGain(1.0f); }, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_NEAR(effectsPeak(), effects * c.effectsScale, 0.01f);
        EXPECT_NEAR(musicPeak(), musicLevel * c.musicScale, 0.01f);
    }
}

} // namespace
} // namespace gale::test
