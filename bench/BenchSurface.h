// What every drawing benchmark stands on: the headless GLES2 context made current, with a frame buffer
// object of one RGBA4 colour buffer bound as the target, freed again when the surface goes.
#pragma once

#include "renderer/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace gale::bench {

class BenchSurface {
public:
    /// On failure the state is marked skipped and ok() answers false.
    BenchSurface(benchmark::State& state, int width, int height) {
        _context = HeadlessGLContext::create();
        if (!_context || !_context->makeCurrent()) {
            state.SkipWithError("no headless GL context");
            _context.reset();
            return;
        }
        glGenFramebuffers(1, &_framebuffer);
        glGenRenderbuffers(1, &_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, _colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    }
    ~BenchSurface() {
        if (_context) {
            glDeleteRenderbuffers(1, &_colour);
            glDeleteFramebuffers(1, &_framebuffer);
        }
    }
    BenchSurface(const BenchSurface&) = delete;
    BenchSurface& operator=(const BenchSurface&) = delete;

    bool ok() const { return _context != nullptr; }

private:
    std::unique_ptr<HeadlessGLContext> _context;
    GLuint _framebuffer = 0;
    GLuint _colour = 0;
};

} // namespace gale::bench
