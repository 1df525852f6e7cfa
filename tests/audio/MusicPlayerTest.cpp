/*
 * Plays fixture files through the music player on the loopback output and measures the mixed
 * result. The tests cover repeat counts, volume, pause and seek, files that cannot be opened, and
 * the file descriptor held while streaming. Every measurement goes through renderMusic, so queue
 * refills and finish callbacks happen during the render, not after it.
 */
#include "audio/GSMusicPlayer.h"

#include "AudioTestSupport.h"

#include <fcntl.h>

#include <filesystem>
#include <vector>

namespace gale::test {
namespace {

using MusicPlayerTest = AudioTest;

// music_short.wav is 0.2 s of stereo tone.
TEST_F(MusicPlayerTest, PlaysEachRepeatThenStopsAndFinishesOnce) {
    struct Case {
        std::int64_t loops;
        double sounding; // seconds of sound; 0 = still playing at the end
    };
    // With 0 repeats one 0.2 s play is heard, with 2 repeats three plays give 0.6 s, and -1
    // repeats forever. For the 2-repeat case, audibleEnd must be within 88 frames of 26460.
    for (Case c : {Case{0, 0.2}, Case{2, 0.6}, Case{-1, 0}}) {
        SCOPED_TRACE(c.loops);
        auto player = GSMusicPlayer::create(audioFixture("music_short.wav"));
        ASSERT_NE(player, nullptr);
        int finished = 0;
        player->setFinishedCallback([&finished] { ++finished; });
        player->setNumberOfLoops(c.loops);
        ASSERT_TRUE(player->play());
        Mix mix = renderMusic(framesOf(1.2));
        if (c.sounding > 0) {
            EXPECT_NEAR(mix.audibleEnd(), framesOf(c.sounding), framesOf(0.002));
            EXPECT_GT(mix.audibleFrames(), framesOf(c.sounding * 0.95));
            EXPECT_EQ(finished, 1);
            EXPECT_FALSE(player->isPlaying());
        } else {
            // A player that repeats forever sounds up to the last of the 52920 rendered frames.
            EXPECT_EQ(mix.audibleEnd(), framesOf(1.2));
            EXPECT_EQ(finished, 0);
            EXPECT_TRUE(player->isPlaying());
        }
    }
}

TEST_F(MusicPlayerTest, VolumeScalesTheLevel) {
    auto player = GSMusicPlayer::create(audioFixture("music.flac"));
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    player->play();
    const float full = renderMusic(framesOf(0.05)).peak();
    ASSERT_GT(full, 0.1f);
    player->setVolume(0.5f);
    renderMusic(framesOf(0.05)); // the change ramps in over one update
    // Half the volume should give half the peak, give or take 0.01.
    EXPECT_NEAR(renderMusic(framesOf(0.05)).peak(), full / 2, 0.01f);
}

TEST_F(MusicPlayerTest, PauseKeepsThePlaceAndSeekingGoesBack) {
    auto player = GSMusicPlayer::create(audioFixture("music.flac")); // 0.5 s
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration(), 0.5, 1e-6);
    player->play();
    renderMusic(framesOf(0.2));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // Only 0.2 s has been mixed, so the position should be near 0.2 s.
    EXPECT_NEAR(player->currentTime(), 0.2, 0.03);
    EXPECT_EQ(renderMusic(framesOf(0.1)).audibleFrames(), 0);
    player->play();
    // Resuming at 0.2 s of 0.5 s leaves 0.3 s, so audibleEnd should be near 13230 frames.
    EXPECT_NEAR(renderMusic(framesOf(0.5)).audibleEnd(), framesOf(0.3), framesOf(0.03));

    player->play(); // after the end: from the start again
    renderMusic(framesOf(0.1));
    player->setCurrentTime(0.0);
    // Seeking back to 0 after 0.1 s makes the whole 0.5 s sound again, ending near 22050 frames.
    EXPECT_NEAR(renderMusic(framesOf(0.8)).audibleEnd(), framesOf(0.5), framesOf(0.01));
}

TEST_F(MusicPlayerTest, AFileThatCannotBeOpenedGivesNoPlayer) {
    for (const char* file : {"missing.mp3", "garbage.mp3", "empty.wav", "tone_3ch.wav"}) {
        SCOPED_TRACE(file);
        // Clearing the log makes each file prove its own "Audio: " line rather than reuse one left
        // by the previous file.
        clearLog();
        EXPECT_EQ(GSMusicPlayer::create(audioFixture(file)), nullptr);
        EXPECT_TRUE(logged("Audio: "));
    }
    // A good file still opens after the refused ones.
    EXPECT_NE(GSMusicPlayer::create(audioFixture("music.flac")), nullptr);
}

// The descriptor flags of each descriptor this process holds on `path`.
std::vector<int> descriptorFlagsOn(const std::string& path) {
    std::vector<int> out;
    std::error_code error;
    // Errors go into error_code objects, so unreadable /proc entries are skipped instead of
    // throwing.
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == file) {
            // The directory entry's name is the descriptor number. F_GETFD returns its descriptor
            // flags, including FD_CLOEXEC.
            out.push_back(::fcntl(std::stoi(entry.path().filename().string()), F_GETFD));
        }
    }
    return out;
}

// A program the game starts (a link opener) must not inherit the music it streams; a file that does
// not open keeps no descriptor.
TEST_F(MusicPlayerTest, TheStreamedFileIsHeldCloseOnExecAndOnlyWhilePlayed) {
    const std::string music = audioFixture("music.flac");
    {
        auto player = GSMusicPlayer::create(music);
        ASSERT_NE(player, nullptr);
        player->play();
        const std::vector<int> flags = descriptorFlagsOn(music);
        // While the player plays, exactly one descriptor points at the file.
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_TRUE(flags[0] & FD_CLOEXEC);
    }
    // The player has gone at the end of the block, and its descriptor must go with it.
    EXPECT_TRUE(descriptorFlagsOn(music).empty());
    EXPECT_EQ(GSMusicPlayer::create(audioFixture("garbage.mp3")), nullptr);
    EXPECT_TRUE(descriptorFlagsOn(audioFixture("garbage.mp3")).empty());
}

} // namespace
} // namespace gale::test
