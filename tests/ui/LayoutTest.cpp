// Layouts: stencil clipping nested (also deeper than the stencil bits) with the GL state given back,
// three nested clips of both kinds, clipping's GL calls counted through the table (no state read back
// in a steady frame), scissor clipping cut to the enclosing clipping layout, switching clipping types, backgrounds,
// layout parameters supplied to children, and the name in the object factory.
#include "ui/Layout.h"

#include "core/Log.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "scene/ObjectFactory.h"
#include "scene/layers/Layer.h"
#include "support/GLRecorder.h"
#include "support/PrintTo.h"
#include "support/TestSupport.h"
#include "ui/LayoutParameter.h"
#include "ui/RegisterWidgets.h"
#include "ui/Scale9Sprite.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace gale {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::nearPixel;
using test::ProbeLayout;
using ui::Layout;

/// A solid layer of `colour` covering `box` of its parent.
LayerColor* fill(Node* parent, const Rect& box, test::Rgba colour, int z = 0) {
    LayerColor* layer = LayerColor::create(Color4B(colour.r, colour.g, colour.b, 255), box.size.width, box.size.height);
    layer->setPosition(box.origin);
    parent->addChild(layer, z);
    return layer;
}

ProbeLayout* clipping(Node* parent, const Rect& box, Layout::ClippingType type) {
    ProbeLayout* layout = ProbeLayout::create(box);
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    parent->addChild(layout);
    return layout;
}

/// The stencil state the tests compare before and after a frame.
struct StencilState {
    GLboolean enabled;
    GLint func, ref, valueMask, writeMask, fail, depthFail, depthPass;
    bool operator==(const StencilState&) const = default;
};

StencilState stencilState() {
    StencilState s{};
    s.enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_FUNC, &s.func);
    glGetIntegerv(GL_STENCIL_REF, &s.ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
    glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.depthPass);
    return s;
}

/// Stencil layouts open on the director's renderer now.
int stencilDepth() { return Director::getInstance()->getRenderer()->getVisitState().getStencilDepth(); }

class LayoutTest : public test::UISceneTest {};

TEST_F(LayoutTest, NestedStencilLayoutsShowOnlyTheirOverlapAndGiveTheStateBack) {
    // Outer over 10..70, inner over 40..100: red inside the inner shows on 40..70 only.
    ProbeLayout* outer = clipping(_scene, Rect(10, 10, 60, 60), Layout::ClippingType::STENCIL);
    fill(outer, Rect(-10, -10, 128, 128), kGreen, -1);
    ProbeLayout* inner = clipping(outer, Rect(30, 30, 60, 60), Layout::ClippingType::STENCIL);
    fill(inner, Rect(-40, -40, 128, 128), kRed);
    fill(_scene, Rect(100, 0, 20, 20), kBlue); // after the layouts: not clipped

    // A state of the caller's own (set through the engine's GL state) that the pass must hand back.
    GL::stencilFunc(GL_LEQUAL, 3, 0xF0);
    GL::stencilOp(GL_KEEP, GL_INCR, GL_DECR);
    GL::stencilMask(0x0F);
    const StencilState before = stencilState();
    _driver.step();
    EXPECT_EQ(stencilState(), before);
    EXPECT_EQ(stencilDepth(), 0);

    EXPECT_PRED2(nearPixel, at(20, 20), kGreen);
    EXPECT_PRED2(nearPixel, at(40, 40), kRed);
    EXPECT_PRED2(nearPixel, at(69, 69), kRed);
    EXPECT_PRED2(nearPixel, at(70, 50), kBlack);
    EXPECT_PRED2(nearPixel, at(85, 85), kBlack) << "inside the inner shape only";
    EXPECT_PRED2(nearPixel, at(5, 5), kBlack);
    EXPECT_PRED2(nearPixel, at(110, 10), kBlue);

    GL::stencilFunc(GL_ALWAYS, 0, 0xFF); // a stencil test left on is restored as on
    GL::stencilMask(0xFF);
    GL::setStencilTest(true);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    const StencilState enabled = stencilState();
    _driver.step();
    EXPECT_EQ(stencilState(), enabled);
    EXPECT_PRED2(nearPixel, at(50, 50), kRed);
    GL::setStencilTest(false);
}

