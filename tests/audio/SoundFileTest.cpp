/*
 * Checks decoding sound files to OpenAL PCM, the per-sound size cap, resolving paths through the
 * resource search paths, and GSBufferManager's mapping from file paths to buffer ids on top of an
 * engine. Decoded results are judged by format, sample rate and PCM byte count, and failures by
 * ok() and a log line.
 */
#include "audio/GSBufferManager.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundFile.h"

#include "AudioTestSupport.h"
#include "support/TestSupport.h"

#include <AL/al.h>

#include "core/FileUtils.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace gale::test {
namespace {

using SoundFileTest = AudioTest;

// Every good file decodes to the layout OpenAL takes, at the file's rate; the plain decoder copies
// 8-bit WAV as it stands (unsigned), the converting one gives 16 bits whatever the file held.
TEST_F(SoundFileTest, DecodesEachFormatToPcm) {
    struct Case {
        const char* file;
        int format;
        int rate;
        double seconds;
    };
    const Case cases[] = {
        {"tone_mono16.wav", AL_FORMAT_MONO16, 44100, 0.25}, {"tone_stereo16.wav", AL_FORMAT_STEREO16, 44100, 0.25},
        {"tone_mono8.wav", AL_FORMAT_MONO8, 22050, 0.1},    {"tone_stereo8.wav", AL_FORMAT_STEREO8, 22050, 0.1},
        {"CLICK.WAV", AL_FORMAT_MONO16, 44100, 0.05},       {"click", AL_FORMAT_MONO16, 44100, 0.05},
        {"tone.flac", AL_FORMAT_MONO16, 44100, 0.5},        {"tone.ogg", AL_FORMAT_MONO16, 44100, 0.5},
        {"tone.aiff", AL_FORMAT_MONO16, 44100, 0.5},        {"music.flac", AL_FORMAT_STEREO16, 44100, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GSDecodedSound sound = GSDecodeSoundFile(audioFixture(c.file));
        ASSERT_TRUE(sound.ok());
        EXPECT_EQ(sound.format, c.format);
        EXPECT_EQ(sound.sampleRate, c.rate);
        // Bytes per frame: 1 for 8-bit mono, 4 for 16-bit stereo, and 2 for the other two layouts
        // (16-bit mono or 8-bit stereo).
        int frameBytes = (c.format == AL_FORMAT_MONO8 ? 1 : c.format == AL_FORMAT_STEREO16 ? 4 : 2);
        // The expected size is whole frames times bytes per frame. For CLICK.WAV, 0.05 s at 44100
        // Hz is 2205 frames × 2 = 4410 bytes.
        EXPECT_EQ(sound.pcm.size(), static_cast<std::size_t>(std::lround(c.seconds * c.rate)) * frameBytes);
    }
    // An MP3's length is what decodes (the encoder pads a little), 16-bit mono.
    GSDecodedSound mp3 = GSDecodeSoundFile(audioFixture("tone.mp3"));
    ASSERT_TRUE(mp3.ok());
    EXPECT_EQ(mp3.format, AL_FORMAT_MONO16);
    // Bytes / 2 gives 16-bit mono frames, and dividing by 44100 gives seconds; 0.06 s of slack
    // allows for the encoder's padding.
    EXPECT_NEAR(static_cast<double>(mp3.pcm.size()) / 2 / 44100, 0.5, 0.06);
    // The 24-bit WAV goes through the converter when it is not named .wav; as .wav it is refused.
    TempDir dir;
    // The same 24-bit data is refused under its .wav name in the bad-files test, so only the file
    // name differs here.
    std::filesystem::copy_file(audioFixture("tone_24bit.wav"), dir.file("tone24.caf.riff"));
    GSDecodedSound converted = GSDecodeSoundFile(dir.file("tone24.caf.riff"));
    ASSERT_TRUE(converted.ok());
    EXPECT_EQ(converted.format, AL_FORMAT_MONO16);
}

TEST_F(SoundFileTest, BadFilesFailWithALogLine) {
    const char* cases[] = {"missing.wav", "empty.wav",      "truncated.wav",    "notaudio.wav",
                           "garbage.mp3", "tone_24bit.wav", "tone_3ch.wav",     "tone_3ch.flac",
                           "float.wav",   "rifx.wav",       "no such dir/x.mp3"};
    for (const char* file : cases) {
        SCOPED_TRACE(file);
        // The log is cleared for each file so a line left by an earlier file cannot satisfy this
        // one.
        clearLog();
        EXPECT_FALSE(GSDecodeSoundFile(audioFixture(file)).ok());
        EXPECT_TRUE(logged("Audio: ")) << "no log line";
    }
    // A header that claims more data than the file holds gives what is there.
    GSDecodedSound lying = GSDecodeSoundFile(audioFixture("lying_size.wav"));
    ASSERT_TRUE(lying.ok());
    // 4410 frames of 16-bit mono, 8820 bytes, is what the file actually holds.
    EXPECT_EQ(lying.pcm.size(), 4410u * 2);
}

TEST_F(SoundFileTest, DecodedSizeIsCappedPerEffect) {
    // 0.25 s of mono 16-bit is 22,050 bytes.
    for (auto decode : {&GSDecodeWithAudioFile, &GSDecodeWithExtAudioFile}) {
        clearLog();
        // The tone decodes to 11025 frames × 2 = 22050 bytes, so a cap two bytes short fails with
        // "too long" and a cap equal to the size passes.
        EXPECT_FALSE(decode(audioFixture("tone_mono16.wav"), 22048).ok());
        EXPECT_TRUE(logged("too long"));
        EXPECT_TRUE(decode(audioFixture("tone_mono16.wav"), 22050).ok());
    }
}

// A relative path found under a search path resolves to the full file. Absolute paths, relative
// paths not found, and the empty string come back unchanged. loadBuffer resolves a relative path
// the same way.
TEST_F(SoundFileTest, RelativePathsResolveInTheResourceFolder) {
    TempDir resources;
    std::filesystem::create_directory(resources.path() / "sfx");
    std::filesystem::copy_file(audioFixture("CLICK.WAV"), resources.file("sfx/click.wav"));
    FileUtils::getInstance()->setSearchPaths({resources.path().string()});
    EXPECT_EQ(GSUtilities::fullPathFromRelativePath("sfx/click.wav"), resources.file("sfx/click.wav"));
    EXPECT_EQ(GSUtilities::fullPathFromRelativePath("/abs/x.mp3"), "/abs/x.mp3");
    EXPECT_EQ(GSUtilities::fullPathFromRelativePath("sfx/none.mp3"), "sfx/none.mp3");
    EXPECT_EQ(GSUtilities::fullPathFromRelativePath(""), "");
    auto engine = GSSoundEngine::create();
    EXPECT_TRUE(engine->loadBuffer(0, "sfx/click.wav"));
}

class BufferManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = GSSoundEngine::create();
        // The manager gets the engine's raw pointer, so TearDown resets the manager before the
        // engine.
        manager = std::make_unique<GSBufferManager>(engine.get());
    }
    void TearDown() override {
        manager.reset();
        engine.reset();
        AudioTest::TearDown();
    }
    std::shared_ptr<GSSoundEngine> engine;
    std::unique_ptr<GSBufferManager> manager;
};

