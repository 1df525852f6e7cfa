/*
 * Tests of Sprite: texture coordinates and local vertices under rotation and flips, trimmed-frame
 * offsets, flips that recompute only on change, the shared white texture and opacity
 * premultiplication, and inputs that are missing. Rendered-pixel tests cover plain, flipped,
 * turned, tinted, nested, hidden and off-screen sprites, frames from every sheet format, a
 * thousand sprites drawn in one batch, and a sprite whose world quad must follow every change. The
 * fixture starts a director with a 64 x 64 GL view cleared to black. Each rendering test builds a
 * scene, steps one frame through the frame driver and reads pixels back through at, which turns
 * scene points into read-back rows.
 */
#include "scene/sprites/Sprite.h"

#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gale {
namespace {

using test::Rgba;

class SpriteTest : public test::GLTest {
protected:
    // When the base setup skips the test, no director is started, and TearDown then purges
    // nothing.
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        _director = test::startDirectorWithGLView(Size(64, 64));
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            test::purgeDirector();
        }
        test::GLTest::TearDown();
    }

    // Goes through the director's texture cache on every call, so tests get the texture without
    // keeping their own copy.
    Texture2D* quadrants() { return _director->getTextureCache()->addImage(test::fixturePath("sprites/quadrants.png")); }
    /// An empty texture of the size, for texture-coordinate checks.
    static Texture2D* blankTexture(int width, int height) {
        // A texture of the given size with no pixel data, enough for tests that only check
        // coordinates; autorelease leaves it to the current pool.
        auto* texture = new Texture2D();
        texture->initWithData(nullptr, 0, Texture2D::PixelFormat::RGBA8888, width, height, Size(width, height));
        texture->autorelease();
        return texture;
    }
    /// The pixel at (x, y) in scene points (origin at the lower left).
    Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }

    test::FrameDriver _driver;
    Director* _director = nullptr;
};

// Allows a difference of up to 2 in each channel, so rounding in blending and sampling does not
// fail a probe.
bool near(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 &&
           std::abs(a.a - b.a) <= 2;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

TEST_F(SpriteTest, TextureCoordinatesFollowRotationAndFlips) {
    struct Case {
        const char* name;
        bool rotated, flipX, flipY;
        Tex2F bl, br, tl, tr;
    };
    // Rect (10, 20, 30, 40) on a 256 x 256 texture.
    constexpr float l = 10.f / 256, r = 40.f / 256, t = 20.f / 256, b = 60.f / 256; // not rotated
    // A rotated rect is stored turned in the texture, so its 30 x 40 spans 40 texels across and 30
    // down: u from 10/256 to 50/256, v from 20/256 to 50/256.
    constexpr float rl = 10.f / 256, rr = 50.f / 256, rt = 20.f / 256, rb = 50.f / 256; // rotated
    // v grows downward in the texture, so the bottom corners take b and the top ones t; a flip
    // swaps the corner pairs along its axis.
    const Case cases[] = {
        {"plain", false, false, false, {l, b}, {r, b}, {l, t}, {r, t}},
        {"flip x", false, true, false, {r, b}, {l, b}, {r, t}, {l, t}},
        {"flip y", false, false, true, {l, t}, {r, t}, {l, b}, {r, b}},
        {"rotated", true, false, false, {rl, rt}, {rl, rb}, {rr, rt}, {rr, rb}},
        {"rotated flip x", true, true, false, {rl, rb}, {rl, rt}, {rr, rb}, {rr, rt}},
        {"rotated flip y", true, false, true, {rr, rt}, {rr, rb}, {rl, rt}, {rl, rb}},
    };
    Texture2D* texture = blankTexture(256, 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sprite draws itself, so its quad holds local positions rather than world positions.
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(10, 20, 30, 40), c.rotated);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const V3F_C4B_T2F_Quad& q = sprite->getQuad();
        const std::pair<Tex2F, Tex2F> corners[] = {{q.bl.texCoords, c.bl}, {q.br.texCoords, c.br},
                                                  {q.tl.texCoords, c.tl}, {q.tr.texCoords, c.tr}};
        for (const auto& [got, want] : corners) {
            EXPECT_FLOAT_EQ(got.u, want.u);
            EXPECT_FLOAT_EQ(got.v, want.v);
        }
        // Self-rendered: local positions from the offset (0 here) and the rect.
        EXPECT_EQ(q.tr.vertices, Vec3(30, 40, 0));
        EXPECT_EQ(q.bl.vertices, Vec3(0, 0, 0));
    }
}

