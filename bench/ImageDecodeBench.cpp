// Decoding the title's pictures from bytes in memory, as the launch's workers do: Image's entry,
// premultiplication included. Each picture twice: as packaged (a plain PNG, decoded whole), and with
// one text chunk whose CRC is wrong put after its header, which the whole-buffer decoder declines and
// libpng reads past (it drops a damaged ancillary chunk), so the same pixels come from the library.
// The heap is tuned as the program tunes it at start-up (gale::tuneHeapForFrames()), so the pictures'
// buffers come from memory already faulted in, as on the launch's workers.
#include "core/HeapTuning.h"
#include "renderer/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readPicture(const std::string& name) {
    std::ifstream file(std::string(GALE_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The picture with a "tEXt" chunk (CRC left 0) after the 33 bytes of signature and header.
Bytes withDamagedTextChunk(const Bytes& png) {
    if (png.size() < 33) {
        return png;
    }
    Bytes out(png.begin(), png.begin() + 33);
    const unsigned char chunk[] = {0, 0, 0, 1, 't', 'E', 'X', 't', 'x', 0, 0, 0, 0};
    out.insert(out.end(), std::begin(chunk), std::end(chunk));
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

void decode(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        gale::Image image;
        if (!image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
            state.SkipWithError("the picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.getData());
        state.counters["pixels"] = static_cast<double>(image.getWidth()) * image.getHeight();
    }
}

void registerPictures() {
    for (const char* name : {"theme_default.png", "splash_bg.png", "ui_big.png", "main.png", "splash.png",
                             "title_big.png"}) {
        const Bytes packaged = readPicture(name);
        benchmark::RegisterBenchmark((std::string("BM_Decode/") + name + "/whole").c_str(),
                                     [packaged](benchmark::State& state) { decode(state, packaged); })
            ->Unit(benchmark::kMillisecond);
        const Bytes viaLibrary = withDamagedTextChunk(packaged);
        benchmark::RegisterBenchmark((std::string("BM_Decode/") + name + "/libpng").c_str(),
                                     [viaLibrary](benchmark::State& state) { decode(state, viaLibrary); })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    gale::tuneHeapForFrames();
    registerPictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
