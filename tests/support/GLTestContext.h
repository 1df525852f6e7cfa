// GLTest - the fixture every rendering test derives from: a headless GLES2 context current on the
// test's thread, and a frame buffer object of a chosen size (RGBA8 colour, packed depth 24 /
// stencil 8) bound with a matching viewport. Pixels read back with rows top-first.
#pragma once

#include "renderer/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace gale::test {

/// One RGBA8 pixel as read back from the frame buffer.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};
void PrintTo(const Rgba& pixel, std::ostream* out);

/// True when GALE_REQUIRE_GL is set (and not "0"): a missing EGL display then fails rendering tests
/// instead of skipping them.
bool requireGL();

class GLTest : public ::testing::Test {
protected:
    /// The frame buffer is width x height pixels.
    explicit GLTest(int width = 64, int height = 64) : _width(width), _height(height) {}

    /// Makes the context and the frame buffer. Skips the test when no EGL display can be had,
    /// unless GALE_REQUIRE_GL is set in the environment (as ./test.sh does), where it fails instead.
    void SetUp() override;
    /// Deletes the frame buffer and its render buffers, then the context, on the test's thread.
    void TearDown() override;

    int width() const { return _width; }
    int height() const { return _height; }
    HeadlessGLContext& context() { return *_context; }
    unsigned int framebuffer() const { return _framebuffer; }

    /// The whole frame buffer as RGBA8 bytes, width * height * 4 of them, the top row first.
    std::vector<std::uint8_t> readPixels() const;
    /// The pixel at (x, y) counted from the top-left corner.
    Rgba pixel(int x, int y) const;

    /// Drains every pending GL error.
    static void glErrorsClear();
    /// Adds a test failure naming each pending GL error; true when there was none.
    static bool expectNoGLError();

private:
    int _width;
    int _height;
    std::unique_ptr<HeadlessGLContext> _context;
    unsigned int _framebuffer = 0; // GL names; 0 until SetUp makes them
    unsigned int _colour = 0;
    unsigned int _depthStencil = 0; // attached as both depth and stencil
};

} // namespace gale::test
