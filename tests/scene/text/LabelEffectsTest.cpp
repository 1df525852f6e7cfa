/*
 * Tests Label effects (outline, glow, shadow) and the rendering of system-font text. The fixture
 * installs BoxTextBackend as the Device backend for each test. That fake counts render calls in
 * calls and keeps the last font definition it was given in last. show() puts a node, anchored at
 * its corner, on a new scene at a given origin and renders one frame. uses() compares a label's
 * current program with the cached program of that name.
 */
#include "scene/text/Label.h"

#include "renderer/Device.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/LabelTestSupport.h"
#include "support/BoxTextBackend.h"
#include "support/DirectorTestHook.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace gale {
namespace {

using test::BoxTextBackend;
using test::PixelBox;

class LabelEffectsTest : public test::TextGLTest {
protected:
    LabelEffectsTest() : test::TextGLTest(96, 64) {}
    void SetUp() override {
        test::TextGLTest::SetUp();
        // The backend is installed after the base SetUp and removed before the base TearDown, so
        // Device never holds a pointer to this member outside the test.
        Device::setBackend(&_backend);
    }
    void TearDown() override {
        Device::setBackend(nullptr);
        test::TextGLTest::TearDown();
    }
    void show(Node* node, const Vec2& origin) {
        glClearColor(0, 0, 0, 1);
        node->setAnchorPoint(Vec2::ZERO);
        node->setPosition(origin);
        Scene* scene = Scene::create();
        scene->addChild(node);
        _director->runWithScene(scene);
        _driver.step();
    }
    static bool uses(const Label* label, const char* program) {
        return label->getGLProgram() == GLProgramCache::getInstance()->getGLProgram(program);
    }

    BoxTextBackend _backend;
};

TEST_F(LabelEffectsTest, EachEffectChoosesItsProgram) {
    Label* ttf = Label::createWithTTF("A", test::kDejaVuSans, 20);
    ASSERT_NE(ttf, nullptr);
    EXPECT_TRUE(uses(ttf, kShaderLabelNormal));

    ttf->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 2);
    EXPECT_TRUE(uses(ttf, kShaderLabelOutline));
    // An outlined TTF label gets its own atlas, keyed by the font path plus size and outline
    // width. disableEffect releases that atlas, as the lookup after it shows.
    EXPECT_NE(FontAtlasCache::findFontAtlas(test::kDejaVuSans + "_DYNAMIC_20_outline_2"), nullptr);
    ttf->disableEffect();
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 0);
    EXPECT_TRUE(uses(ttf, kShaderLabelNormal));
    EXPECT_EQ(FontAtlasCache::findFontAtlas(test::kDejaVuSans + "_DYNAMIC_20_outline_2"), nullptr);

    ttf->enableOutline(Color4B(255, 0, 0, 255), 0); // below 1: only the colour is kept
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::NORMAL);

    ttf->setScale(1.5f);
    // Glow turns on distance-field rendering with its own glyph size. The font scale of 20 / 50
    // maps that size back to the requested 20.
    ttf->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_TRUE(ttf->getTTFConfig().distanceFieldEnabled);
    EXPECT_TRUE(uses(ttf, kShaderLabelDFGlow));
    EXPECT_FLOAT_EQ(ttf->getFontScale(), 20.0f / 50.0f);
    // The scale the label reports is the one asked for, while the Node's own scale folds in the
    // font scale: 1.5 * 0.4 = 0.6.
    ttf->setScale(1.5f);
    EXPECT_FLOAT_EQ(ttf->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(ttf->Node::getScaleX(), 1.5f * 20.0f / 50.0f);
    ttf->disableEffect();
    // Turning off glow keeps the distance-field atlas and moves to its plain program.
    EXPECT_TRUE(uses(ttf, kShaderLabelDFNormal));

    Label* bitmap = Label::createWithSystemFont("A", "Helvetica", 12);
    ASSERT_TRUE(bitmap->setBMFontFilePath(fixture("bmfont.fnt")));
    EXPECT_TRUE(uses(bitmap, kShaderPositionTextureColor));
    bitmap->enableGlow(Color4B(0, 255, 0, 255)); // letter labels of other fonts have no glow
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_TRUE(uses(bitmap, kShaderPositionTextureColor));
}

