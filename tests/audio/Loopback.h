// OpenAL Soft's loopback device as the engine's and the music's output, so a test or a benchmark renders
// what was mixed and measures it. No GoogleTest here: the benchmarks use it too.
#pragma once

#include "audio/GSAudioOutput.h"

#include <vector>

namespace gale::test {

constexpr int kMixRate = 44100;

/// Stereo float output at 44100 Hz on a loopback device, no HRTF, no limiter; with `maxSources` > 0
/// every other source the device allows is taken up first.
GSAudioOutput loopbackOutput(int maxSources = 0);
/// An output whose device opens but on which no context can be made.
GSAudioOutput contextlessOutput();
/// An output with no device.
GSAudioOutput missingOutput();

/// Interleaved stereo floats.
struct Mix {
    std::vector<float> samples;
    float peak() const;
    float peakLeft() const;
    float peakRight() const;
    /// Frames (from the start) whose either channel is above a small threshold.
    int audibleFrames() const;
    /// One past the last frame with either channel above the threshold (0 when silent).
    int audibleEnd() const;
    /// Sign changes of the left channel.
    int zeroCrossings() const;
};

/// Renders `frames` frames of the device.
Mix render(ALCdevice* device, int frames);
/// Renders the music device in small chunks, refilling every player's queue before each.
Mix renderMusic(int frames);
int framesOf(double seconds);

} // namespace gale::test