TEST_F(SpriteTest, TrimmedFrameOffsetMovesTheQuadAndFlipsMirrorIt) {
    Texture2D* texture = blankTexture(64, 64);
    // Rect 10 x 10 trimmed out of a 20 x 10 image, its centre 3 points right of the image's centre.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10), false, Vec2(3, 0), Size(20, 10));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The content size is the untrimmed original size, not the size of the rect.
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    // The offset position is (20 - 10) / 2 + 3 = 8, so the quad spans x from 8 to 18.
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 8);
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(8, 0, 0));
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(18, 10, 0));
    sprite->setFlippedX(true);
    // Flipping in x mirrors the offset: (20 - 10) / 2 - 3 = 2.
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 2);
    // The frame still counts as displayed after a flip.
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // Each call describes what is shown with a new frame.
    SpriteFrame* first = sprite->getSpriteFrame();
    // Each call builds a new frame, so the two pointers differ; the new frame still reports the
    // original rect and offset.
    SpriteFrame* second = sprite->getSpriteFrame();
    EXPECT_NE(first, second);
    EXPECT_NE(first, frame);
    EXPECT_EQ(first->getRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(first->getOffset(), Vec2(3, 0));
}

TEST_F(SpriteTest, FlippingTwiceRecomputesOnce) {
    struct CountingSprite : Sprite {
        int rects = 0;
        using Sprite::setTextureRect;
        // Counts every recomputation of the texture rect made through the virtual call.
        void setTextureRect(const Rect& rect, bool rotated, const Size& size) override {
            ++rects;
            Sprite::setTextureRect(rect, rotated, size);
        }
    };
    auto* sprite = new CountingSprite();
    ASSERT_TRUE(sprite->initWithTexture(blankTexture(8, 8)));
    // Calls made during initialisation are left out of the count.
    sprite->rects = 0;
    sprite->setFlippedX(true);
    // Setting the same flip again recomputes nothing, so the count stays at 1.
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->rects, 1);
    sprite->release();
}

