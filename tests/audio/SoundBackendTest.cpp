/*
 * Checks that an installed RecordingSoundBackend receives resolved paths and call arguments from
 * the facade while no device opens. The fixture wraps both outputs' openDevice to count every
 * device opened. Further tests show that kept effect paths follow changes of the file search, and
 * that once the recorder is destroyed, calls go back to the platform engine, which opens a device.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/GSAudioTypes.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "core/FileUtils.h"
#include "support/RecordingSoundBackend.h"
#include "support/TestSupport.h"

#include "AudioTestSupport.h"

#include <fstream>
#include <limits>

namespace gale::test {
namespace {

// Every device the effects engine or the music player opens is counted.
class SoundBackendTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The same counting wrapper goes on the effects output and the music output.
        for (auto setOutput : {&GSSoundEngine::setOutput, &GSMusicPlayer::setOutput}) {
            GSAudioOutput output = loopbackOutput();
            // The original openDevice is captured by value, so the wrapper counts the open and
            // then still opens a loopback device.
            output.openDevice = [this, open = output.openDevice] {
                ++_devicesOpened;
                return open();
            };
            setOutput(output);
        }
    }

    galesound::SimpleAudioEngine* audio() { return galesound::SimpleAudioEngine::getInstance(); }
    static std::string path(const char* name) { return FileUtils::getInstance()->fullPathForFilename(name); }

    int _devicesOpened = 0;
};

TEST_F(SoundBackendTest, AnInstalledBackendRecordsResolvedCallsWithNoDevice) {
    RecordingSoundBackend recorder;
    // The test expects that constructing the recorder makes it the facade's backend.
    ASSERT_EQ(audio()->backend(), &recorder);

    const unsigned id = audio()->playEffect("tone.mp3", true, 1.5f, -0.5f, 0.25f);
    audio()->pauseEffect(id);
    audio()->resumeEffect(id);
    audio()->stopEffect(id);
    // A name that is not found reaches the backend as an empty path.
    audio()->playEffect("missing.mp3");
    audio()->preloadEffect("CLICK.WAV");
    audio()->unloadEffect("CLICK.WAV");
    audio()->playBackgroundMusic("music.flac", true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->pauseBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->resumeBackgroundMusic();
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->setBackgroundMusicVolume(1.5f);
    audio()->setEffectsVolume(std::numeric_limits<float>::quiet_NaN());
    audio()->stopBackgroundMusic(true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());

    // Exactly two plays are recorded: tone.mp3's full path, then the empty path for missing.mp3.
    EXPECT_EQ(recorder.playedEffects(), (std::vector<std::string>{path("tone.mp3"), ""}));
    EXPECT_EQ(recorder.playedMusic(), std::vector<std::string>{path("music.flac")});
    EXPECT_EQ(recorder.effectCount("tone.mp3"), 1);
    // "one.mp3" is a suffix of "tone.mp3" yet counts 0, so matching by suffix alone would fail
    // here.
    EXPECT_EQ(recorder.effectCount("one.mp3"), 0);
    const RecordingSoundBackend::Call played = recorder.callsOf("playEffect").front();
    EXPECT_TRUE(played.loop);
    EXPECT_FLOAT_EQ(played.pitch, 1.5f);
    EXPECT_FLOAT_EQ(played.pan, -0.5f);
    EXPECT_FLOAT_EQ(played.gain, 0.25f);
    for (const char* op : {"pauseEffect", "resumeEffect", "stopEffect"}) {
        SCOPED_TRACE(op);
        ASSERT_EQ(recorder.callsOf(op).size(), 1u);
        EXPECT_EQ(recorder.callsOf(op).front().soundId, id);
    }
    EXPECT_EQ(recorder.callsOf("preloadEffect").front().path, path("CLICK.WAV"));
    // Values set while the backend is installed are clamped the same way: 1.5 becomes 1 and NaN
    // becomes 1.
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 1.0f);

    // Only the next play is refused, and the one after it goes through.
    recorder.refuseNextEffect(kGSPlayRefused);
    EXPECT_EQ(audio()->playEffect("tone.mp3"), kGSPlayRefused);
    EXPECT_NE(audio()->playEffect("tone.mp3"), kGSPlayRefused);
    EXPECT_EQ(_devicesOpened, 0);
}

// Effect paths are resolved once and kept, but never past a change of the file search: each play goes
// to the file the search finds now, and a name not found is looked for again.
TEST_F(SoundBackendTest, KeptEffectPathsFollowTheFileSearch) {
    RecordingSoundBackend recorder;
    TempDir other;
    for (const char* name : {"tone.mp3", "late.wav"}) {
        // Each file holds one byte. The recorder only records paths, so the files need to exist
        // but not be audio.
        std::ofstream(other.file(name)) << "x";
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fixtureTone = path("tone.mp3");
    ASSERT_FALSE(fixtureTone.empty());

    audio()->playEffect("tone.mp3");
    audio()->playEffect("tone.mp3"); // the kept path
    // late.wav is not among the fixtures, so it records an empty path and no path is kept for it.
    audio()->playEffect("late.wav"); // not found: not kept
    files->setSearchPaths({other.path().string() + "/"});
    audio()->playEffect("tone.mp3");
    audio()->playEffect("late.wav");
    files->setSearchPaths({fixturePath("audio")});
    // Purging the cached lookups means tone.mp3 resolves to the fixtures again rather than to the
    // other folder.
    files->purgeCachedEntries();
    audio()->playEffect("tone.mp3");

    // The expected order is fixture, kept fixture, not found, the other folder's two files, then
    // the fixture again.
    EXPECT_EQ(recorder.playedEffects(), (std::vector<std::string>{fixtureTone, fixtureTone, "", other.file("tone.mp3"),
                                                                  other.file("late.wav"), fixtureTone}));
}

TEST_F(SoundBackendTest, CallsReturnToThePlatformEngineWhenTheBackendGoes) {
    {
        RecordingSoundBackend recorder;
        audio()->playEffect("tone.mp3");
    }
    // The recorder goes at the end of the block, and with it the installed backend.
    EXPECT_EQ(audio()->backend(), nullptr);
    EXPECT_EQ(_devicesOpened, 0);
    EXPECT_NE(audio()->playEffect("tone.mp3"), kGSPlayRefused);
    // The platform engine opens its device on the first play after the recorder has gone.
    EXPECT_GT(_devicesOpened, 0);
}

} // namespace
} // namespace gale::test
