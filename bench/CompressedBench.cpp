// Software decoding of the GPU block formats: one 1024 x 1024 level of each format, decoded from
// fixed pseudo-random blocks (every bit pattern is a valid block) into its pixel buffer. Reported as
// milliseconds per megapixel ("ms_per_Mpx") and pixels per second.
#include "renderer/internal/TextureDecoders.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Each level is 1024 x 1024 = 1,048,576 pixels, so the RGBA output buffers are 4 MiB.
constexpr int kSide = 1024;

// A linear congruential generator with a fixed seed, so every run decodes the same blocks; each
// byte takes the state's top eight bits.
std::vector<unsigned char> randomBlocks(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    std::uint32_t state = 0x12345678u;
    for (unsigned char& b : data) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return data;
}

// Worked example: at 2 ms per iteration the rate is 1,048,576e-9 / 0.002 s ≈ 0.524 Mpx per ms, and
// inverting it reports about 1.91 ms_per_Mpx.
void report(benchmark::State& state) {
    const double pixels = double{kSide} * kSide;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
    // Megapixels per millisecond, inverted: milliseconds per megapixel.
    state.counters["ms_per_Mpx"] =
        benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_S3TC(benchmark::State& state) {
    // The benchmark argument (1, 3 or 5) selects both the block size for the input and the
    // decoder's mode, so the two always agree.
    const int mode = static_cast<int>(state.range(0));
    const std::vector<unsigned char> data =
        randomBlocks(gale::detail::blockGridBytes(kSide, kSide, gale::detail::s3tcBlockBytes(mode)));
    std::vector<unsigned char> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        // DoNotOptimize on the result and ClobberMemory on the output keep the compiler from
        // dropping or hoisting the decode.
        benchmark::DoNotOptimize(gale::detail::decodeS3TC(data.data(), data.size(), out.data(), kSide, kSide, mode));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_S3TC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ATC(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::vector<unsigned char> data =
        randomBlocks(gale::detail::blockGridBytes(kSide, kSide, gale::detail::s3tcBlockBytes(mode)));
    std::vector<unsigned char> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gale::detail::decodeATITC(data.data(), data.size(), out.data(), kSide, kSide, mode));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_ATC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ETC1(benchmark::State& state) {
    // Eight bytes per block; the output is three bytes per pixel with a row stride of 1024 * 3 =
    // 3072 bytes.
    const std::vector<unsigned char> data = randomBlocks(gale::detail::blockGridBytes(kSide, kSide, 8));
    std::vector<unsigned char> out(std::size_t{kSide} * kSide * 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            gale::detail::decodeETC1Image(data.data(), data.size(), out.data(), kSide, kSide, 3, kSide * 3));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_ETC1)->Unit(benchmark::kMillisecond);

void BM_PVRTC(benchmark::State& state) {
    // Only argument 2 selects the two-bit format, and argument 4 selects the other; pvrtcDataSize
    // sizes the input to match.
    const bool twoBit = state.range(0) == 2;
    const std::vector<unsigned char> data = randomBlocks(gale::detail::pvrtcDataSize(kSide, kSide, twoBit));
    std::vector<unsigned char> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gale::detail::decodePVRTC(data.data(), data.size(), kSide, kSide, out.data(), twoBit));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_PVRTC)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
