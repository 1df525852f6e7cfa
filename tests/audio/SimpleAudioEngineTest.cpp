/*
 * Drives the SimpleAudioEngine facade against the platform engine's real mixing on loopback
 * devices. Effects load on first play and reuse their buffer, bad files are refused, volumes are
 * clamped, ids control single effects, music runs through the facade, and mute and enable reach
 * both music and effects. effects() renders the effect engine's device directly, so each call
 * moves the mix forward by that many seconds.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/GSAudioManager.h"
#include "audio/GSBufferManager.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "audio/PlatformAudioEngine.h"
#include "core/FileUtils.h"

#include "AudioTestSupport.h"

#include <AL/al.h>

#include <limits>

namespace gale::test {
namespace {

class SimpleAudioEngineTest : public AudioTest {
protected:
    galesound::SimpleAudioEngine* audio() { return galesound::SimpleAudioEngine::getInstance(); }
    PlatformAudioEngine* platform() { return PlatformAudioEngine::sharedEngine(); }
    // For example, effects(0.1) renders 4410 frames of the sound engine's device.
    Mix effects(double seconds) { return render(platform()->soundEngine()->openALDevice(), framesOf(seconds)); }
};

TEST_F(SimpleAudioEngineTest, FirstPlayLoadsLaterPlaysReuse) {
    EXPECT_EQ(audio(), audio());
    unsigned first = audio()->playEffect("tone.mp3");
    EXPECT_NE(first, kGSPlayRefused);
    EXPECT_NE(first, kGSPlayNoSource);
    const std::string path = FileUtils::getInstance()->fullPathForFilename("tone.mp3");
    // tone.mp3 is the first file loaded in this test, so its buffer id is 0.
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(path, false), 0);
    // More than 0.09 s of the 0.1 s rendered is audible, so playback starts at once.
    EXPECT_GT(effects(0.1).audibleFrames(), framesOf(0.09));
    audio()->playEffect("tone.mp3");
    // A second play of the same file finds the buffer already loaded at id 0.
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(path, false), 0);
    audio()->stopAllEffects();
    EXPECT_EQ(effects(0.05).audibleFrames(), 0);

    // Unloaded, the next play loads it again into the freed id.
    audio()->unloadEffect("tone.mp3");
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(path, false), kGSBufferNone);
    // Unloading a name that was never loaded must leave the checks below unaffected.
    audio()->unloadEffect("never.mp3");
    EXPECT_NE(audio()->playEffect("tone.mp3"), kGSPlayRefused);
    // The reload takes the id that the unload freed, which is 0 again.
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(path, false), 0);
}

TEST_F(SimpleAudioEngineTest, BadFilesAreRefusedAndTheNextGoodOnePlays) {
    // The list includes the empty name. Each entry must be refused when played, and preloading it
    // must produce no sound either.
    for (const char* file : {"missing.mp3", "empty.wav", "truncated.wav", "garbage.mp3", "notaudio.wav", ""}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(audio()->playEffect(file), kGSPlayRefused);
        audio()->preloadEffect(file);
        EXPECT_EQ(effects(0.05).audibleFrames(), 0);
    }
    // After all the refusals, a good file (given in upper case) still plays and sounds.
    EXPECT_NE(audio()->playEffect("CLICK.WAV"), kGSPlayRefused);
    EXPECT_GT(effects(0.05).audibleFrames(), framesOf(0.04));
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    struct Case {
        float set;
        float stored;
    };
    // Values above 1 clamp to 1, values below 0 clamp to 0, values in range are kept, and NaN is
    // stored as 1.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (Case c : cases) {
        SCOPED_TRACE(c.set);
        audio()->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), c.stored);
        audio()->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), c.stored);
    }
}

TEST_F(SimpleAudioEngineTest, EffectsAreControlledByTheirIds) {
    // The effect loops, so it is still sounding when it is resumed after the pauses below.
    unsigned id = audio()->playEffect("tone_mono16.wav", true, 1.0f, 0.0f, 1.0f);
    audio()->pauseEffect(id);
    EXPECT_EQ(effects(0.05).audibleFrames(), 0);
    audio()->resumeEffect(id);
    EXPECT_GT(effects(0.05).peak(), 0.1f);
    audio()->pauseAllEffects();
    EXPECT_EQ(effects(0.05).audibleFrames(), 0);
    audio()->resumeAllEffects();
    EXPECT_GT(effects(0.05).peak(), 0.1f);
    audio()->stopEffect(id);
    // Resuming after a stop must stay silent.
    audio()->resumeEffect(id);
    EXPECT_EQ(effects(0.05).audibleFrames(), 0);
    audio()->stopEffect(kGSPlayRefused); // a sentinel id is harmless

    // The platform's short form plays plainly.
    std::uint32_t plain = platform()->playEffect(FileUtils::getInstance()->fullPathForFilename("CLICK.WAV"), false);
    // x, y and z start at 1, so a query that wrote nothing would fail the x check.
    float pitch = 0, gain = 0, x = 1, y = 1, z = 1;
    alGetSourcef(plain, AL_PITCH, &pitch);
    alGetSourcef(plain, AL_GAIN, &gain);
    alGetSource3f(plain, AL_POSITION, &x, &y, &z);
    EXPECT_EQ(pitch, 1.0f);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(SimpleAudioEngineTest, MusicThroughTheFacade) {
    audio()->preloadBackgroundMusic("music.flac");
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    // After a preload, the facade reports that music will play even though none is playing yet.
    EXPECT_TRUE(audio()->willPlayBackgroundMusic());
    audio()->playBackgroundMusic("music.flac", true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_GT(renderMusic(framesOf(0.1)).peak(), 0.05f);
    audio()->pauseBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->resumeBackgroundMusic();
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    // A stop after a rewind leaves the music not playing with either flag value.
    for (bool flag : {true, false}) {
        audio()->rewindBackgroundMusic();
        audio()->stopBackgroundMusic(flag);
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    }
    audio()->playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableReachMusicAndEffects) {
    audio()->playBackgroundMusic("music.flac", true);
    platform()->setMute(true);
    EXPECT_TRUE(platform()->audioManager()->mute());
    EXPECT_TRUE(platform()->soundEngine()->mute());
    // Muting drives the music player's volume to 0.
    EXPECT_FLOAT_EQ(platform()->audioManager()->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    platform()->setMute(false);
    platform()->setEnabled(false);
    // While audio is disabled, effects are refused and music reports that it is not playing.
    EXPECT_EQ(audio()->playEffect("CLICK.WAV"), kGSPlayRefused);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    platform()->setEnabled(true);
    EXPECT_NE(audio()->playEffect("CLICK.WAV"), kGSPlayRefused);
}

} // namespace
} // namespace gale::test
