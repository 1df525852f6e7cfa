/*
 * Implements the GL fixture: SetUp makes a headless context, then a frame buffer object with an
 * RGBA8 colour render buffer and one packed depth-stencil render buffer, and sets a viewport over
 * it. TearDown deletes those GL names with the context current, then drops the context. Read-backs
 * flip GL's bottom-first rows so callers index pixels from the top-left.
 */
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>

namespace gale::test {

// gtest calls this for failure messages; the int casts make the bytes print as numbers rather than
// characters.
void PrintTo(const Rgba& pixel, std::ostream* out) {
    *out << "rgba(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a) << ")";
}

// Unset, empty or "0" give false; any other value, such as "1", gives true.
bool requireGL() {
    const char* require = std::getenv("GALE_REQUIRE_GL");
    return require != nullptr && *require != '\0' && std::strcmp(require, "0") != 0;
}

void GLTest::SetUp() {
    _context = HeadlessGLContext::create();
    if (_context == nullptr) {
        if (requireGL()) {
            FAIL() << "no headless GLES2 context (EGL surfaceless display); see the EGL line in the log";
        }
        // GTEST_SKIP returns from SetUp, so nothing below runs without a context.
        GTEST_SKIP() << "no headless GLES2 context (EGL surfaceless display unavailable)";
    }
    // Errors left over from making the context are dropped so that the check at the end of SetUp
    // reports only errors from the frame buffer set-up.
    glErrorsClear();

    glGenFramebuffers(1, &_framebuffer);
    glGenRenderbuffers(1, &_colour);
    glGenRenderbuffers(1, &_depthStencil);
    ASSERT_NE(_framebuffer, 0u);
    ASSERT_NE(_colour, 0u);
    ASSERT_NE(_depthStencil, 0u);

    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, _width, _height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    // One packed depth 24 / stencil 8 buffer serves both attachments below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, _width, _height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    ASSERT_EQ(status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << "frame buffer status 0x" << std::hex << status;
    glViewport(0, 0, _width, _height);
    ASSERT_TRUE(expectNoGLError());
}

void GLTest::TearDown() {
    if (_context == nullptr) {
        return;
    }
    // GL deletions need this context current; if it cannot be made current, only the names are
    // forgotten.
    if (_context->isCurrent() || _context->makeCurrent()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_colour);
        glDeleteRenderbuffers(1, &_depthStencil);
    }
    _framebuffer = _colour = _depthStencil = 0;
    _context.reset();
}

std::vector<std::uint8_t> GLTest::readPixels() const {
    const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4;
    std::vector<std::uint8_t> bottomFirst(rowBytes * static_cast<std::size_t>(_height));
    // Alignment 1 keeps rows tightly packed, so rowBytes matches what glReadPixels writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());

    // GL counts rows from the bottom; callers think of images top-first.
    std::vector<std::uint8_t> topFirst(bottomFirst.size());
    // With a height of 64, output row 0 is GL row 63 and output row 63 is GL row 0.
    for (int row = 0; row < _height; ++row) {
        std::memcpy(&topFirst[static_cast<std::size_t>(row) * rowBytes],
                    &bottomFirst[static_cast<std::size_t>(_height - 1 - row) * rowBytes], rowBytes);
    }
    return topFirst;
}

Rgba GLTest::pixel(int x, int y) const {
    std::uint8_t bytes[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // y is counted from the top, so y = 0 reads GL row height - 1.
    glReadPixels(x, _height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void GLTest::glErrorsClear() {
    // A lost context can report errors forever; the bound keeps this from spinning.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool GLTest::expectNoGLError() {
    bool clean = true;
    for (int i = 0; i < 64; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
        ADD_FAILURE() << "GL error 0x" << std::hex << error;
        clean = false;
    }
    return clean;
}

} // namespace gale::test
