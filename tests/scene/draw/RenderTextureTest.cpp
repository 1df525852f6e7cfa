// Render textures: clearing and drawing into the off-screen target and reading it back (both
// projections, content scales 1 and 2, drivers with a copy texture), the sprite that shows it, saving
// PNG and JPEG under the writable folder, refused names and failed writes, sizes and depth formats that
// cannot make a frame buffer, the stencil clear, and a render texture released before its queued steps
// ran.
#include "scene/draw/RenderTexture.h"

#include "core/FileUtils.h"
#include "core/RefPtr.h"
#include "renderer/Configuration.h"
#include "renderer/CustomCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/internal/GPUFacts.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/MenuScene.h"
#include "support/DirectorTestHook.h"
#include "support/PrintTo.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace gale {
namespace {

constexpr test::Rgba kRed{255, 0, 0, 255};
constexpr test::Rgba kGreen{0, 255, 0, 255};
constexpr test::Rgba kClear{0, 0, 0, 0};

bool near(const test::Rgba& a, const test::Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

/// The pixel at (x, y) of an RGBA8888 or RGB888 image, rows as the image stores them.
test::Rgba imagePixel(const Image& image, int x, int y) {
    const int channels = image.getRenderFormat() == PixelFormat::RGB888 ? 3 : 4;
    const unsigned char* p = image.getData() + (static_cast<std::size_t>(y) * image.getWidth() + x) * channels;
    return {p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}};
}

/// Opens initialisation with any format and depth buffer, and the auto-draw switch.
class OpenRenderTexture : public RenderTexture {
public:
    static OpenRenderTexture* create(int width, int height, std::uint32_t depthStencilFormat) {
        auto* texture = new OpenRenderTexture();
        if (!texture->initWithWidthAndHeight(width, height, PixelFormat::RGBA8888, depthStencilFormat)) {
            texture->release();
            return nullptr;
        }
        texture->autorelease();
        return texture;
    }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
};

class RenderTextureTest : public test::MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        if (!IsSkipped()) {
            FileUtils::getInstance()->setWritablePath(_folder.path().string() + "/");
        }
    }

    /// A sprite of a flat green texture, `side` pixels square, with its lower-left corner at `origin`.
    Sprite* greenSprite(int side, const Vec2& origin) {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < side * side; ++i) {
            rgba.insert(rgba.end(), {0, 255, 0, 255});
        }
        Texture2D* texture = test::textureFromPixels("green" + std::to_string(side), side, side, rgba);
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(origin);
        return sprite;
    }

    /// Red, with a green square of side 8 points whose lower-left corner is at (4, 2) points.
    void paintRedWithGreenSquare(RenderTexture* target, float scale) {
        Sprite* sprite = greenSprite(static_cast<int>(8 * scale), Vec2(4, 2));
        target->beginWithClear(1, 0, 0, 1);
        sprite->visit();
        target->end();
    }

    test::TempDir _folder;
};

TEST_F(RenderTextureTest, ClearedRedReadsBackRedAndLeavesTheGLStateAsItWas) {
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    const RefPtr<RenderTexture> target(RenderTexture::create(16, 8)); // kept across frames
    ASSERT_NE(target, nullptr);
    target->beginWithClear(1, 0, 0, 1);
    target->end();
    _driver.step();

    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 16);
    ASSERT_EQ(image->getHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(imagePixel(*image, x, y), kRed) << x << ", " << y;
        }
    }
    image->release();

    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(static_cast<unsigned>(binding), framebuffer());
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(RenderTextureTest, ASpriteDrawnIntoItLandsWhereItWasPlacedInEitherProjectionAndScale) {
    struct Setting {
        Director::Projection projection;
        float scale;
    };
    const Setting settings[] = {{Director::Projection::_2D, 1.0f},
                                {Director::Projection::_2D, 2.0f},
                                {Director::Projection::_3D, 1.0f},
                                {Director::Projection::_3D, 2.0f}};
    for (const auto [projection, scale] : settings) {
        SCOPED_TRACE(testing::Message() << (projection == Director::Projection::_2D ? "2-D" : "3-D") << " x" << scale);
        _director->setProjection(projection);
        test::DirectorTestHook::setContentScaleFactor(_director, scale);
        _director->getTextureCache()->setContentScaleFactor(scale);
        const RefPtr<RenderTexture> target(RenderTexture::create(32, 16)); // kept across frames
        ASSERT_NE(target, nullptr);
        const int width = static_cast<int>(32 * scale);
        const int height = static_cast<int>(16 * scale);
        EXPECT_EQ(target->getTexture()->getPixelsWide(), width);
        EXPECT_EQ(target->getTexture()->getPixelsHigh(), height);
        paintRedWithGreenSquare(target.get(), scale);
        _driver.step();

        // The square covers pixels [4s, 12s) across and [2s, 10s) up from the bottom.
        const int s = static_cast<int>(scale);
        struct Probe {
            const char* name;
            int x, up;
            test::Rgba expected;
        };
        const Probe probes[] = {
            {"inside, lower left", 4 * s, 2 * s, kGreen},
            {"inside, upper right", 12 * s - 1, 10 * s - 1, kGreen},
            {"left of it", 4 * s - 1, 5 * s, kRed},
            {"below it", 6 * s, 2 * s - 1, kRed},
            {"above it", 6 * s, 10 * s, kRed},
            {"right of it", 12 * s, 5 * s, kRed},
        };
        Image* topFirst = target->newImage(true);
        Image* bottomFirst = target->newImage(false);
        ASSERT_EQ(topFirst->getWidth(), width);
        ASSERT_EQ(topFirst->getHeight(), height);
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(imagePixel(*topFirst, p.x, height - 1 - p.up), p.expected);
            EXPECT_EQ(imagePixel(*bottomFirst, p.x, p.up), p.expected);
        }
        topFirst->release();
        bottomFirst->release();
    }
    test::DirectorTestHook::setContentScaleFactor(_director, 1.0f);
    _director->getTextureCache()->setContentScaleFactor(1.0f);
}

