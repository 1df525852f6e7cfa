// The offscreen view: frame buffers complete at the window size, a cleared colour read back, captures
// taken at the swap, the GL view's formats and sizes.
#include "platform/linux/GaleEAGLView.h"

#include "core/Ref.h"
#include "platform/linux/Application.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/linux/GaleES2Renderer.h"
#include "support/GLTestContext.h"
#include "support/GaleEAGLViewTestHook.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gale {
namespace {

// Each test gets an offscreen 540x960 RGBA8 view with a depth-stencil format, or is skipped or
// failed when no headless GL exists. TearDown puts the surface kind back to WINDOW.
class GaleEAGLViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
        _view = GaleEAGLView::viewWithFrame(Rect(0, 0, 540, 960), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                            false, false, 0);
        if (!_view) {
            if (test::requireGL()) {
                FAIL() << "no headless GL";
            }
            GTEST_SKIP() << "no headless GL";
        }
        // Retained so the view lives until TearDown even if the pool is cleared; a test that
        // releases it itself nulls _view so TearDown skips it.
        _view->retain();
    }
    void TearDown() override {
        if (_view) {
            _view->release();
        }
        GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
    }
    GaleEAGLView* _view = nullptr;
    // The fixture's own autorelease pool, which a test can clear to free objects on demand.
    AutoreleasePool _pool;
};

TEST_F(GaleEAGLViewTest, FrameBufferIsCompleteAtTheWindowSizeAndReadsBackItsClearColour) {
    GaleES2Renderer* renderer = test::GaleEAGLViewTestHook::renderer(*_view);
    ASSERT_TRUE(renderer->isOffscreen());
    EXPECT_NE(renderer->defaultFrameBuffer(), 0u);
    // Sizing to the view's own pixels must leave a complete frame buffer whose backing is 540x960.
    EXPECT_TRUE(renderer->resizeFromLayer(_view->getWidth(), _view->getHeight()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_FLOAT_EQ(renderer->backingSize().width, 540.0f);
    EXPECT_FLOAT_EQ(renderer->backingSize().height, 960.0f);
    // Resizing again keeps the same depth buffer name rather than making a new one.
    const unsigned depth = renderer->depthBuffer();
    EXPECT_NE(depth, 0u);
    EXPECT_TRUE(renderer->resizeFromLayer(540, 960));
    EXPECT_EQ(renderer->depthBuffer(), depth); // kept across resizes
    // One depth-stencil buffer serves as both attachments.
    GLint stencilName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
    EXPECT_EQ(static_cast<unsigned>(stencilName), depth);

    _view->layoutSubviews();
    // An orange clear is read back as RGBA bytes; 0.5 can round to 127 or 128, hence the
    // tolerance. The first pixel's colour and the last pixel's alpha are checked.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = _view->readPixels(width, height);
    ASSERT_EQ(width, 540);
    ASSERT_EQ(height, 960);
    // Start of the last pixel's four bytes.
    const std::size_t last = pixels.size() - 4;
    EXPECT_EQ(pixels[0], 255);
    EXPECT_NEAR(pixels[1], 128, 1);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[last + 3], 255);
    _view->swapBuffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A capture taken at the swap reports its outcome once: a PNG of the surface's size, or a failure that
// the program can see (it must not end as if the picture had been written).
TEST_F(GaleEAGLViewTest, CaptureAtTheSwapReportsWhetherThePictureWasWritten) {
    _view->layoutSubviews();
    test::TempDir dir;
    const std::string good = dir.file("frame.png");
    std::vector<bool> outcomes;
    const auto note = [&outcomes](bool written) { outcomes.push_back(written); };
    _view->captureNextFrame(good, note);
    _view->swapBuffers();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    std::ifstream in(good, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    // Bytes 1 to 3 of a PNG signature spell PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads a big-endian 32-bit value; in a PNG the IHDR chunk puts the width at byte 16 and the
    // height at byte 20, after the 8-byte signature, the chunk's length and its type.
    const auto be32 = [&png](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);

    // A path in a folder that doesn't exist is reported false at the next swap; the swap after has
    // nothing pending and reports nothing.
    _view->captureNextFrame(dir.file("missing/folder/frame.png"), note);
    _view->swapBuffers();
    _view->swapBuffers(); // taken by the swap before: nothing waits for this one
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));

    // The same good path works again after a failure.
    _view->captureNextFrame(good, note);
    _view->swapBuffers();
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true})); // each capture reports its own outcome
}

