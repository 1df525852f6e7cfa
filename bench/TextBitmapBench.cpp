// System-font text bitmaps: a short label and a wrapped paragraph drawn in the system font (fontconfig
// and FreeType, no GL) into premultiplied RGBA, as a system-font label asks for its texture. Reports
// time per text and the bitmap's pixels; the font lookup is warm after the first iteration, as it
// is for every label after the first.
#include "platform/linux/TextBitmap.h"
#include "renderer/Device.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace gale;

const char* const kShort = "Best 1234 m";

std::string paragraph() {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "The figure walks the rope high above the town while the wind pushes it left and right. ";
    }
    return text; // about 1,000 characters
}

void drawText(benchmark::State& state, const std::string& text, Size box) {
    TextBitmap bitmap;
    bitmap.setMaxSide(16384);
    FontDefinition definition;
    definition._fontSize = 24;
    definition._dimensions = box;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    for (auto _ : state) {
        Data data = bitmap.draw(text.c_str(), definition, 0x11, width, height, premultiplied);
        if (data.isNull()) {
            state.SkipWithError("no text drawn");
            return;
        }
        benchmark::DoNotOptimize(data.getBytes());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["characters"] = static_cast<double>(text.size());
    state.counters["pixels"] = static_cast<double>(width) * height;
}

void BM_ShortText(benchmark::State& state) { drawText(state, kShort, Size()); }
void BM_Paragraph(benchmark::State& state) { drawText(state, paragraph(), Size(480, 0)); }

BENCHMARK(BM_ShortText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paragraph)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
