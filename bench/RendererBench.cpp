// CPU cost per quad of the renderer's frame on the headless GLES2 context: quad commands of one
// material are queued, sorted, copied into the batch in world space and submitted each iteration.
#include "renderer/Renderer.h"

#include "core/Mat4.h"
#include "core/Ref.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace gale;

void BM_RendererQuadsOneMaterial(benchmark::State& state) {
    const auto quadCount = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context || !context->makeCurrent()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The services the renderer draws with, made as a program makes them at its start-up.
    AutoreleasePoolManager::makeInstance();
    Configuration::makeInstance()->gatherGPUInfo();
    GLProgramCache::makeInstance();
    GLProgramStateCache::makeInstance();
    GL::invalidateStateCache();
    // A real colour target, so the draws rasterise (a surfaceless context has no default frame buffer).
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 256, 256);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 256, 256);
    {
        auto renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        const unsigned char white[4] = {255, 255, 255, 255};
        GL::bindTexture2D(texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

        // One small quad per command, as sprites issue them, each with its own model-view.
        std::vector<V3F_C4B_T2F_Quad> quads(quadCount);
        std::vector<QuadCommand> commands(quadCount);
        std::vector<Mat4> transforms(quadCount);
        for (std::size_t i = 0; i < quadCount; ++i) {
            const Color4B colour{255, 255, 255, 255};
            quads[i].tl = {{0.00f, 0.01f, 0}, colour, {0, 0}};
            quads[i].bl = {{0.00f, 0.00f, 0}, colour, {0, 1}};
            quads[i].tr = {{0.01f, 0.01f, 0}, colour, {1, 0}};
            quads[i].br = {{0.01f, 0.00f, 0}, colour, {1, 1}};
            transforms[i].m[12] = -1.0f + 0.0002f * static_cast<float>(i % 10000);
            transforms[i].m[13] = -1.0f + 0.0002f * static_cast<float>(i / 100 % 10000);
        }
        for (auto _ : state) {
            renderer->clearDrawStats();
            for (std::size_t i = 0; i < quadCount; ++i) {
                commands[i].init(0.0f, texture, programState, BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1,
                                 transforms[i], 0);
                renderer->addCommand(&commands[i]);
            }
            renderer->render();
            glFlush();
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quadCount));
        state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
        state.counters["indices"] = static_cast<double>(renderer->getDrawnVertices());
        GL::deleteTexture(texture);
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    Configuration::destroyInstance();
}
BENCHMARK(BM_RendererQuadsOneMaterial)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