TEST_F(LabelEffectsTest, ShadowLandsAtItsOffset) {
    Label* label = Label::createWithTTF("H", test::kDejaVuSans, 30);
    ASSERT_NE(label, nullptr);
    // A blur radius of 7 is not kept; the label reports 0.
    label->enableShadow(Color4B(255, 0, 0, 255), Size(5, -4), 7);
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
    show(label, Vec2(10, 16));

    const std::vector<std::uint8_t> pixels = readPixels();
    auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto red = [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    const PixelBox text = test::litBox(pixels, width(), height(), white);
    const PixelBox shadow = test::litBox(pixels, width(), height(), red);
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(shadow.empty());
    // The shadow is covered where the text is, so compare the far edges: right and down (rows grow down).
    EXPECT_NEAR(shadow.x1 - text.x1, 5, 1);
    // The offset's y of -4 points down, and since pixel rows grow downward the shadow's bottom
    // edge is 4 rows below the text's bottom edge.
    EXPECT_NEAR(shadow.y1 - text.y1, 4, 1);
}

TEST_F(LabelEffectsTest, ShadowOffsetIsStoredInPixels) {
    test::DirectorTestHook::setContentScaleFactor(_director, 2.0f);
    Label* label = Label::createWithSystemFont("A", "Helvetica", 12);
    label->enableShadow(Color4B::BLACK, Size(2, -2), 3);
    // At a content scale of 2, the (2, -2) point offset is kept as (4, -4) pixels.
    EXPECT_EQ(label->getShadowOffset(), Size(4, -4));
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
}

TEST_F(LabelEffectsTest, ConstantColourSystemFontTextIsDrawnOnce) {
    Label* label = Label::createWithSystemFont("Hello", "Helvetica", 20);
    show(label, Vec2(8, 8));
    // Across 99 more frames the backend is still called only once, because the rendered text
    // texture is reused while nothing changes.
    _driver.step(99);
    EXPECT_EQ(_backend.calls, 1);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getContentSize(), Size(50, 20));
    EXPECT_EQ(_backend.last._fontName, "Helvetica");

    // The texture is drawn where the label is, and nothing else is.
    const PixelBox ink = test::litBox(readPixels(), width(), height(), test::inked);
    EXPECT_EQ(ink.x0, 8);
    EXPECT_EQ(ink.x1, 8 + 50 - 1);
    // Rows are counted from the top, so a 20-high label whose bottom is 8 up fills rows height -
    // 28 to height - 9.
    EXPECT_EQ(ink.y1, height() - 8 - 1);
    EXPECT_EQ(ink.y0, height() - 8 - 20);

    // A new text colour renders once more.
    label->setTextColor(Color4B(0, 0, 255, 255));
    _driver.step(10);
    EXPECT_EQ(_backend.calls, 2);
    // The point (20, height - 16) lies inside the label's box, so it shows the new fill.
    EXPECT_EQ(pixel(20, height() - 16), (test::Rgba{0, 0, 255, 255}));
}

TEST_F(LabelEffectsTest, ExplicitFontDefinitionTakesANewTextColourOnce) {
    Label* label = Label::createWithSystemFont("Hi", "Helvetica", 20);
    FontDefinition definition;
    definition._fontName = "Sans";
    definition._fontSize = 16;
    definition._fillColor = Color3B(0, 255, 0);
    definition._shadow._enabled = true;
    definition._shadow._opacity = 0.5f;
    definition._shadow._offset = Size(3, -3);
    label->setFontDefinition(definition);
    // The label takes on the shadow itself and clears it from the definition it keeps, so the
    // backend is not asked to draw a shadow.
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_FALSE(label->getFontDefinition()._shadow._enabled);

    label->setTextColor(Color4B(0, 255, 0, 255));
    show(label, Vec2(8, 8));
    EXPECT_EQ(_backend.last._fontName, "Sans");
    EXPECT_NE(label->getShadowSprite(), nullptr);
    // Calls are counted from after the first render, so the colour change must add exactly one
    // more.
    const int afterFirst = _backend.calls;
    label->setTextColor(Color4B(255, 0, 0, 255));
    _driver.step(20);
    EXPECT_EQ(_backend.calls, afterFirst + 1);
    EXPECT_EQ(_backend.last._fillColor, Color3B(255, 0, 0));
}

TEST_F(LabelEffectsTest, SystemFontOutlineBecomesAStroke) {
    Label* label = Label::createWithSystemFont("Hi", "Helvetica", 20);
    label->enableOutline(Color4B(10, 20, 30, 255), 3);
    // Reading the content size is enough to make the label render through the backend, and that
    // render carries the outline over as a stroke.
    label->getContentSize();
    EXPECT_TRUE(_backend.last._stroke._enabled);
    EXPECT_EQ(_backend.last._stroke._size, 3.0f);
    EXPECT_EQ(_backend.last._stroke._color, Color3B(10, 20, 30));
}

TEST_F(LabelEffectsTest, SystemFontWithoutABackendShowsNothing) {
    Device::setBackend(nullptr);
    Label* label = Label::createWithSystemFont("Hi", "Helvetica", 20);
    show(label, Vec2(8, 8));
    // Without a backend nothing is rendered: the size is zero, there is no text sprite and no
    // pixel is inked.
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getTextSprite(), nullptr);
    EXPECT_TRUE(test::litBox(readPixels(), width(), height(), test::inked).empty());
}

TEST_F(LabelEffectsTest, FontMenuItemShowsADefaultSystemFontLabel) {
    MenuItemFont* item = MenuItemFont::create("Play", [](Ref*) {});
    ASSERT_NE(item, nullptr);
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);
    EXPECT_EQ(item->getContentSize(), label->getContentSize());
    // The item's size follows its label, and changing the font size resizes both.
    EXPECT_EQ(item->getContentSize(), Size(64, 32));

    item->setFontSizeObj(20);
    EXPECT_EQ(label->getSystemFontSize(), 20.0f);
    EXPECT_EQ(item->getContentSize(), Size(40, 20));
}

} // namespace
} // namespace gale
