// GLOffscreen - the GL calls of drawing into an off-screen target and reading it back: binding frame
// and render buffers, attaching a texture and a depth buffer, the completeness check, the viewport,
// clearing with given values, and reading pixels. They go through the renderer's GL function table
// like every other GL call. Main thread (the context's) only.
#pragma once

#include <cstdint>

namespace gale {
struct Color4F;
}

namespace gale::GL {

/// The frame buffer / render buffer bound now (0: the default one / none).
std::uint32_t boundFramebuffer();
void bindFramebuffer(std::uint32_t framebuffer);
std::uint32_t boundRenderbuffer();
void bindRenderbuffer(std::uint32_t renderbuffer);

/// Attaches level 0 of the 2-D texture as colour attachment 0 of the bound frame buffer.
void attachColorTexture(std::uint32_t texture);
/// Gives the render buffer storage of `format` at the size, binding it, and attaches it to the bound
/// frame buffer as its depth buffer, and as its stencil buffer too when `withStencil`. False when GL
/// refuses the storage (the error is consumed and logged).
bool attachDepthRenderbuffer(std::uint32_t renderbuffer, std::uint32_t format, int width, int height, bool withStencil);
/// GL's status of the bound frame buffer (GL_FRAMEBUFFER_COMPLETE when it can be drawn to).
std::uint32_t framebufferStatus();

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Viewport currentViewport();
void setViewport(const Viewport& viewport);

/// Clears the buffers of `mask` (colour, depth, stencil bits) in the bound frame buffer with the given
/// values, then gives GL back the clear values it held, so the caller's own clears are unchanged.
void clearWithValues(std::uint32_t mask, const Color4F& color, float depth, int stencil);

/// Reads width x height RGBA8 pixels of the bound frame buffer into `rgba` (width * height * 4 bytes,
/// rows packed, GL's bottom row first).
void readPixelsRGBA(int x, int y, int width, int height, void* rgba);

} // namespace gale::GL