TEST_F(RenderTextureTest, WithTheCopyTextureOfTiledDriversItDrawsAndReadsBackTheSame) {
    // Drivers naming "GL_QCOM" get a second texture cleared at each begin and read-back.
    Configuration* configuration = Configuration::getInstance();
    const std::string extensions =
        std::string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))) + " GL_QCOM_tiled_rendering";
    detail::GPUFacts facts;
    facts.extensions = extensions.c_str();
    facts.maxTextureSize = 4096;
    facts.maxTextureUnits = 8;
    detail::recordGPUInfo(*configuration, facts);
    const RefPtr<RenderTexture> target(RenderTexture::create(32, 16));
    ASSERT_NE(target, nullptr);
    paintRedWithGreenSquare(target.get(), 1.0f);
    _driver.step();
    Image* image = target->newImage(false);
    EXPECT_EQ(imagePixel(*image, 6, 4), kGreen);
    EXPECT_EQ(imagePixel(*image, 1, 1), kRed);
    image->release();
    EXPECT_TRUE(expectNoGLError());
    configuration->gatherGPUInfo();
}

TEST_F(RenderTextureTest, TheNodeShowsItsTextureUprightAndDrawsNoOtherChild) {
    // Green across the top half of a 32 x 32 target, red below.
    const RefPtr<RenderTexture> target(RenderTexture::create(32, 32)); // kept across frames
    ASSERT_NE(target, nullptr);
    Sprite* half = greenSprite(32, Vec2(0, 16));
    target->beginWithClear(1, 0, 0, 1);
    half->visit();
    target->end();
    // A child other than the sprite is drawn neither on screen nor into the texture.
    Sprite* child = greenSprite(8, Vec2(-16, -16));
    target->addChild(child);
    target->setPosition(Vec2(32, 32)); // centred in the 64 x 64 window
    _scene->addChild(target.get());
    _driver.step();

    EXPECT_EQ(pixel(32, 20), kGreen); // 12 rows above the centre (rows counted from the top)
    EXPECT_EQ(pixel(32, 44), kRed);
    EXPECT_EQ(pixel(20, 44), kRed);                     // where the child would be
    EXPECT_EQ(pixel(4, 4), (test::Rgba{0, 0, 0, 255})); // outside the texture: the window's clear
    Image* image = target->newImage();
    EXPECT_EQ(imagePixel(*image, 4, 28), kRed); // the child's place in the texture
    image->release();

    // With auto-draw on, each frame clears with the stored values and draws the other children in.
    auto* open = OpenRenderTexture::create(16, 16, 0); // the scene keeps it
    open->addChild(greenSprite(4, Vec2(0, 0)));
    open->beginWithClear(0, 0, 1, 1); // stores the clear values
    open->end();
    open->setAutoDraw(true);
    _scene->addChild(open);
    _driver.step();
    Image* drawn = open->newImage();
    EXPECT_EQ(imagePixel(*drawn, 0, 15), kGreen);
    EXPECT_EQ(imagePixel(*drawn, 8, 8), (test::Rgba{0, 0, 255, 255}));
    drawn->release();
}

TEST_F(RenderTextureTest, SavedAsPngAndJpegItDecodesBackToItsSizeAndColours) {
    struct Case {
        const char* name;
        bool isRGBA;
        Image::Format format;
        bool alpha;
        int tolerance;
    };
    const Case cases[] = {
        {"Shot.PNG", false, Image::Format::PNG, false, 0},
        {"shot.png", true, Image::Format::PNG, true, 0},
        {"shot.jpg", true, Image::Format::JPG, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<RenderTexture> target(RenderTexture::create(40, 24)); // kept across frames
        ASSERT_NE(target, nullptr);
        paintRedWithGreenSquare(target.get(), 1.0f);
        std::vector<std::string> reported;
        ASSERT_TRUE(target->saveToFile(c.name, c.isRGBA, [&](RenderTexture* from, const std::string& path) {
            EXPECT_EQ(from, target.get());
            reported.push_back(path);
        }));
        EXPECT_TRUE(reported.empty()); // written when the frame renders
        _driver.step();

        const std::string path = _folder.file(c.name);
        ASSERT_EQ(reported, std::vector<std::string>{path});
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path));
        EXPECT_EQ(image->getFileType(), c.format);
        EXPECT_EQ(image->hasAlpha(), c.alpha);
        EXPECT_EQ(image->getWidth(), 40);
        EXPECT_EQ(image->getHeight(), 24);
        EXPECT_PRED3(near, imagePixel(*image, 20, 12), kRed, c.tolerance);          // centre
        EXPECT_PRED3(near, imagePixel(*image, 8, 24 - 1 - 6), kGreen, c.tolerance); // the square's middle
        image->release();
    }
}