TEST_F(BufferManagerTest, IdsAreHandedOutInOrderAndReused) {
    const char* files[] = {"tone_mono16.wav", "tone_stereo16.wav", "tone_mono8.wav", "tone_stereo8.wav", "tone.ogg"};
    for (int i = 0; i < 4; ++i) {
        // The first four distinct files get ids 0 to 3 in order.
        EXPECT_EQ(manager->bufferForFile(audioFixture(files[i]), true), i);
    }
    EXPECT_EQ(manager->bufferForFile(audioFixture(files[1]), true), 1); // loaded once
    // With false the file is not loaded: the answer is kGSBufferNone and id 4 is not created.
    EXPECT_EQ(manager->bufferForFile(audioFixture(files[4]), false), kGSBufferNone);
    EXPECT_FALSE(engine->validateBufferId(4));

    // Releasing a loaded file unloads its buffer. Releasing a path that was never loaded has no
    // visible effect, and the next new file reuses freed id 3.
    manager->releaseBufferForFile(audioFixture(files[3]));
    EXPECT_FALSE(engine->validateBufferId(3));
    manager->releaseBufferForFile(audioFixture("never loaded.wav"));
    EXPECT_EQ(manager->bufferForFile(audioFixture(files[4]), true), 3); // the freed id

    // A failing file takes no id, and the path is tried again next time.
    EXPECT_EQ(manager->bufferForFile(audioFixture("garbage.mp3"), true), kGSBufferNone);
    EXPECT_EQ(manager->bufferForFile(audioFixture("garbage.mp3"), false), kGSBufferNone);
    // The failed file took no id, so the next good file gets 4.
    EXPECT_EQ(manager->bufferForFile(audioFixture("tone.flac"), true), 4);
}

TEST_F(BufferManagerTest, AFileThatComesGoodLaterLoads) {
    TempDir dir;
    std::string path = dir.file("late.wav");
    // The failed load is not remembered; once the file exists, the same path loads and gets the
    // first id.
    EXPECT_EQ(manager->bufferForFile(path, true), kGSBufferNone);
    std::filesystem::copy_file(audioFixture("tone_mono16.wav"), path);
    EXPECT_EQ(manager->bufferForFile(path, true), 0);
}

} // namespace
} // namespace gale::test
