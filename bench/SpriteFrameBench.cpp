// One director frame of many moving sprites on the headless GLES2 context, drawn into an 800 x 600
// frame buffer object: 10,000 and 50,000 sprites of 32 x 32 points from one texture, each moving
// with its own fixed step and bouncing off the edges, self-rendered and under a sprite batch node.
// Besides wall time it reports, per steady frame, the drawing thread's CPU time, the process's
// minor page faults and the heap allocations made while the frame ran (a counting operator new).
// The heap is tuned at start-up the way the platform layer does it; set GALE_NO_HEAP_TUNING=1 to
// measure glibc's defaults instead.
#include "core/HeapTuning.h"
#include "core/Ref.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "CountingNew.h"
#include "BenchSurface.h"
#include "BriefRun.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>


namespace {

using namespace gale;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSpriteSide = 32;
constexpr int kPerGroup = 10000;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Moves every sprite of the group by its own fixed step each frame, turning back at the edges.
class Bouncer : public Node {
public:
    static Bouncer* create(const std::vector<Node*>& groups) {
        auto* bouncer = new Bouncer();
        bouncer->init();
        for (Node* group : groups) {
            for (Node* child : group->getChildren()) {
                const auto i = static_cast<float>(bouncer->_sprites.size());
                bouncer->_sprites.push_back(child);
                bouncer->_steps.emplace_back(1 + std::fmod(i, 7.0f), 1 + std::fmod(i, 5.0f));
            }
        }
        bouncer->autorelease();
        return bouncer;
    }
    void update(float) override {
        for (std::size_t i = 0; i < _sprites.size(); ++i) {
            Node* child = _sprites[i];
            Vec2& step = _steps[i];
            Vec2 p = child->getPosition() + step;
            if (p.x < 0 || p.x > kWidth) {
                step.x = -step.x;
                p.x = std::clamp(p.x, 0.0f, static_cast<float>(kWidth));
            }
            if (p.y < 0 || p.y > kHeight) {
                step.y = -step.y;
                p.y = std::clamp(p.y, 0.0f, static_cast<float>(kHeight));
            }
            child->setPosition(p);
        }
    }

private:
    std::vector<Node*> _sprites; // borrowed: children of siblings in the same scene
    std::vector<Vec2> _steps;
};

// One frame, ended with the flush that the headless platform's present does (without it the driver
// queues every frame's work and its memory grows).
void frame(test::FrameDriver& driver) {
    driver.step();
    glFlush();
}

// One measured frame; kept out of line so that bench/count_instructions.sh can collect inside it only.
[[gnu::noinline]] void steadyFrame(test::FrameDriver& driver) { frame(driver); }

void BM_SpriteFrameMoving(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    bench::BenchSurface surface(state, kWidth, kHeight);
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kWidth, kHeight));
        std::vector<std::uint8_t> pixels(kSpriteSide * kSpriteSide * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>(i * 7);
        }
        Texture2D* texture = test::textureFromPixels("bench-sprite", kSpriteSide, kSpriteSide, pixels);
        Scene* scene = Scene::create();
        // A batch node's atlas holds at most 16,384 quads (16-bit indices), so the batched scene
        // spreads its sprites over several batch nodes of one texture.
        std::vector<Node*> groups;
        for (int placed = 0; placed < sprites; placed += kPerGroup) {
            groups.push_back(test::addSpriteGrid(scene, texture, Rect(0, 0, kSpriteSide, kSpriteSide),
                                                 std::min(kPerGroup, sprites - placed), Size(kWidth, kHeight),
                                                 batched));
        }
        Bouncer* bouncer = Bouncer::create(groups);
        scene->addChild(bouncer);
        bouncer->scheduleUpdate();
        director->runWithScene(scene);
        // The scene enters, the atlas and the renderer's and the driver's buffers reach their size.
        for (int warmUp = 0; warmUp < 10; ++warmUp) {
            frame(driver);
        }

        double cpu = 0;
        long faults = 0;
        std::int64_t allocations = 0;
        for (auto _ : state) {
            const long faultsBefore = minorFaults();
            const double cpuBefore = threadCpuSeconds();
            const long allocationsBefore = gAllocations.load(std::memory_order_relaxed);
            steadyFrame(driver);
            allocations += gAllocations.load(std::memory_order_relaxed) - allocationsBefore;
            cpu += threadCpuSeconds() - cpuBefore;
            faults += minorFaults() - faultsBefore;
        }
        glFinish();
        const auto frames = static_cast<double>(state.iterations());
        state.SetItemsProcessed(state.iterations() * sprites);
        state.counters["cpu_ms_per_frame"] = benchmark::Counter(cpu * 1000.0 / frames);
        state.counters["faults_per_frame"] = benchmark::Counter(static_cast<double>(faults) / frames);
        state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
        state.counters["draw_calls_per_frame"] =
            benchmark::Counter(static_cast<double>(director->getRenderer()->getDrawnBatches()));
        test::purgeDirector();
    }
}
BENCHMARK(BM_SpriteFrameMoving)
    ->ArgNames({"sprites", "batched"})
    ->ArgsProduct({gale::bench::sizes({10000, 50000}), {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* off = std::getenv("GALE_NO_HEAP_TUNING");
    if (!off || off[0] != '1') {
        gale::tuneHeapForFrames();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
