// Audio benchmarks: decoding (ms of CPU per second of audio) for a 0.5 s effect and a 3-minute track,
// the effect play call with every source busy (time and heap allocations per play), and loopback mixing
// of 32 looping effects plus streamed music (CPU ms per second of audio).
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundFile.h"
#include "audio/Loopback.h" // tests/audio
#include "BriefRun.h"
#include "CountingNew.h"
#include "support/StartUpServices.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>


namespace {

// The root comes from GALE_FIXTURES when set, else the relative tests/fixtures, which resolves
// against the working folder; tone.mp3 then becomes tests/fixtures/audio/tone.mp3.
std::string fixture(const char* name) {
    const char* root = std::getenv("GALE_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/audio/" + name;
}

// A 3-minute stereo MP3 track, written once per run into the temporary folder.
const std::string& threeMinuteTrack() {
    // A function-local static, so the lambda runs once per process and later calls reuse the file;
    // every new run writes it again at its first call.
    static const std::string path = [] {
        std::string file = (std::filesystem::temp_directory_path() / "gale-bench-track.mp3").string();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        // One second of interleaved stereo, 44100 frames of 2 floats, refilled and written out
        // once per loop pass; 180 passes make the three minutes.
        std::vector<float> frames(44100 * 2);
        for (int second = 0; second < 180; ++second) {
            for (int i = 0; i < 44100; ++i) {
                // t counts from the track's start rather than the second's, so each sine keeps its
                // phase across writes; second 1, i 0 gives t = 1.0.
                float t = static_cast<float>(second * 44100 + i) / 44100.0f;
                frames[2 * i] = 0.3f * std::sin(2.0f * 3.14159265f * 220.0f * t);
                frames[2 * i + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 330.0f * t);
            }
            sf_writef_float(out, frames.data(), 44100);
        }
        sf_close(out);
        return file;
    }();
    return path;
}

void decodeBench(benchmark::State& state, const std::string& path) {
    gale::test::makeCoreServices(); // the file utilities the sounds are read through
    double seconds = 0;
    for (auto _ : state) {
        GSDecodedSound sound = GSDecodeSoundFile(path, 1LL << 31);
        if (!sound.ok()) {
            state.SkipWithError("decode failed");
            return;
        }
        int channels = sound.format == 0x1103 ? 2 : 1; // AL_FORMAT_STEREO16
        // pcm is counted as bytes of 16-bit samples: 176400 bytes of stereo at 44100 Hz give
        // 176400 / (2 * 2 * 44100) = 1.0 s.
        seconds = static_cast<double>(sound.pcm.size()) / (2.0 * channels * sound.sampleRate);
        benchmark::DoNotOptimize(sound.pcm.data());
    }
    state.counters["audio_s"] = seconds;
    // The rate counter multiplies the value by the iterations and divides by the elapsed time, and
    // kInvert turns it over, leaving milliseconds of CPU per second of audio; 0.05 s per decode of
    // 1 s of audio reads 50.
    state.counters["ms_per_audio_s"] =
        benchmark::Counter(seconds * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DecodeEffectMp3(benchmark::State& state) {
    decodeBench(state, fixture("tone.mp3"));
}
BENCHMARK(BM_DecodeEffectMp3)->Unit(benchmark::kMillisecond);

void BM_DecodeThreeMinuteMp3(benchmark::State& state) {
    decodeBench(state, threeMinuteTrack());
}
// Fixed at 3 decodes, 1 in a brief run, as each decode covers 180 s of audio.
BENCHMARK(BM_DecodeThreeMinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(gale::bench::repetitions(3));

void BM_PlayWithEverySourceBusy(benchmark::State& state) {
    gale::test::makeCoreServices(); // the file utilities the sounds are read through
    GSSoundEngine::setOutput(gale::test::loopbackOutput());
    auto engine = GSSoundEngine::create();
    if (!engine->loadBuffer(0, fixture("tone_mono16.wav"))) {
        state.SkipWithError("no buffer");
        return;
    }
    // Every source gets a looping play first, so each timed play finds none free.
    for (int i = 0; i < GSSoundEngine::kMaxSources; ++i) {
        engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    }
    // Counted from here, so the set-up plays above are left out of the per-play figure.
    const long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    }
    state.counters["allocs_per_play"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayWithEverySourceBusy)->Unit(benchmark::kMicrosecond);

void BM_MixThirtyTwoEffectsAndMusic(benchmark::State& state) {
    gale::test::makeCoreServices(); // the file utilities the sounds are read through
    GSSoundEngine::setOutput(gale::test::loopbackOutput());
    GSMusicPlayer::setOutput(gale::test::loopbackOutput());
    auto engine = GSSoundEngine::create();
    engine->loadBuffer(0, fixture("tone_mono16.wav"));
    engine->loadBuffer(1, fixture("tone_stereo16.wav"));
    for (int i = 0; i < GSSoundEngine::kMaxSources; ++i) {
        // i % 2 alternates the two buffers; the fourth argument runs from -1.0 upward in steps of
        // 1/16.
        engine->playSound(i % 2, 0, 0.8f + 0.01f * i, -1.0f + i / 16.0f, 0.05f, true);
    }
    auto music = GSMusicPlayer::create(fixture("music.flac"));
    music->setNumberOfLoops(-1);
    music->play();
    for (auto _ : state) {
        // Each iteration renders kMixRate frames of each mix, and the counter below counts each
        // iteration as one second of audio.
        gale::test::Mix effects = gale::test::render(engine->openALDevice(), gale::test::kMixRate);
        gale::test::Mix musicMix = gale::test::renderMusic(gale::test::kMixRate);
        benchmark::DoNotOptimize(effects.samples.data());
        benchmark::DoNotOptimize(musicMix.samples.data());
    }
    // Inverted over elapsed time, this gives milliseconds per iteration: 20 iterations in 0.4 s
    // read 20.
    state.counters["cpu_ms_per_audio_s"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The player is destroyed before its output is released.
    music.reset();
    GSMusicPlayer::releaseOutput();
}
BENCHMARK(BM_MixThirtyTwoEffectsAndMusic)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