TEST_F(LayoutTest, StencilLayoutsNestedDeeperThanTheStencilBitsDrawUnclippedByTheirOwnShape) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(bits, 8) << "the fixture's frame buffer has an 8-bit stencil";
    // Seven layouts over 0..100, the eighth (the last bit) over 0..60, then 25 more of 20 x 20 with
    // a red layer in the deepest: more than a 32-bit mask could hold.
    Node* parent = _scene;
    for (int depth = 0; depth < 33; ++depth) {
        const float side = depth < 7 ? 100 : depth == 7 ? 60 : 20;
        parent = clipping(parent, Rect(0, 0, side, side), Layout::ClippingType::STENCIL);
    }
    fill(parent, Rect(0, 0, 128, 128), kRed);

    int logged = 0;
    detail::setLogObserver(
        [&logged](std::string_view line) { logged += line.find("stencil") != std::string_view::npos ? 1 : 0; });
    _driver.step(2);
    detail::setLogObserver({});
    EXPECT_LE(logged, 1) << "said once, not every frame";
    EXPECT_EQ(stencilDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);

    EXPECT_PRED2(nearPixel, at(10, 10), kRed);
    EXPECT_PRED2(nearPixel, at(50, 50), kRed) << "outside the deep 20 x 20 shapes, inside the eighth";
    EXPECT_PRED2(nearPixel, at(80, 80), kBlack) << "outside the eighth layout";
    EXPECT_PRED2(nearPixel, at(110, 110), kBlack);
}

/// Stencil over 10..110, a scissor layout inside it over 30..130 x 30..70 (cut to 110 by the stencil
/// parent), a stencil layout inside that over 80..120 x 10..110: each fills its whole area, so each
/// colour shows exactly where the clips around it leave room.
void threeNestedClips(Node* scene) {
    ProbeLayout* outer = clipping(scene, Rect(10, 10, 100, 100), Layout::ClippingType::STENCIL);
    fill(outer, Rect(-10, -10, 128, 128), kBlue, -1);
    ProbeLayout* middle = clipping(outer, Rect(20, 20, 100, 40), Layout::ClippingType::SCISSOR);
    fill(middle, Rect(-30, -30, 128, 128), kGreen, -1);
    ProbeLayout* inner = clipping(middle, Rect(50, -20, 40, 100), Layout::ClippingType::STENCIL);
    fill(inner, Rect(-80, -10, 128, 128), kRed);
}