// Pictures asked for before one frame (as while a window is minimised) all get that frame, each
// told its own outcome; a path asked twice is written once and tells both callers.
TEST_F(GaleEAGLViewTest, EveryCaptureAskedBeforeAFrameIsTakenFromItAndReportsItsOwnOutcome) {
    _view->layoutSubviews();
    test::TempDir dir;
    const std::string first = dir.file("first.png");
    const std::string second = dir.file("second.png");
    std::vector<std::string> outcomes;
    const auto note = [&outcomes](const char* name) {
        return [&outcomes, name](bool written) {
            outcomes.push_back(std::string(name) + (written ? " written" : " failed"));
        };
    };
    // Four captures wait for one frame. The expected order shows both requests for the first path
    // reported together, in that path's first place, then the unwritable one, then the second.
    _view->captureNextFrame(first, note("first"));
    _view->captureNextFrame(dir.file("missing/folder/frame.png"), note("unwritable"));
    _view->captureNextFrame(second, note("second"));
    _view->captureNextFrame(first, note("first again"));
    _view->swapBuffers();
    _view->swapBuffers(); // all were taken by the swap before
    const std::vector<std::string> expected = {"first written", "first again written", "unwritable failed",
                                               "second written"};
    EXPECT_EQ(outcomes, expected);
    std::ifstream in(second, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // Dropped captures are neither written nor reported.
    outcomes.clear();
    _view->captureNextFrame(dir.file("dropped.png"), note("dropped"));
    // Dropping clears the pending captures, so the swap writes and reports none of them.
    _view->dropPendingCaptures();
    _view->swapBuffers();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(std::ifstream(dir.file("dropped.png")).good());
}

TEST_F(GaleEAGLViewTest, GLViewTakesTheViewsPixelSizeAndForgetsAViewThatGoes) {
    // The GL view takes its frame size from the view, and its design size defaults to that frame
    // until set.
    GLViewImpl* glview = GLViewImpl::createWithEAGLView(_view);
    ASSERT_NE(glview, nullptr);
    // Retained so clearing the pool below leaves the GL view alive while the view goes away.
    glview->retain();
    EXPECT_TRUE(glview->isOpenGLReady());
    EXPECT_FLOAT_EQ(glview->getFrameSize().width, 540.0f);
    EXPECT_FLOAT_EQ(glview->getDesignResolutionSize().height, 960.0f);
    EXPECT_FALSE(glview->isRetinaDisplay());
    // A content scale of 2 is accepted and shows in the x scale.
    EXPECT_TRUE(glview->setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(glview->getScaleX(), 2.0f);
    _view->release(); // the view goes first
    _view = nullptr;
    // Once the view is released and the pool cleared, the GL view must report GL not ready rather
    // than keep using it.
    _pool.clear();
    EXPECT_FALSE(glview->isOpenGLReady());
    glview->release();
    // A null view gives no GL view.
    EXPECT_EQ(GLViewImpl::createWithEAGLView(nullptr), nullptr);
}

// Each case starts both statics from the same values, so a case passes only by what convertAttrs
// writes from its own context attributes.
TEST(GLViewImplTest, ConvertAttrs) {
    struct Case {
        const char* name;
        GLContextAttrs attrs;
        const char* pixelFormat;
        unsigned depthFormat;
    };
    const Case cases[] = {
        {"game", {8, 8, 8, 8, 24, 8}, kEAGLColorFormatRGBA8, 0x88F0},
        {"no alpha", {8, 8, 8, 0, 24, 8}, kEAGLColorFormatRGB565, 0x88F0},
        {"default", {5, 6, 5, 0, 16, 0}, kEAGLColorFormatRGB565, 0x81A5},
    };
    // The context attributes are global; they are saved here and restored after the loop.
    const GLContextAttrs saved = GLView::getGLContextAttrs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
        GLViewImpl::_depthFormat = 0x81A5;
        GLView::setGLContextAttrs(c.attrs);
        GLViewImpl::convertAttrs();
        EXPECT_STREQ(GLViewImpl::_pixelFormat, c.pixelFormat);
        EXPECT_EQ(GLViewImpl::_depthFormat, c.depthFormat);
    }
    GLView::setGLContextAttrs(saved);
    // The 565 format name maps to GL_RGB565; any other name falls back to GL_RGBA8_OES.
    EXPECT_EQ(GaleEAGLView::convertPixelFormat("EAGLColorFormat565"), static_cast<unsigned>(GL_RGB565));
    EXPECT_EQ(GaleEAGLView::convertPixelFormat("anything"), static_cast<unsigned>(GL_RGBA8_OES));
}

// An application whose launch answers with the value it is built with; the other two hooks do
// nothing.
class LaunchProbe : public Application {
public:
    explicit LaunchProbe(bool answer) : _answer(answer) {}
    bool applicationDidFinishLaunching() override { return _answer; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool _answer;
};

// LC_ALL and LC_MESSAGES are cleared, so only LANGUAGE and LANG decide. Per the cases, a non-empty
// LANGUAGE wins over LANG (zh_TW:en with LANG C gives zh), and the code is the locale's first two
// letters (fil_PH gives fi). C or empty gives en, and a language with no number of its own answers
// 0 but keeps its code (sv).
TEST(ApplicationTest, LanguageFromTheEnvironment) {
    struct Case {
        const char* language;
        const char* lang;
        int expected;
        const char* code;
    };
    const Case cases[] = {
        {"", "zh_CN.UTF-8", 1, "zh"}, {"zh_TW:en", "C", 1, "zh"}, {"", "en_GB.UTF-8", 0, "en"},
        {"", "pt_BR", 11, "pt"},      {"", "sv_SE", 0, "sv"},      {"", "nb_NO", 13, "nb"},
        {"", "no", 0, "no"},          {"", "C", 0, "en"},          {"", "", 0, "en"},
        {"", "fil_PH", 0, "fi"},
    };
    LaunchProbe app(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANGUAGE", c.language, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.expected);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
    }
    unsetenv("LANGUAGE");
    // Constructing the probe made it the application instance.
    EXPECT_EQ(Application::getInstance(), &app);
    // A file URL is not opened.
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
}

// A launch that answers false makes run return 1 without starting frames: either no frame caller
// exists, or it has no display link.
TEST(ApplicationTest, AFailedLaunchStartsNoFramesAndAnswersNonZero) {
    LaunchProbe app(false);
    EXPECT_EQ(app.run(), 1);
    EXPECT_FALSE(GaleDirectorCaller::exists() && GaleDirectorCaller::sharedDirectorCaller()->hasDisplayLink());
}

} // namespace
} // namespace gale
