// Skeleton nodes per frame. (a) Whole director frames of 1, 10 and 100 animated fixture figures
// (tests/fixtures/skeleton/figure.json, "wave" looping) on the headless context: update, visit, the
// nodes' commands and llvmpipe's drawing. (b) The same nodes with GL work excluded: each node's update
// (clock, animation state, world transforms) and its draw callback (world vertices and batch
// submission) called directly, with the GL entry points that draw or set state replaced by no-ops.
// (c) The same CPU-only frame for the generated 64-bone figure of the runtime benchmark. A counting
// operator new checks that a frame allocates nothing.
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/internal/GLFunctions.h"
#include "scene/Scene.h"
#include "skeleton/SkeletonAnimation.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "BriefRun.h"
#include "CountingNew.h"
#include "SkeletonFigure.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace gale;

constexpr int kSide = 256;
constexpr float kDelta = 1.0f / 60.0f;

std::string fixture(const std::string& name) {
    return std::string(GALE_FIXTURES_DIR) + "/skeleton/" + name;
}

// Replaces the GL entry points a skeleton frame reaches with no-ops for its lifetime; the state cache
// is forgotten on the way out, since it recorded calls that never reached GL.
class NoGLDrawing {
public:
    NoGLDrawing() : _saved(detail::gl()) {
        detail::GLFunctions& f = detail::gl();
        f.useProgram = [](GLuint) {};
        f.enable = f.disable = [](GLenum) {};
        f.blendFunc = [](GLenum, GLenum) {};
        f.activeTexture = [](GLenum) {};
        f.bindTexture = [](GLenum, GLuint) {};
        if (f.bindVertexArrayOES) {
            f.bindVertexArrayOES = [](GLuint) {};
        }
        f.enableVertexAttribArray = f.disableVertexAttribArray = [](GLuint) {};
        f.vertexAttribPointer = [](GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {};
        f.uniform1i = [](GLint, GLint) {};
        f.uniform1f = [](GLint, GLfloat) {};
        f.uniform2f = [](GLint, GLfloat, GLfloat) {};
        f.uniform3f = [](GLint, GLfloat, GLfloat, GLfloat) {};
        f.uniform4f = [](GLint, GLfloat, GLfloat, GLfloat, GLfloat) {};
        f.uniform1fv = f.uniform3fv = f.uniform4fv = [](GLint, GLsizei, const GLfloat*) {};
        f.uniformMatrix3fv = f.uniformMatrix4fv = [](GLint, GLsizei, GLboolean, const GLfloat*) {};
        f.bindBuffer = [](GLenum, GLuint) {};
        f.drawElements = [](GLenum, GLsizei, GLenum, const void*) {};
        f.drawArrays = [](GLenum, GLint, GLsizei) {};
    }
    ~NoGLDrawing() {
        detail::gl() = _saved;
        GL::invalidateStateCache();
    }
    NoGLDrawing(const NoGLDrawing&) = delete;
    NoGLDrawing& operator=(const NoGLDrawing&) = delete;

private:
    detail::GLFunctions _saved;
};

// N figures spread over the frame, all playing `animation` looping.
std::vector<skel::SkeletonAnimation*> addFigures(Scene* scene, int count, const std::string& json,
                                                 const std::string& atlas, const char* animation) {
    std::vector<skel::SkeletonAnimation*> nodes;
    for (int i = 0; i < count; ++i) {
        skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithFile(json, atlas);
        if (!node) {
            break;
        }
        node->setPosition(static_cast<float>(16 + (i * 23) % (kSide - 32)),
                          static_cast<float>(8 + (i * 37) % (kSide - 48)));
        node->setAnimation(0, animation, true);
        scene->addChild(node);
        nodes.push_back(node);
    }
    return nodes;
}

// (a) Director frames with GL.
void BM_FigureNodesFrame(benchmark::State& state) {
    bench::BenchSurface surface(state, kSide, kSide);
    if (!surface.ok()) {
        return;
    }
    const int count = static_cast<int>(state.range(0));
    {
        test::FrameDriver driver(kDelta);
        Director* director = test::startDirectorWithGLView(Size(kSide, kSide));
        Scene* scene = Scene::create();
        const auto nodes = addFigures(scene, count, fixture("figure.json"), fixture("fixture.atlas"), "wave");
        if (static_cast<int>(nodes.size()) != count) {
            state.SkipWithError("the figure did not load");
        }
        director->runWithScene(scene);
        driver.step(3);
        std::int64_t drawCalls = 0;
        const long before = gAllocations.load();
        for (auto _ : state) {
            driver.step();
            drawCalls += director->getRenderer()->getDrawnBatches();
        }
        const long allocations = gAllocations.load() - before;
        state.counters["draw_calls_per_frame"] =
            static_cast<double>(drawCalls) / static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.SetItemsProcessed(state.iterations() * count);
        test::purgeDirector();
    }
}
BENCHMARK(BM_FigureNodesFrame)->ArgsProduct({gale::bench::sizes({1, 10, 100})})->Unit(benchmark::kMicrosecond);

// The CPU-only frame of `count` nodes: update, then the draw callback, GL excluded.
void cpuOnlyFrames(benchmark::State& state, int count, const std::string& json, const std::string& atlas,
                   const char* animation) {
    bench::BenchSurface surface(state, kSide, kSide);
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver(kDelta);
        Director* director = test::startDirectorWithGLView(Size(kSide, kSide));
        Scene* scene = Scene::create();
        const auto nodes = addFigures(scene, count, json, atlas, animation);
        if (static_cast<int>(nodes.size()) != count) {
            state.SkipWithError("the skeleton did not load");
        }
        director->runWithScene(scene);
        driver.step(3);
        {
            NoGLDrawing noGL;
            Mat4 transform;
            Renderer* renderer = director->getRenderer(); // the nodes' last draw gave it to their batches
            renderer->clearDrawStats();
            const long before = gAllocations.load();
            for (auto _ : state) {
                for (skel::SkeletonAnimation* node : nodes) {
                    node->update(kDelta);
                    node->drawSkeleton(transform, 0);
                }
            }
            const long allocations = gAllocations.load() - before;
            const double iterations = static_cast<double>(state.iterations());
            state.counters["allocs_per_frame"] = static_cast<double>(allocations) / iterations;
            state.counters["flushes_per_frame"] = static_cast<double>(renderer->getDrawnBatches()) / iterations;
            state.counters["vertices_per_frame"] = static_cast<double>(renderer->getDrawnVertices()) / iterations;
            state.SetItemsProcessed(state.iterations() * count);
        }
        test::purgeDirector();
    }
}

// (b) The fixture figure, GL excluded.
void BM_FigureNodesCpuOnly(benchmark::State& state) {
    cpuOnlyFrames(state, static_cast<int>(state.range(0)), fixture("figure.json"), fixture("fixture.atlas"), "wave");
}
BENCHMARK(BM_FigureNodesCpuOnly)->ArgsProduct({gale::bench::sizes({1, 10, 100})})->Unit(benchmark::kMicrosecond);

// (c) The generated 64-bone figure (the game's figure size), one track, GL excluded.
void BM_LargeFigureNodeCpuOnly(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gale-skeleton-node-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(fixture("fixture.png"), dir / "page.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir / "figure.atlas") << skel::bench::figureAtlas("page.png");
    std::ofstream(dir / "figure.json") << skel::bench::figureJson(10);
    cpuOnlyFrames(state, static_cast<int>(state.range(0)), (dir / "figure.json").string(),
                  (dir / "figure.atlas").string(), "a0");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_LargeFigureNodeCpuOnly)->ArgsProduct({gale::bench::sizes({1, 10})})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