TEST_F(LayoutTest, ThreeNestedClippingLayoutsShowEachColourInsideEveryClipAroundIt) {
    threeNestedClips(_scene);
    _driver.step();
    struct Case {
        const char* name;
        int x, y;
        test::Rgba colour;
    };
    const Case cases[] = {
        {"outer only", 20, 20, kBlue},
        {"outer, above the scissor box", 90, 80, kBlue},
        {"outer, below the scissor box", 90, 20, kBlue},
        {"scissor, left of the inner shape", 50, 50, kGreen},
        {"all three", 90, 50, kRed},
        {"all three, last column inside the outer", 109, 69, kRed},
        {"inner and scissor, outside the outer", 112, 50, kBlack},
        {"outside everything", 5, 5, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PRED2(nearPixel, at(c.x, c.y), c.colour);
    }
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(stencilDepth(), 0);
}

TEST_F(LayoutTest, ClippingCallsGLThroughTheTableAndReadsNoStateBackInASteadyFrame) {
    threeNestedClips(_scene);
    _driver.step(); // the first frame may read what nothing recorded yet
    test::GLRecorder gl(true);
    _driver.step(2);
    EXPECT_EQ(gl.count("isEnabled") + gl.count("getBooleanv") + gl.count("getIntegerv") + gl.count("getFloatv"), 0);
    // Two stencil layouts in each of two frames: each sets its function four times through the table.
    EXPECT_EQ(gl.count("stencilFunc"), 2 * 2 * 4);
    EXPECT_EQ(gl.count("scissor "), 2) << "the scissor layout sets its box once a frame";
    EXPECT_PRED2(nearPixel, at(90, 50), kRed);
}

TEST_F(LayoutTest, AScissorLayoutIsCutToItsClippingParent) {
    // Outer over 20..80; inner sticks out 10 on every side; a strip of green after the inner runs
    // from the window's left edge to 50.
    ProbeLayout* outer = clipping(_scene, Rect(20, 20, 60, 60), Layout::ClippingType::SCISSOR);
    ProbeLayout* inner = clipping(outer, Rect(-10, -10, 80, 80), Layout::ClippingType::SCISSOR);
    fill(inner, Rect(-20, -20, 128, 128), kRed);
    fill(outer, Rect(-20, 0, 50, 60), kGreen, 1);
    // Below a plain node the search for a clipping parent stops.
    Node* plain = test::GroupNode::create();
    outer->addChild(plain);
    ProbeLayout* apart = clipping(plain, Rect(-10, -10, 80, 80), Layout::ClippingType::SCISSOR);

    _driver.step();
    EXPECT_EQ(inner->getClippingRect(), Rect(20, 20, 60, 60));
    EXPECT_EQ(inner->clippingParent(), outer);
    EXPECT_EQ(apart->getClippingRect(), Rect(10, 10, 80, 80));
    EXPECT_EQ(apart->clippingParent(), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    EXPECT_PRED2(nearPixel, at(60, 60), kRed);
    EXPECT_PRED2(nearPixel, at(51, 79), kRed);
    EXPECT_PRED2(nearPixel, at(79, 21), kRed);
    EXPECT_PRED2(nearPixel, at(15, 50), kBlack) << "the inner is cut at the outer's left edge";
    EXPECT_PRED2(nearPixel, at(50, 15), kBlack) << "and at its bottom";
    EXPECT_PRED2(nearPixel, at(50, 85), kBlack);
    EXPECT_PRED2(nearPixel, at(85, 50), kBlack);
    EXPECT_PRED2(nearPixel, at(25, 50), kGreen) << "drawn after the inner, still clipped by the outer";
    EXPECT_PRED2(nearPixel, at(10, 50), kBlack);
}

TEST_F(LayoutTest, ASmallerScissorLayoutKeepsItsOwnBoxInsideTheParent) {
    struct Case {
        const char* name;
        Rect innerBox; // in the outer's space; the outer covers 20..80
        Rect expected;
    };
    const Case cases[] = {
        {"inside", {10, 10, 20, 20}, {30, 30, 20, 20}},
        {"sticking out below", {10, -15, 20, 30}, {30, 20, 20, 15}},
        {"sticking out to the right", {50, 10, 30, 20}, {70, 30, 10, 20}},
        {"entirely outside", {70, 70, 10, 10}, {90, 90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeLayout* outer = clipping(_scene, Rect(20, 20, 60, 60), Layout::ClippingType::SCISSOR);
        ProbeLayout* inner = clipping(outer, c.innerBox, Layout::ClippingType::SCISSOR);
        EXPECT_EQ(inner->getClippingRect(), c.expected);
        _scene->removeChild(outer);
    }
}

TEST_F(LayoutTest, SwitchingTheClippingTypeMakesOrDropsTheStencil) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(30, 20));
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(true);
    DrawNode* first = layout->getClippingStencil();
    ASSERT_NE(first, nullptr);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
}

TEST_F(LayoutTest, ColourBackgroundsSwapLayersKeepingTheStoredValues) {
    ProbeLayout* layout = ProbeLayout::create(Rect(10, 10, 40, 30));
    _scene->addChild(layout);
    layout->setBackGroundColor(Color3B(0, 0, 255));
    layout->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 255, 0));
    layout->setBackGroundColorOpacity(200);
    layout->setBackGroundColorVector(Vec2(1, 0));

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    LayerColor* solid = layout->getBackGroundColorLayer();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->getLocalZOrder(), -2);
    EXPECT_EQ(solid->getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(solid->getOpacity(), 200);
    EXPECT_EQ(solid->getContentSize(), Size(40, 30));
    layout->setContentSize(Size(50, 30)); // the layer follows the size
    EXPECT_EQ(solid->getContentSize(), Size(50, 30));

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColorLayer(), nullptr);
    EXPECT_EQ(layout->getProtectedChildren().size(), 1);
    LayerGradient* gradient = layout->getBackGroundGradientLayer();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 255, 0));
    EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
    EXPECT_EQ(gradient->getOpacity(), 200);

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_TRUE(layout->getProtectedChildren().empty());

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(0, 255, 0));
    layout->setBackGroundColorOpacity(255);
    _driver.step();
    EXPECT_PRED2(nearPixel, at(11, 11), kGreen);
    EXPECT_PRED2(nearPixel, at(59, 39), kGreen);
    EXPECT_PRED2(nearPixel, at(61, 20), kBlack);
}