TEST_F(SpriteTest, WhiteTextureIsSharedAndOpacityPremultipliesByTruncation) {
    Sprite* a = Sprite::create();
    // A null texture falls back to the same shared white texture that create() uses.
    Sprite* b = Sprite::createWithTexture(nullptr);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(a->getTexture(), _director->getTextureCache()->getTextureForKey("/ge_2x2_white_image"));

    // The white texture has straight alpha: blended by source alpha, colours left alone.
    EXPECT_EQ(a->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    a->setOpacity(128);
    // Without premultiplication, opacity changes only the alpha of each corner.
    EXPECT_EQ(a->getQuad().br.colors, Color4B(255, 255, 255, 128));
    // Premultiplied, 255 x 128 / 255 truncates to 128 (not 129).
    a->setOpacityModifyRGB(true);
    EXPECT_EQ(a->getQuad().tl.colors, Color4B(128, 128, 128, 128));
    // Only the fixed start of the description is checked, since the texture ID depends on the GL
    // context.
    EXPECT_EQ(a->getDescription().rfind("<Sprite | Tag = -1, TextureID = ", 0), 0u);
}

TEST_F(SpriteTest, MissingInputsGiveNullOrKeepTheSprite) {
    EXPECT_EQ(Sprite::create("no/such/file.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);

    Sprite* sprite = Sprite::createWithTexture(quadrants());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    EXPECT_FALSE(sprite->initWithFile("no/such/file.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no_such_frame.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setSpriteFrame("no_such_frame.png");
    sprite->setDisplayFrameWithAnimationName("no_such_animation", 0);
    // None of the failed inits or settings above replaced the texture or the rect.
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 16, 16));

    // A file that cannot be loaded shows the white texture with an empty rect.
    sprite->setTexture(std::string("no/such/file.png"));
    EXPECT_EQ(sprite->getTexture(), _director->getTextureCache()->getTextureForKey("/ge_2x2_white_image"));
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
}

TEST_F(SpriteTest, SceneOfSpritesDrawsTheExpectedPixelsAndCullsOffScreenOnes) {
    Scene* scene = Scene::create();
    test::buildQuadrantScene(scene, quadrants());
    _director->runWithScene(scene);
    _driver.step();

    struct Probe {
        const char* name;
        int x, y;
        Rgba want;
    };
    // Each probe is in scene points and sits inside one sprite, or one quadrant of it, that
    // buildQuadrantScene places.
    const Probe probes[] = {
        {"plain red", 4, 12, kRed},          {"plain green", 12, 12, kGreen},
        {"plain blue", 4, 4, kBlue},         {"plain yellow", 12, 4, kYellow},
        {"flip x", 20, 12, kGreen},          {"flip x", 28, 4, kBlue},
        {"flip y", 36, 12, kBlue},           {"flip y", 44, 4, kGreen},
        {"turned red", 60, 12, kRed},        {"turned green", 60, 4, kGreen},
        {"turned blue", 52, 12, kBlue},      {"turned yellow", 52, 4, kYellow},
        {"faded", 4, 28, {128, 0, 0, 255}},  {"tinted", 28, 20, {128, 128, 0, 255}},
        {"cut", 36, 20, kGreen},             {"parent", 50, 18, kBlue},
        {"child below", 58, 26, kYellow},    {"parent over child", 54, 22, kBlue},
        {"child above", 50, 22, kRed},       {"child above outside", 46, 22, kRed},
        {"hidden", 4, 36, kBlack},           {"hidden child", 12, 44, kBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_PRED2(near, at(p.x, p.y), p.want) << ::testing::PrintToString(at(p.x, p.y));
    }
    // 10 sprites drawn, 6 indices each: the hidden pair and the one off screen queue nothing.
    EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), 10 * 6);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(SpriteTest, FramesOfEverySheetFormatDrawTheirPixels) {
    for (const char* sheet : {"sheet0.plist", "sheet1.plist", "sheet2.plist", "sheet3.plist"}) {
        // The full fixture path is passed here, since this test sets no search path.
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(test::fixturePath(std::string("sheets/") + sheet));
    }
    Scene* scene = Scene::create();
    auto place = [&](const char* frame, float x, float y) {
        Sprite* s = Sprite::createWithSpriteFrameName(frame);
        EXPECT_NE(s, nullptr) << frame;
        if (s) {
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(x, y);
            scene->addChild(s);
        }
        return s;
    };
    place("red.png", 0, 32);     // format 0
    place("blue.png", 16, 32);   // format 1
    place("rotated.png", 0, 48); // format 2, stored turned
    // The same rotated frame flipped in y swaps its top and bottom colours, as the probes below
    // check.
    if (Sprite* s = place("rotated.png", 16, 48)) {
        s->setFlippedY(true);
    }
    place("turned_alias", 32, 48); // format 3 alias of a turned frame
    place("hero.png", 40, 24);     // trimmed: 16 x 12 placed at (4, 1) inside 20 x 16
    _director->runWithScene(scene);
    _driver.step();

    struct Probe {
        const char* name;
        int x, y;
        Rgba want;
    };
    // hero.png's 16 x 12 rect sits (20 - 16) / 2 + 2 = 4 right and (16 - 12) / 2 - 1 = 1 up from
    // (40, 24), covering x 44 to 60 and y 25 to 37; so (50, 30) is inside it and (42, 25) is in
    // the black margin.
    const Probe probes[] = {
        {"red", 8, 40, kRed},
        {"blue", 24, 40, kBlue},
        {"rotated top", 8, 54, {0, 255, 255, 255}},
        {"rotated bottom", 8, 50, {255, 128, 0, 255}},
        {"rotated flipped top", 24, 54, {255, 128, 0, 255}},
        {"rotated flipped bottom", 24, 50, {0, 255, 255, 255}},
        {"turned top", 38, 54, {128, 255, 0, 255}},
        {"turned bottom", 38, 50, {0, 0, 128, 255}},
        {"trimmed", 50, 30, {128, 0, 255, 255}},
        {"trimmed margin", 42, 25, kBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_PRED2(near, at(p.x, p.y), p.want) << ::testing::PrintToString(at(p.x, p.y));
    }
}

TEST_F(SpriteTest, AThousandSpritesOfOneTextureDrawInOneCall) {
    Scene* scene = Scene::create();
    test::addSpriteGrid(scene, quadrants(), Rect(0, 0, 4, 4), 1000, Size(64, 64), false);
    _director->runWithScene(scene);
    _driver.step();
    // Sprites of one texture are merged by the renderer into a single batch of 1000 quads, 6
    // indices each.
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), 1000 * 6);
}

TEST_F(SpriteTest, KeptWorldQuadFollowsEveryChange) {
    // An 8 x 8 sprite of the red quadrant at the lower-left corner, under a parent node.
    Texture2D* texture = quadrants();
    Scene* scene = Scene::create();
    Node* parent = test::GroupNode::create();
    scene->addChild(parent);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
    sprite->setAnchorPoint(Vec2(0, 0));
    parent->addChild(sprite);
    _director->runWithScene(scene);

    struct Step {
        const char* name;
        std::function<void()> change;
        int x, y;
        Rgba want;
        int emptyX, emptyY; // where the sprite no longer is
    };
    // Each step makes its change, draws a frame, then probes where the sprite must be drawn and
    // where it must no longer be; the empty probe catches a stale quad left from an earlier
    // position.
    const Step steps[] = {
        {"first frame", [] {}, 4, 4, kRed, 20, 4},
        {"still frame", [] {}, 4, 4, kRed, 20, 4},
        {"moved", [&] { sprite->setPosition(16, 0); }, 20, 4, kRed, 4, 4},
        {"new frame",
         [&] { sprite->setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 8, 8, 8), false, Vec2(), Size(8, 8))); }, 20, 4, kBlue,
         4, 4},
        {"new colour", [&] { sprite->setColor(Color3B(128, 128, 128)); }, 20, 4, {0, 0, 128, 255}, 4, 4},
        {"parent moved", [&] { parent->setPosition(0, 32); }, 20, 36, {0, 0, 128, 255}, 20, 4},
        // A quarter turn clockwise takes the box at (16..24, 0..8) to (0..8, -24..-16), then up 32.
        {"parent turned", [&] { parent->setRotation(90); }, 4, 12, {0, 0, 128, 255}, 20, 36},
        {"moved again", [&] { sprite->setPosition(24, 0); }, 4, 4, {0, 0, 128, 255}, 4, 12},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        _driver.step();
        EXPECT_PRED2(near, at(step.x, step.y), step.want) << ::testing::PrintToString(at(step.x, step.y));
        EXPECT_PRED2(near, at(step.emptyX, step.emptyY), kBlack);
    }

    // Moved while hidden from the camera, so not drawn; shown again without a change, it draws where it now is.
    parent->setRotation(0);
    // With camera mask 2 the sprite is not drawn this frame, so the probe at its new place stays
    // black.
    sprite->setCameraMask(2);
    sprite->setPosition(40, 0);
    _driver.step();
    EXPECT_PRED2(near, at(44, 36), kBlack);
    // Only the mask changes back; nothing else happens between the two frames, so the sprite must
    // draw at its new position, and its old place at (20, 36) must be empty.
    sprite->setCameraMask(1);
    _driver.step();
    EXPECT_PRED2(near, at(44, 36), (Rgba{0, 0, 128, 255})) << ::testing::PrintToString(at(44, 36));
    EXPECT_PRED2(near, at(20, 36), kBlack);
    EXPECT_TRUE(expectNoGLError());
}

} // namespace
} // namespace gale
