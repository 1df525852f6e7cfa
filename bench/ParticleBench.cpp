// Particle systems on the headless GLES2 context. (a) One update plus quad output for 1,000, 5,000
// and 16,000 live particles in gravity and radius mode, free and relative position types, reported
// per particle. (b) The same 10 live particles in a system of capacity 16,000 and of capacity 10:
// the frame must cost the live particles, not the capacity. (c) A director frame of ten 150-particle
// systems sharing one texture, which draw in one call. A counting operator new reports the heap
// allocations of a steady frame.
#include "core/Ref.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "CountingNew.h"
#include "BenchSurface.h"
#include "BriefRun.h"
#include "support/SceneServices.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Counted by the operator new of CountingNew.cpp (a separate file, so no call site inlines it).

namespace {

using namespace gale;

// A system of `capacity` with `live` long-lived particles already emitted and no further emission.
ParticleSystemQuad* filledSystem(int capacity, int live, ParticleSystem::Mode mode, ParticleSystem::PositionType type) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(capacity);
    system->retain();
    system->setEmitterMode(mode);
    system->setPositionType(type);
    system->setLife(1e6f);
    system->setStartSize(4);
    system->setStartSizeVar(2);
    system->setEndSize(8);
    system->setStartColor(Color4F(1, 0.5f, 0.2f, 1));
    system->setStartColorVar(Color4F(0.1f, 0.1f, 0.1f, 0));
    system->setEndColor(Color4F(0, 0, 1, 0));
    system->setAngle(90);
    system->setAngleVar(180);
    system->setSpeed(60);
    system->setSpeedVar(20);
    system->setGravity(Vec2(0, -30));
    system->setRadialAccel(5);
    system->setTangentialAccel(5);
    system->setStartRadius(40);
    system->setStartRadiusVar(10);
    system->setEndRadius(10);
    system->setRotatePerSecond(90);
    system->setPosVar(Vec2(20, 20));
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    for (int i = 0; i < live; ++i) {
        system->addParticle();
    }
    return system;
}

void runUpdates(benchmark::State& state, ParticleSystemQuad* system, int live) {
    system->update(1.0f / 60); // warm
    const long before = gAllocations.load();
    for (auto _ : state) {
        system->update(1.0f / 60);
        benchmark::DoNotOptimize(system->getQuads());
    }
    state.SetItemsProcessed(state.iterations() * live);
    state.counters["ns_per_particle"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * live, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_ParticleUpdate(benchmark::State& state) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    test::makeSceneServices();
    const int live = static_cast<int>(state.range(0));
    const auto mode = static_cast<ParticleSystem::Mode>(state.range(1));
    const auto type = static_cast<ParticleSystem::PositionType>(state.range(2));
    ParticleSystemQuad* system = filledSystem(live, live, mode, type);
    runUpdates(state, system, live);
    system->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ParticleUpdate)
    ->ArgNames({"live", "radius", "relative"})
    ->ArgsProduct({gale::bench::sizes({1000, 5000, 16000}), {0, 1}, {0, 1}});

void BM_CapacityVersusLive(benchmark::State& state) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    test::makeSceneServices();
    const int capacity = static_cast<int>(state.range(0));
    ParticleSystemQuad* system =
        filledSystem(capacity, 10, ParticleSystem::Mode::GRAVITY, ParticleSystem::PositionType::FREE);
    runUpdates(state, system, 10);
    system->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_CapacityVersusLive)->ArgName("capacity")->Arg(16000)->Arg(10);

// Ten effects of capacity 150 on one texture, emitting 150 a second for 1 s lives, through whole
// director frames (update, visit, batching, draw into a 16 x 16 frame buffer).
void BM_TenSystemsOneTexture(benchmark::State& state) {
    constexpr int kSide = 16;
    bench::BenchSurface surface(state, kSide, kSide);
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kSide, kSide));
        std::vector<std::uint8_t> pixels(8 * 8 * 4, 0xFF);
        Texture2D* texture = test::textureFromPixels("bench-particle", 8, 8, pixels);
        Scene* scene = Scene::create();
        std::int64_t live = 0;
        std::vector<ParticleSystemQuad*> systems;
        for (int i = 0; i < 10; ++i) {
            ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(150);
            system->setTexture(texture);
            system->setLife(1);
            system->setEmissionRate(150);
            system->setDuration(ParticleSystem::DURATION_INFINITY);
            system->setStartSize(3);
            system->setEndSize(1);
            system->setStartColor(Color4F(1, 1, 1, 1));
            system->setSpeed(20);
            system->setAngleVar(180);
            system->setPosition(static_cast<float>(i), static_cast<float>(i));
            scene->addChild(system);
            systems.push_back(system);
        }
        director->runWithScene(scene);
        driver.step(90); // past the first lifetime: the systems run full
        std::int64_t drawCalls = 0;
        const long before = gAllocations.load();
        for (auto _ : state) {
            driver.step();
            drawCalls += director->getRenderer()->getDrawnBatches();
        }
        const long allocations = gAllocations.load() - before;
        glFinish();
        for (ParticleSystemQuad* system : systems) {
            live += system->getParticleCount();
        }
        state.counters["draw_calls_per_frame"] =
            static_cast<double>(drawCalls) / static_cast<double>(state.iterations());
        state.counters["live_particles"] = static_cast<double>(live);
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        test::purgeDirector();
    }
}
BENCHMARK(BM_TenSystemsOneTexture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
