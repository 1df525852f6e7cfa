// Labels on the headless GLES2 context (DejaVu Sans), drawn into a 64 x 64 frame buffer object:
// (a) the heads-up distance counter, a 6-character TrueType label given a new text and drawn every
// frame, as a whole director frame beside the same frame of an empty scene and of the label with a
// text that stays, with the heap
// allocations of a steady frame, and the label's own update (new text laid out into quads, no GL); (b) laying out
// 2,000- and 20,000-character paragraphs (wrapped at 300 points, centred), per layout; (c) a system-font label of
// constant colour drawn every frame, with the texts the system-font backend was asked to draw. Glyphs are prepared
// before timing.
#include "core/Ref.h"
#include "renderer/Device.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "support/BoxTextBackend.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "ParagraphText.h"
#include "CountingNew.h"
#include "BriefRun.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

using namespace gale;

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One measured frame; out of line so bench/count_instructions.sh can collect inside it only.
[[gnu::noinline]] void steadyFrame(test::FrameDriver& driver) {
    driver.step();
}

void BM_DistanceCounterFrame(benchmark::State& state) {
    const bool withLabel = state.range(0) != 0;
    const bool changing = state.range(0) == 1; // 2: the label keeps its text
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(64, 64));
        Scene* scene = Scene::create();
        Label* label = nullptr;
        if (withLabel) {
            label = Label::createWithTTF("0m", kFont, 20);
            if (!label) {
                state.SkipWithError("no DejaVu Sans");
                test::purgeDirector();
                return;
            }
            label->setPosition(32, 32);
            scene->addChild(label);
        }
        director->runWithScene(scene);
        int metres = 10000;
        char text[16];
        auto setDistance = [&] {
            if (label && (changing || metres == 10000)) {
                std::snprintf(text, sizeof text, "%05dm", metres++ % 100000);
                label->setString(text);
            }
        };
        for (int i = 0; i < 20; ++i) { // every digit prepared, every buffer at its size
            setDistance();
            driver.step();
        }
        std::int64_t allocations = 0;
        for (auto _ : state) {
            setDistance();
            const long before = gAllocations.load(std::memory_order_relaxed);
            steadyFrame(driver);
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    }
    test::purgeDirector();
}

// The label's own work of a counter frame without GL: the new text laid out into quads.
void BM_DistanceCounterUpdate(benchmark::State& state) {
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    test::startDirectorWithGLView(Size(64, 64));
    {
        Label* label = Label::createWithTTF("0123456789m", kFont, 20);
        if (!label) {
            state.SkipWithError("no DejaVu Sans");
            test::purgeDirector();
            return;
        }
        label->retain();
        label->getContentSize(); // every digit prepared
        int metres = 10000;
        char text[16];
        std::int64_t allocations = 0;
        for (auto _ : state) {
            std::snprintf(text, sizeof text, "%05dm", metres++ % 100000);
            const long before = gAllocations.load(std::memory_order_relaxed);
            label->setString(text);
            benchmark::DoNotOptimize(label->getContentSize());
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
        }
        state.counters["allocs_per_update"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
        label->release();
    }
    test::purgeDirector();
}

using bench::paragraph;

void BM_ParagraphLayout(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    test::startDirectorWithGLView(Size(64, 64));
    {
        Label* label = Label::createWithTTF("", kFont, 16, Size::ZERO, TextHAlignment::CENTER);
        if (!label) {
            state.SkipWithError("no DejaVu Sans");
            test::purgeDirector();
            return;
        }
        label->retain();
        label->setMaxLineWidth(300);
        const std::string texts[2] = {paragraph(length, 'L'), paragraph(length, 'T')};
        label->setString(texts[1]);
        label->getContentSize(); // letters prepared, records and quads at their size
        int which = 0;
        for (auto _ : state) {
            label->setString(texts[which]);
            benchmark::DoNotOptimize(label->getContentSize());
            which ^= 1;
        }
        state.SetItemsProcessed(state.iterations() * length);
        state.counters["lines"] = label->getStringNumLines();
        label->release();
    }
    test::purgeDirector();
}

void BM_SystemFontLabelFrame(benchmark::State& state) {
    bench::BenchSurface surface(state, 64, 64);
    if (!surface.ok()) {
        return;
    }
    test::BoxTextBackend backend; // draws each text as a box and counts the calls
    Device::setBackend(&backend);
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(64, 64));
        Scene* scene = Scene::create();
        Label* label = Label::createWithSystemFont("Best: 1234m", "Helvetica", 16);
        label->setTextColor(Color4B(255, 200, 0, 255));
        label->setPosition(32, 32);
        scene->addChild(label);
        director->runWithScene(scene);
        driver.step();
        const long before = backend.calls;
        std::int64_t allocations = 0;
        for (auto _ : state) {
            const long allocationsBefore = gAllocations.load(std::memory_order_relaxed);
            steadyFrame(driver);
            allocations += gAllocations.load(std::memory_order_relaxed) - allocationsBefore;
        }
        state.counters["renders_after_first"] = static_cast<double>(backend.calls - before);
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    }
    test::purgeDirector();
    Device::setBackend(nullptr);
}

} // namespace

BENCHMARK(BM_DistanceCounterFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("none0_counting1_still2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceCounterUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParagraphLayout)
    ->ArgsProduct({gale::bench::sizes({2000, 20000})})
    ->ArgName("chars")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemFontLabelFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