TEST_F(RenderTextureTest, OtherNamesAreRefusedAndAFailedWriteIsReported) {
    const RefPtr<RenderTexture> target(RenderTexture::create(8, 8)); // kept across frames
    ASSERT_NE(target, nullptr);
    int calls = 0;
    std::string reported = "not called";
    const RenderTexture::SaveFileCallback callback = [&](RenderTexture*, const std::string& path) {
        ++calls;
        reported = path;
    };
    for (const char* name : {"shot.bmp", "shot", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(target->saveToFile(name, true, callback));
        EXPECT_FALSE(target->saveToFile(name, Image::Format::PNG, true, callback)); // the name decides
    }
    _driver.step();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(_folder.path()));

    EXPECT_TRUE(target->saveToFile("missing/folder/shot.png", true, callback));
    _driver.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, "");
}

TEST_F(RenderTextureTest, SizesAndDepthFormatsWithoutACompleteFrameBufferFailCreate) {
    struct Case {
        const char* name;
        int width, height;
        std::uint32_t depthFormat;
        bool made;
    };
    const Case cases[] = {
        {"zero width", 0, 8, 0, false},
        {"zero height", 8, 0, 0, false},
        {"negative", -4, 8, 0, false},
        {"beyond the GL maximum", 1 << 20, 8, 0, false},
        {"not a depth format", 8, 8, GL_RGBA, false},
        {"depth 16", 8, 8, GL_DEPTH_COMPONENT16, true},
        {"packed depth and stencil", 8, 8, GL_DEPTH24_STENCIL8_OES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<OpenRenderTexture> target(OpenRenderTexture::create(c.width, c.height, c.depthFormat));
        EXPECT_EQ(target != nullptr, c.made);
        if (target) {
            // The depth and stencil clears go through the same bracket.
            target->beginWithClear(1, 0, 0, 1, 1.0f, 0);
            target->end();
            target->clearDepth(0.5f);
            target->clearStencil(3);
            _driver.step();
            Image* image = target->newImage();
            EXPECT_EQ(imagePixel(*image, 4, 4), kRed);
            image->release();
        }
        GLint binding = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
        EXPECT_EQ(static_cast<unsigned>(binding), framebuffer());
        EXPECT_TRUE(expectNoGLError());
    }
    EXPECT_EQ(RenderTexture::create(0, 0), nullptr);
}

TEST_F(RenderTextureTest, ClearStencilClearsTheTexturesOwnStencilBuffer) {
    const RefPtr<OpenRenderTexture> target(OpenRenderTexture::create(16, 16, GL_DEPTH24_STENCIL8_OES));
    ASSERT_NE(target, nullptr);
    target->beginWithClear(1, 0, 0, 1, 1.0f, 0); // red, stencil 0
    target->end();
    _driver.step();
    glClearStencil(7);
    target->clearStencil(1); // at once, while the window's frame buffer is bound
    GLint stencilClear = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
    EXPECT_EQ(stencilClear, 7);

    // A sprite drawn where the stencil holds 1 shows only if the texture's stencil was cleared.
    CustomCommand stencilOn;
    stencilOn.init(0);
    stencilOn.func = [] {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 1, 0xFF);
    };
    CustomCommand stencilOff;
    stencilOff.init(0);
    stencilOff.func = [] { glDisable(GL_STENCIL_TEST); };
    Sprite* sprite = greenSprite(16, Vec2(0, 0));
    target->begin();
    _director->getRenderer()->addCommand(&stencilOn);
    sprite->visit();
    _director->getRenderer()->addCommand(&stencilOff);
    target->end();
    _driver.step();
    Image* image = target->newImage();
    EXPECT_EQ(imagePixel(*image, 8, 8), kGreen);
    image->release();
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(RenderTextureTest, ReleasedBeforeItsQueuedStepsRanItStaysAliveUntilTheyHave) {
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    target->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); // only the test's reference is left
    const unsigned held = target->getReferenceCount();

    // Each step holds its own reference until it has run, then gives it back.
    target->beginWithClear(0, 1, 0, 1);
    target->end();
    _driver.step();
    EXPECT_EQ(target->getReferenceCount(), held);

    std::string saved;
    target->beginWithClear(1, 0, 0, 1);
    target->end();
    target->saveToFile("late.png", true, [&](RenderTexture*, const std::string& path) { saved = path; });
    target->release(); // the last outside reference, before the renderer reached the steps
    _driver.step();
    EXPECT_EQ(saved, _folder.file("late.png"));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(saved));
    EXPECT_EQ(imagePixel(*image, 4, 4), kRed);
    image->release();
}

} // namespace
} // namespace gale
