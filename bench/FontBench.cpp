// Cold font atlas: the 95 printable ASCII letters rasterised at 32 px into a fresh TrueType atlas and
// uploaded, plain, with an outline of 2 and as distance fields (DejaVu Sans, headless GLES2). Reports
// time per letter and the texture uploads and pages the packer used. A second font on the same file
// stays open so the file's bytes are read once, as the font-data cache does for labels.
#include "core/Ref.h"
#include "renderer/HeadlessGLContext.h"
#include "scene/Director.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontFreeType.h"
#include "support/SpriteScenes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace gale;

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::u16string printableAscii() {
    std::u16string text;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        text.push_back(c);
    }
    return text;
}

void BM_ColdAtlas(benchmark::State& state) {
    const bool distanceField = state.range(0) == 2;
    const int outline = state.range(0) == 1 ? 2 : 0;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    test::startDirectorWithGLView(Size(64, 64));
    FontFreeType* keepBytes = FontFreeType::create(kFont, 32, GlyphCollection::DYNAMIC, nullptr);
    if (!keepBytes) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    const std::u16string text = printableAscii();
    int uploads = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        FontFreeType* font = FontFreeType::create(kFont, 32, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        FontAtlas* atlas = font->createFontAtlas();
        atlas->prepareLetterDefinitions(text);
        uploads = atlas->getPageUploadCount();
        pages = atlas->getPageCount();
        atlas->release();
    }
    keepBytes->release();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["uploads"] = uploads;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["uploads_per_page"] = static_cast<double>(uploads) / static_cast<double>(pages);
    test::purgeDirector();
}

} // namespace

BENCHMARK(BM_ColdAtlas)->Arg(0)->Arg(1)->Arg(2)->ArgName("plain0_outline1_field2")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
