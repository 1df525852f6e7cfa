/*
 * Wraps the GL calls for rendering off-screen: queries and binds of frame and render buffers,
 * attachments, the completeness status, the viewport, clears with temporary values and pixel
 * read-back. The queries ask GL directly rather than a cache. bindFramebuffer also clears the
 * state cache's stencil-bit record. Most calls act on whichever frame buffer is bound, so callers
 * bind first.
 */
#include "renderer/GLOffscreen.h"

#include "core/Log.h"
#include "core/Types.h"
#include "renderer/GLStateCache.h"
#include "renderer/internal/GLFunctions.h"

namespace gale::GL {

using detail::gl;

std::uint32_t boundFramebuffer() {
    GLint name = 0;
    gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    // GL reports the name as a signed int; 0 means the default frame buffer.
    return static_cast<std::uint32_t>(name);
}

void bindFramebuffer(std::uint32_t framebuffer) {
    GL::forgetStencilBits(); // another target may have another stencil buffer
    gl().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

std::uint32_t boundRenderbuffer() {
    GLint name = 0;
    gl().getIntegerv(GL_RENDERBUFFER_BINDING, &name);
    return static_cast<std::uint32_t>(name);
}

void bindRenderbuffer(std::uint32_t renderbuffer) {
    gl().bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
}

void attachColorTexture(std::uint32_t texture) {
    gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

bool attachDepthRenderbuffer(std::uint32_t renderbuffer, std::uint32_t format, int width, int height,
                             bool withStencil) {
    gl().bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Errors left by earlier calls are not this storage's (GL keeps at most one per kind).
    for (int i = 0; i < 8 && gl().getError() != GL_NO_ERROR; ++i) {
    }
    gl().renderbufferStorage(GL_RENDERBUFFER, format, width, height);
    // The error queue was just emptied, so an error here can only come from renderbufferStorage.
    if (const GLenum error = gl().getError(); error != GL_NO_ERROR) {
        log("GL: depth buffer of format 0x%X at %dx%d refused (error 0x%X)", format, width, height, error);
        return false;
    }
    // Attaches only once storage has succeeded; the same render buffer also becomes the stencil
    // attachment when asked.
    gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    if (withStencil) {
        gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    }
    return true;
}

std::uint32_t framebufferStatus() {
    return gl().checkFramebufferStatus(GL_FRAMEBUFFER);
}

Viewport currentViewport() {
    GLint v[4] = {0, 0, 0, 0};
    gl().getIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

void setViewport(const Viewport& viewport) {
    gl().viewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void clearWithValues(std::uint32_t mask, const Color4F& color, float depth, int stencil) {
    // These defaults matter only for buffers outside the mask, and those are never written back.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 1.0f;
    GLint oldStencil = 0;
    if (mask & GL_COLOR_BUFFER_BIT) {
        gl().getFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        gl().clearColor(color.r, color.g, color.b, color.a);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        gl().getFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        gl().clearDepthf(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT) {
        gl().getIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        gl().clearStencil(stencil);
    }
    // One clear covers every buffer in the mask. With colour and depth bits set, the colour and
    // depth clear values are saved and restored, and the stencil clear value is left untouched.
    gl().clear(mask);
    if (mask & GL_COLOR_BUFFER_BIT) {
        gl().clearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        gl().clearDepthf(oldDepth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT) {
        gl().clearStencil(oldStencil);
    }
}

void readPixelsRGBA(int x, int y, int width, int height, void* rgba) {
    // Alignment 1 keeps the rows tightly packed, and it stays set after the call.
    gl().pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

} // namespace gale::GL
