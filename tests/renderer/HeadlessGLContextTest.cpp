#include "renderer/HeadlessGLContext.h"

#include "support/GLTestContext.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace gale {
namespace {

using test::GLTest;
using test::Rgba;

int glesMajorVersion() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    if (version == nullptr || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) {
        return 0;
    }
    return major;
}

using HeadlessGL = GLTest;

TEST_F(HeadlessGL, ContextIsCurrentAndSpeaksGLES2OrLater) {
    EXPECT_TRUE(context().isCurrent());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(glesMajorVersion(), 2) << version;
}

TEST_F(HeadlessGL, FramebufferIsCompleteWithPackedDepthStencil) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), framebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    const std::pair<GLenum, GLint> bits[] = {{GL_RED_BITS, 8},   {GL_GREEN_BITS, 8},  {GL_BLUE_BITS, 8},
                                             {GL_ALPHA_BITS, 8}, {GL_DEPTH_BITS, 24}, {GL_STENCIL_BITS, 8}};
    for (const auto& [name, expected] : bits) {
        SCOPED_TRACE(testing::Message() << "bits query 0x" << std::hex << name);
        GLint value = 0;
        glGetIntegerv(name, &value);
        EXPECT_EQ(value, expected);
    }
    GLTest::expectNoGLError();
}

// Frames ended one after the other each come out whole: ending a frame waits for the one before it,
// never drops or reorders what either drew.
TEST_F(HeadlessGL, EndedFramesReadBackInTurn) {
    const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (const Rgba& colour : colours) {
        glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context().endFrame();
        EXPECT_EQ(pixel(0, 0), colour);
        EXPECT_EQ(pixel(width() - 1, height() - 1), colour);
    }
    GLTest::expectNoGLError();
}

// The full size a phone-sized backing uses, and not square, so a row flip with the wrong stride shows.
class TallFrame : public GLTest {
protected:
    TallFrame() : GLTest(640, 1136) {}
};

TEST_F(TallFrame, ClearReadsBackExactBytesEverywhere) {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const std::vector<std::uint8_t> pixels = readPixels();
    ASSERT_EQ(pixels.size(), std::size_t{640} * 1136 * 4);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const Rgba got{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
        wrong += got == Rgba{51, 102, 153, 255} ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(pixel(639, 1135), (Rgba{51, 102, 153, 255}));
    GLTest::expectNoGLError();
}

class WideFrame : public GLTest {
protected:
    WideFrame() : GLTest(48, 32) {}
};

// GL's scissor box counts from the bottom-left; a box at the top of the frame must come back as the
// first rows of readPixels and as small y in pixel().
TEST_F(WideFrame, ScissoredClearShowsTopLeftOrientation) {
    constexpr Rgba kBlue{0, 0, 255, 255};
    constexpr Rgba kRed{255, 0, 0, 255};
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height() - 8, 16, 8); // the top-left 16 x 8 pixels
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    struct Case {
        int x;
        int y;
        Rgba expected;
    };
    const Case cases[] = {{0, 0, kRed}, {15, 7, kRed}, {16, 0, kBlue}, {0, 8, kBlue}, {47, 31, kBlue}, {0, 31, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(pixel(c.x, c.y), c.expected);
    }

    // The whole read-back agrees with pixel() everywhere.
    const std::vector<std::uint8_t> pixels = readPixels();
    std::size_t mismatches = 0;
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width() + x) * 4;
            const Rgba expected = x < 16 && y < 8 ? kRed : kBlue;
            mismatches += Rgba{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]} == expected ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    GLTest::expectNoGLError();
}

// Contexts made and destroyed by the test itself, with no frame buffer.
class HeadlessGLContextTest : public testing::Test {
protected:
    void SetUp() override {
        if (HeadlessGLContext::create() == nullptr) {
            if (test::requireGL()) {
                FAIL() << "no headless GLES2 context";
            }
            GTEST_SKIP() << "no headless GLES2 context (EGL surfaceless display unavailable)";
        }
    }
};

TEST_F(HeadlessGLContextTest, SecondContextAfterFirstIsDestroyed) {
    auto first = HeadlessGLContext::create();
    ASSERT_NE(first, nullptr);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
    glDeleteBuffers(1, &buffer);
    first.reset();

    auto second = HeadlessGLContext::create();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isCurrent());
    EXPECT_GE(glesMajorVersion(), 2);
}

// Contexts share one display; destroying the first must leave the display working for the second.
TEST_F(HeadlessGLContextTest, OverlappingContextsOutliveEachOther) {
    auto first = HeadlessGLContext::create();
    auto second = HeadlessGLContext::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(first->isCurrent());

    first.reset();
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_GE(glesMajorVersion(), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HeadlessGLContextTest, MoveHandsOverOwnership) {
    auto made = HeadlessGLContext::create();
    ASSERT_NE(made, nullptr);
    HeadlessGLContext moved(std::move(*made));
    EXPECT_FALSE(made->isCurrent());
    EXPECT_FALSE(made->makeCurrent());
    EXPECT_TRUE(moved.isCurrent());
    made.reset(); // the moved-from shell releases nothing

    EXPECT_TRUE(moved.makeCurrent());
    EXPECT_GE(glesMajorVersion(), 2);
}

// The fence of the frame last ended goes with the context (no frame buffer here, so the frames are
// empty): the moved-to context waits on it, the moved-from shell holds none, and destroying either
// leaves nothing behind.
TEST_F(HeadlessGLContextTest, FrameFenceMovesWithTheContext) {
    auto made = HeadlessGLContext::create();
    ASSERT_NE(made, nullptr);
    made->endFrame();
    HeadlessGLContext moved(std::move(*made));
    made.reset();
    ASSERT_TRUE(moved.makeCurrent());
    moved.endFrame();
    moved.endFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto other = HeadlessGLContext::create();
    ASSERT_NE(other, nullptr);
    other->endFrame();
    *other = std::move(moved); // the replaced context's fence is freed with it
    ASSERT_TRUE(other->makeCurrent());
    other->endFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A context prepared on a worker thread is the one the next create() returns, current on the thread
// that asks for it (here another thread than the one that prepared it); a second prepare() while one
// is pending changes nothing, and the create() after that makes its own.
TEST_F(HeadlessGLContextTest, PreparedContextIsTakenByTheNextCreateOnAnyThread) {
    HeadlessGLContext::prepare();
    HeadlessGLContext::prepare();
    bool current = false;
    int major = 0;
    GLenum error = GL_INVALID_OPERATION;
    std::thread taker([&] {
        auto taken = HeadlessGLContext::create();
        if (taken != nullptr) {
            current = taken->isCurrent();
            major = glesMajorVersion();
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glDeleteBuffers(1, &buffer);
            error = glGetError();
        }
    });
    taker.join();
    EXPECT_TRUE(current);
    EXPECT_GE(major, 2);
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));

    auto own = HeadlessGLContext::create();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isCurrent());
    EXPECT_GE(glesMajorVersion(), 2);
}

} // namespace
} // namespace gale
