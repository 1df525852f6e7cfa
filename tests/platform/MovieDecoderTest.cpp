// The FFmpeg video decoder on the generated clip: colours of the first frame, frames moving forward
// with time, seeking, the end of the stream, and broken files refused or ended without a crash.
#include "platform/ffmpeg/MovieDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace gale {
namespace {

std::array<int, 3> rgbAt(const MovieDecoder& movie, int x, int y) {
    const std::uint8_t* p = movie.pixels().data() + (static_cast<std::size_t>(y) * movie.width() + x) * 4;
    return {p[0], p[1], p[2]};
}

void expectNear(std::array<int, 3> actual, std::array<int, 3> expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 12) << "channel " << i;
    }
}

// Left edge of the white bar in the bottom half, -1 when none.
int barPosition(const MovieDecoder& movie) {
    for (int x = 0; x < movie.width(); ++x) {
        if (rgbAt(movie, x, movie.height() * 3 / 4)[0] > 200) {
            return x;
        }
    }
    return -1;
}

TEST(MovieDecoderTest, FirstFrameHasTheClipsColoursAndLaterFramesMove) {
    auto movie = MovieDecoder::open(test::fixturePath("video/clip.avi"));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->width(), 64);
    EXPECT_EQ(movie->height(), 48);
    EXPECT_NEAR(movie->duration(), 2.0, 0.15);
    EXPECT_TRUE(movie->pixels().empty());

    ASSERT_TRUE(movie->advanceTo(0.0));
    ASSERT_EQ(movie->pixels().size(), 64u * 48u * 4u);
    EXPECT_DOUBLE_EQ(movie->frameTime(), 0.0);
    expectNear(rgbAt(*movie, 8, 8), {255, 0, 0});
    expectNear(rgbAt(*movie, 56, 8), {0, 0, 255});
    expectNear(rgbAt(*movie, 40, 40), {0, 0, 0});
    EXPECT_EQ(barPosition(*movie), 0);

    // Frame k is shown from k/10 s: at 0.55 s frame 5, its bar at x = 10.
    ASSERT_TRUE(movie->advanceTo(0.55));
    EXPECT_NEAR(movie->frameTime(), 0.5, 1e-6);
    EXPECT_EQ(barPosition(*movie), 10);
    // An earlier time changes nothing.
    ASSERT_TRUE(movie->advanceTo(0.1));
    EXPECT_EQ(barPosition(*movie), 10);
}

TEST(MovieDecoderTest, SeekingGoesBackAndForthAndTheEndIsReported) {
    auto movie = MovieDecoder::open(test::fixturePath("video/clip.avi"));
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->advanceTo(1.5));
    EXPECT_EQ(barPosition(*movie), 30);

    ASSERT_TRUE(movie->seek(0.3));
    EXPECT_NEAR(movie->frameTime(), 0.3, 1e-6);
    EXPECT_EQ(barPosition(*movie), 6);

    EXPECT_TRUE(movie->advanceTo(1.95));
    EXPECT_EQ(barPosition(*movie), 38);
    EXPECT_FALSE(movie->finished());
    EXPECT_FALSE(movie->advanceTo(2.5));
    EXPECT_TRUE(movie->finished());

    // Seeking after the end plays again.
    ASSERT_TRUE(movie->seek(0.0));
    EXPECT_FALSE(movie->finished());
    EXPECT_EQ(barPosition(*movie), 0);
}

TEST(MovieDecoderTest, BrokenFilesAreRefusedOrEndEarly) {
    for (const char* name : {"video/notvideo.avi", "video/missing.avi", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MovieDecoder::open(*name ? test::fixturePath(name) : std::string()), nullptr);
    }
    // A cut file plays the frames it has, then ends.
    auto cut = MovieDecoder::open(test::fixturePath("video/truncated.avi"));
    ASSERT_NE(cut, nullptr);
    int frames = 0;
    for (double t = 0.0; t < 3.0 && cut->advanceTo(t); t += 0.1) {
        ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 20);
    EXPECT_TRUE(cut->finished());
}

} // namespace
} // namespace gale
