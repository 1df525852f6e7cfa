// CPU cost of a director frame with a draw node rebuilt every frame: 1,000 segments (each a thin
// four-point polygon, with or without an outline band) are cleared and drawn again, then the scene is
// visited and the node's buffer re-uploaded and drawn on the headless GLES2 context.
#include "core/Ref.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/draw/DrawNode.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace gale;

constexpr int kSegments = 1000;
constexpr int kSide = 256; // window and frame buffer, in points and pixels

// The segments of frame `frame`: spokes turning around the window's centre.
void drawSegments(DrawNode* node, int frame, bool outline) {
    node->clear();
    const Color4F fill(0.2f, 0.6f, 1.0f, 1.0f);
    const Color4F border(1.0f, 1.0f, 1.0f, outline ? 1.0f : 0.0f);
    for (int i = 0; i < kSegments; ++i) {
        const float angle = 0.00628f * static_cast<float>(i) + 0.01f * static_cast<float>(frame);
        const float c = std::cos(angle), s = std::sin(angle);
        const float inner = 10.0f + static_cast<float>(i % 50), outer = 120.0f;
        const Vec2 a(128 + c * inner, 128 + s * inner), b(128 + c * outer, 128 + s * outer);
        const Vec2 n(-s * 0.5f, c * 0.5f); // half the segment's width across it
        const Vec2 quad[] = {{a.x - n.x, a.y - n.y}, {b.x - n.x, b.y - n.y}, {b.x + n.x, b.y + n.y},
                             {a.x + n.x, a.y + n.y}};
        node->drawPolygon(quad, 4, fill, 0.5f, border);
    }
}

void BM_DrawNodeFrame(benchmark::State& state) {
    const bool outline = state.range(0) != 0;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, kSide, kSide);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kSide, kSide));
        Scene* scene = Scene::create();
        DrawNode* node = DrawNode::create();
        scene->addChild(node);
        director->runWithScene(scene);
        driver.step();

        int frame = 0;
        std::int64_t vertices = 0;
        for (auto _ : state) {
            drawSegments(node, frame++, outline);
            driver.step();
            vertices += director->getRenderer()->getDrawnVertices();
        }
        glFinish();
        state.SetItemsProcessed(state.iterations() * kSegments);
        state.counters["vertices_per_frame"] =
            benchmark::Counter(static_cast<double>(vertices) / static_cast<double>(state.iterations()));
        test::purgeDirector();
    }
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}
BENCHMARK(BM_DrawNodeFrame)->ArgName("outline")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
