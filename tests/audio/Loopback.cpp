/*
 * Builds the outputs the tests install and measures what a loopback device renders. The output
 * factories give the engine either a loopback device with a float stereo context, a device on
 * which no context can be made, or no device at all. render() pulls frames straight from a device.
 * renderMusic() alternates GSMusicPlayer::pumpAll with small renders, so players are refilled and
 * their finish callbacks run in step with the mixing. The Mix helpers read interleaved left/right
 * floats.
 */
#include "Loopback.h"

#include "audio/GSMusicPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

namespace gale::test {

GSAudioOutput loopbackOutput(int maxSources) {
    GSAudioOutput output;
    output.openDevice = [] { return alcLoopbackOpenDeviceSOFT(nullptr); };
    // The attribute list must end in 0, so the terminator is pushed after the fixed pairs. The
    // format matches what render() reads: stereo 32-bit float at `rate`.
    output.createContext = [maxSources](ALCdevice* device, int rate) {
        std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT,
                                          ALC_STEREO_SOFT,
                                          ALC_FORMAT_TYPE_SOFT,
                                          ALC_FLOAT_SOFT,
                                          ALC_FREQUENCY,
                                          rate,
                                          ALC_HRTF_SOFT,
                                          ALC_FALSE,
                                          ALC_OUTPUT_LIMITER_SOFT,
                                          ALC_FALSE};
        attributes.push_back(0);
        ALCcontext* context = alcCreateContext(device, attributes.data());
        if (context && maxSources > 0) {
            // The device's source limit cannot be lowered by attributes: take up all but maxSources.
            ALCcontext* previous = alcGetCurrentContext();
            alcMakeContextCurrent(context);
            std::vector<ALuint> taken;
            // The loop generates one source at a time until the device refuses one or 4096 are
            // held. For example, on a device that allows 256 sources with maxSources 8, all 256
            // are taken and the first 8 are freed again, so the engine can get exactly 8. The rest
            // stay held by the context.
            for (ALuint source = 0; taken.size() < 4096; taken.push_back(source)) {
                alGenSources(1, &source);
                if (alGetError() != AL_NO_ERROR) {
                    break;
                }
            }
            alDeleteSources(std::min<ALsizei>(maxSources, static_cast<ALsizei>(taken.size())), taken.data());
            // Restores whatever context was current, so building an output does not change the
            // caller's current context.
            alcMakeContextCurrent(previous);
        }
        return context;
    };
    output.renderedByCaller = true;
    return output;
}

GSAudioOutput contextlessOutput() {
    // Only context creation differs, so the device still opens as a loopback one.
    GSAudioOutput output = loopbackOutput();
    // A loopback device refuses a context whose format it cannot render.
    output.createContext = [](ALCdevice* device, int) {
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, 0x7777, 0};
        return alcCreateContext(device, attributes);
    };
    return output;
}

GSAudioOutput missingOutput() {
    GSAudioOutput output;
    // Neither callback yields anything, so an engine using this output ends up with no device and
    // no context.
    output.openDevice = [] { return static_cast<ALCdevice*>(nullptr); };
    output.createContext = [](ALCdevice*, int) { return static_cast<ALCcontext*>(nullptr); };
    output.renderedByCaller = true;
    return output;
}

float Mix::peak() const {
    return std::max(peakLeft(), peakRight());
}

float Mix::peakLeft() const {
    float peak = 0.0f;
    // Even indices are left samples and odd indices are right ones. An empty mix gives a peak of
    // 0.
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

float Mix::peakRight() const {
    float peak = 0.0f;
    for (std::size_t i = 1; i < samples.size(); i += 2) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    return peak;
}

int Mix::audibleFrames() const {
    int frames = 0;
    // The threshold is 1e-3 on either channel. This counts audible frames anywhere in the mix, not
    // a contiguous run.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (std::fabs(samples[i]) > 1e-3f || std::fabs(samples[i + 1]) > 1e-3f) {
            ++frames;
        }
    }
    return frames;
}

int Mix::audibleEnd() const {
    // Walks backwards a frame at a time. With 3 silent-audible-silent frames, i=6 checks frame 2
    // (silent) and i=4 checks frame 1 (audible), which returns 2.
    for (std::size_t i = samples.size(); i >= 2; i -= 2) {
        if (std::fabs(samples[i - 2]) > 1e-3f || std::fabs(samples[i - 1]) > 1e-3f) {
            return static_cast<int>(i / 2);
        }
    }
    return 0;
}

int Mix::zeroCrossings() const {
    int crossings = 0;
    for (std::size_t i = 2; i < samples.size(); i += 2) {
        // Compares only left samples of neighbouring frames. A sample of 0 counts as non-negative.
        if ((samples[i - 2] < 0.0f) != (samples[i] < 0.0f)) {
            ++crossings;
        }
    }
    return crossings;
}

Mix render(ALCdevice* device, int frames) {
    Mix mix;
    mix.samples.resize(static_cast<std::size_t>(frames) * 2);
    // Assumes the device's context was made with the float stereo format above, because the buffer
    // holds frames*2 floats.
    alcRenderSamplesSOFT(device, mix.samples.data(), frames);
    return mix;
}

Mix renderMusic(int frames) {
    Mix mix;
    constexpr int kChunk = 1024;
    // For example, 2500 frames render as chunks of 1024, 1024 and 452, each preceded by a pump
    // that refills the queues.
    for (int done = 0; done < frames; done += kChunk) {
        GSMusicPlayer::pumpAll();
        int n = std::min(kChunk, frames - done);
        Mix part = render(GSMusicPlayer::outputDevice(), n);
        mix.samples.insert(mix.samples.end(), part.samples.begin(), part.samples.end());
    }
    // A last pump delivers a finish that happened during the final chunk before the caller checks
    // callbacks.
    GSMusicPlayer::pumpAll();
    return mix;
}

int framesOf(double seconds) {
    // At 44100 Hz, 0.2 s gives 8820 frames and 0.002 s gives 88.
    return static_cast<int>(std::lround(seconds * kMixRate));
}

} // namespace gale::test
