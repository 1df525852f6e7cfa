// Helpers for the audio tests: OpenAL Soft's loopback device as the engine's and the music's output,
// so a test renders what was mixed and measures it; and a fixture that starts every test afresh.
#pragma once

#include "audio/GSAudioOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

/// A full path in tests/fixtures/audio.
std::string audioFixture(const std::string& name);

/// Every test starts with loopback outputs, a fresh audio session and the fixture folder as the resource
/// folder; it ends with the audio engine, manager and music output torn down. Log lines are recorded.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// True when some recorded log line contains `text`.
    bool logged(std::string_view text) const;
    void clearLog() { _log.clear(); }

private:
    std::vector<std::string> _log;
};

} // namespace gale::test
