// A restart of the run, as the game-over screen's replay does it: a new scene replaces the running
// one, the figure loads its character skeleton (JSON and atlas; the page texture stays cached), the
// course is read from the packaged archive, and the first frame is drawn on the headless context.
// The budget for the whole restart is 50 ms.
#include "play/Strell.h"
#include "model/MapManager.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"

#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace gale;

constexpr float kWidth = 540;
constexpr float kHeight = 960;

std::string resource(const std::string& name) {
    return std::string(GALE_RESOURCE_DIR) + "/" + name;
}

void BM_Restart(benchmark::State& state) {
    bench::BenchSurface surface(state, static_cast<int>(kWidth), static_cast<int>(kHeight));
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kWidth, kHeight));
        director->runWithScene(Scene::create());
        driver.step();
        SystemClock clock;
        GameRandom random(1);
        MapManager::Setup setup;
        setup.clock = &clock;
        setup.random = &random;
        setup.packagedPath = resource("maps.dat");
        MapManager maps(setup);
        const StrellSetup figure{resource("heros/luke.json"),
                                 resource("heros/luke.atlas"),
                                 1,
                                 Rect(0, 0, kWidth, kHeight),
                                 {},
                                 &random};
        std::int64_t levels = 0;
        auto restart = [&] {
            Scene* scene = Scene::create();
            Strell* strell = Strell::create(figure);
            scene->addChild(strell, 1);
            maps.load(true);
            levels += static_cast<std::int64_t>(maps.patterns().levels().size());
            director->replaceScene(scene);
            strell->startWalking();
            driver.step();
            glFinish();
        };
        // A restart follows a run: the first one (page texture, the skeleton's shader) is not timed.
        restart();
        levels = 0;
        for (auto _ : state) {
            restart();
        }
        state.counters["levels"] =
            benchmark::Counter(static_cast<double>(levels) / static_cast<double>(state.iterations()));
        test::purgeDirector();
    }
}
BENCHMARK(BM_Restart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