TEST_F(LayoutTest, ANineSliceBackgroundImageFillsTheLayout) {
    test::TempDir folder;
    const std::string file = folder.file("panel.png");
    {
        std::vector<std::uint8_t> rgba(12 * 12 * 4, 255);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<std::int64_t>(rgba.size()), 12, 12, 8));
        ASSERT_TRUE(image->saveToFile(file, false));
        image->release();
    }
    ProbeLayout* layout = ProbeLayout::create(Rect(10, 10, 80, 40));
    _scene->addChild(layout);
    layout->setBackGroundImage(""); // nothing
    EXPECT_EQ(layout->getBackGroundImage(), nullptr);

    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImageCapInsets(Rect(4, 4, 4, 4));
    layout->setBackGroundImage(file);
    ui::Scale9Sprite* image = layout->getBackGroundImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getLocalZOrder(), -1);
    EXPECT_TRUE(image->isScale9Enabled());
    EXPECT_EQ(image->getContentSize(), Size(80, 40));
    EXPECT_EQ(image->getPosition(), Vec2(40, 20));
    layout->setContentSize(Size(100, 60));
    EXPECT_EQ(image->getContentSize(), Size(100, 60));
    EXPECT_EQ(image->getPosition(), Vec2(50, 30));

    _driver.step();
    EXPECT_PRED2(nearPixel, at(11, 11), test::kWhite);
    EXPECT_PRED2(nearPixel, at(108, 68), test::kWhite);
    EXPECT_PRED2(nearPixel, at(112, 40), kBlack);
}

TEST_F(LayoutTest, WidgetChildrenGetTheParameterKindTheLayoutTypeNeeds) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::Type::VERTICAL);
    test::ProbeWidget* bare = test::ProbeWidget::create();
    test::ProbeWidget* relative = test::ProbeWidget::create();
    ui::RelativeLayoutParameter* own = ui::RelativeLayoutParameter::create();
    relative->setLayoutParameter(own);
    layout->addChild(bare);
    layout->addChild(relative);
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(bare->getLayoutParameter()), nullptr);
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(relative->getLayoutParameter()), nullptr);
    EXPECT_EQ(relative->getLayoutParameter(ui::LayoutParameter::Type::RELATIVE), own);

    // Changing the type gives each child whose current parameter is of the wrong kind a new one.
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(bare->getLayoutParameter()), nullptr);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(relative->getLayoutParameter()), nullptr);
}

TEST_F(LayoutTest, LayoutResolvesThroughTheObjectFactory) {
    ui::registerWidgets();
    ui::registerWidgets(); // again: nothing changes
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
}

} // namespace
} // namespace gale
