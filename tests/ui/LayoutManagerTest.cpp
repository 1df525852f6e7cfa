// The layout managers and parameters: linear stacking with gravity and margins, relative placement
// against the layout's edges and against siblings over several passes, and parameter cloning.
#include "ui/LayoutManager.h"

#include "support/PrintTo.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

using test::ProbeWidget;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

/// A relative parameter with the values the widget set has no setters for.
class RelativeRule : public RelativeLayoutParameter {
public:
    // Writes the align, both names and the margin straight into the fields. `name` is how other
    // rules refer to this widget, and `to` is the name of the sibling it is placed against.
    static RelativeRule* create(Align align, std::string name = {}, std::string to = {}, Margin margin = {}) {
        auto* rule = new RelativeRule();
        rule->autorelease();
        rule->_align = align;
        rule->_relativeName = std::move(name);
        rule->_relativeToWidgetName = std::move(to);
        rule->setMargin(margin);
        return rule;
    }
    // Reads the mark the relative layout manager sets once it has placed this parameter's widget.
    // The clone test checks that the mark is set after a layout and is not carried into a copy.
    bool placed() const { return _put; }
    // Returns a bare rule only to supply the type. The clone test expects clone() to fill in the
    // align, both names and the margin from the original.
    LayoutParameter* createCloneInstance() override { return create(Align::NONE); }
};

Layout* layoutOf(Layout::Type type, Size size) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    layout->setLayoutType(type);
    return layout;
}

// Adding the child gives it a layout parameter of the kind the layout's type needs, which is what
// `linear` reads on vertical and horizontal layouts.
ProbeWidget* childOf(Layout* layout, Size size, Vec2 anchor) {
    ProbeWidget* child = ProbeWidget::create(size.width, size.height);
    child->setAnchorPoint(anchor);
    layout->addChild(child);
    return child;
}

// Yields null when the widget's current parameter is not linear, so callers use it only on
// children of linear layouts.
LinearLayoutParameter* linear(ProbeWidget* widget) {
    return dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
}

using LayoutManagerTest = test::UINodeTest;

TEST_F(LayoutManagerTest, VerticalStacksFromTheTopWithHorizontalGravity) {
    struct Case {
        const char* name;
        Margin secondMargin;
        Gravity gravity;
        float firstY, secondY, secondX;
    };
    // Layout 200 x 100; children 40 x 20 anchored at their centres.
    const Case cases[] = {
        {"no margins", {}, Gravity::NONE, 90, 70, 20},
        {"second with a top margin", {0, 5, 0, 0}, Gravity::NONE, 90, 65, 20},
        {"left margin", {7, 0, 0, 0}, Gravity::LEFT, 90, 70, 27},
        {"right gravity", {}, Gravity::RIGHT, 90, 70, 180},
        {"centre horizontal", {}, Gravity::CENTER_HORIZONTAL, 90, 70, 100},
        {"vertical gravities fall back to the left", {}, Gravity::CENTER_VERTICAL, 90, 70, 20},
    };
    // The first child's top meets the layout's top at 100, so its centre is at 90. The second
    // starts at the first's bottom, 80, giving 70, or 65 with a top margin of 5. With no gravity,
    // x is the half width, 20; a left margin of 7 gives 27, right gravity 200 - 20 = 180, and
    // centring 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = layoutOf(Layout::Type::VERTICAL, Size(200, 100));
        ProbeWidget* first = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
        ProbeWidget* second = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
        // Margin takes left, top, right, bottom: {0, 5, 0, 0} is a top margin and {7, 0, 0, 0} a
        // left one.
        linear(second)->setMargin(c.secondMargin);
        linear(second)->setGravity(c.gravity);
        layout->forceDoLayout();
        EXPECT_FLOAT_EQ(first->getPosition().y, c.firstY);
        EXPECT_FLOAT_EQ(second->getPosition().y, c.secondY);
        EXPECT_FLOAT_EQ(second->getPosition().x, c.secondX);
    }
}

TEST_F(LayoutManagerTest, VerticalSkipsElementsWithoutALinearParameter) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, Size(200, 100));
    ProbeWidget* first = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
    Node* plain = test::GroupNode::create();
    plain->setPosition(3, 3);
    layout->addChild(plain);
    ProbeWidget* other = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
    // Neither the plain node nor the widget with a relative parameter is moved or takes up room,
    // so last stacks straight under first at 70.
    other->setLayoutParameter(RelativeRule::create(Align::NONE)); // current kind: relative
    other->setPosition(5, 5);
    ProbeWidget* last = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
    layout->forceDoLayout();
    EXPECT_FLOAT_EQ(first->getPosition().y, 90);
    EXPECT_EQ(plain->getPosition(), Vec2(3, 3));
    EXPECT_EQ(other->getPosition(), Vec2(5, 5));
    EXPECT_FLOAT_EQ(last->getPosition().y, 70);
}

TEST_F(LayoutManagerTest, HorizontalStacksFromTheLeftWithVerticalGravity) {
    struct Case {
        const char* name;
        Gravity gravity;
        Vec2 anchor;
        float expectedY;
    };
    // Layout 200 x 100; children 30 x 20.
    const Case cases[] = {
        {"none: top", Gravity::NONE, {0.5f, 0.5f}, 90},
        {"bottom", Gravity::BOTTOM, {0.5f, 0.5f}, 10},
        {"centre vertical", Gravity::CENTER_VERTICAL, {0, 0}, 40},
        {"horizontal gravities fall back to the top", Gravity::RIGHT, {0, 0}, 80},
    };
    // In a layout 100 high with children 20 high: a centre anchor puts the top case at 100 - 10 =
    // 90 and the bottom case at 0 + 10 = 10. An anchor at the origin puts centre vertical at (100
    // - 20) / 2 = 40 and the top fallback at 100 - 20 = 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = layoutOf(Layout::Type::HORIZONTAL, Size(200, 100));
        ProbeWidget* first = childOf(layout, Size(30, 20), c.anchor);
        ProbeWidget* second = childOf(layout, Size(30, 20), c.anchor);
        linear(first)->setMargin(Margin(2, 0, 6, 0));
        linear(second)->setMargin(Margin(3, 0, 0, 0));
        linear(second)->setGravity(c.gravity);
        layout->forceDoLayout();
        EXPECT_FLOAT_EQ(second->getPosition().y, c.expectedY);
        // The second's left edge: the first's right edge + its right margin + the second's left margin.
        EXPECT_FLOAT_EQ(first->getLeftBoundary(), 2);
        EXPECT_FLOAT_EQ(second->getLeftBoundary(), first->getRightBoundary() + 6 + 3);
    }
}

TEST_F(LayoutManagerTest, RelativePlacesAgainstTheEdgesAndTheSiblings) {
    struct Case {
        const char* name;
        Align align;
        Vec2 expected;         // anchor (0, 0)
        Vec2 expectedAnchored; // anchor (1, 0.5): each axis reads its own anchor component
    };
    // Layout 200 x 100. The sibling "s" (40 x 20, anchor (0.5, 0.5)) sits at (100, 50): its edges are
    // L 80, R 120, B 40, T 60. The widget is 20 x 10 with margins (1, 2, 3, 4).
    const Case cases[] = {
        {"none", Align::NONE, {1, 88}, {21, 93}},
        {"top left", Align::PARENT_TOP_LEFT, {1, 88}, {21, 93}},
        {"top centre", Align::PARENT_TOP_CENTER_HORIZONTAL, {90, 88}, {110, 93}},
        {"top right", Align::PARENT_TOP_RIGHT, {177, 88}, {197, 93}},
        {"left centre", Align::PARENT_LEFT_CENTER_VERTICAL, {1, 45}, {21, 50}},
        {"centre", Align::CENTER_IN_PARENT, {90, 45}, {110, 50}},
        {"right centre", Align::PARENT_RIGHT_CENTER_VERTICAL, {177, 45}, {197, 50}},
        {"bottom left", Align::PARENT_LEFT_BOTTOM, {1, 4}, {21, 9}},
        {"bottom centre", Align::PARENT_BOTTOM_CENTER_HORIZONTAL, {90, 4}, {110, 9}},
        {"bottom right", Align::PARENT_RIGHT_BOTTOM, {177, 4}, {197, 9}},
        {"above, left edges", Align::LOCATION_ABOVE_LEFTALIGN, {81, 64}, {101, 69}},
        {"above, centred", Align::LOCATION_ABOVE_CENTER, {90, 64}, {110, 69}},
        {"above, right edges", Align::LOCATION_ABOVE_RIGHTALIGN, {97, 64}, {117, 69}},
        {"left of, top edges", Align::LOCATION_LEFT_OF_TOPALIGN, {57, 48}, {77, 53}},
        {"left of, centred", Align::LOCATION_LEFT_OF_CENTER, {57, 45}, {77, 50}},
        {"left of, bottom edges", Align::LOCATION_LEFT_OF_BOTTOMALIGN, {57, 44}, {77, 49}},
        {"right of, top edges", Align::LOCATION_RIGHT_OF_TOPALIGN, {121, 48}, {141, 53}},
        {"right of, centred", Align::LOCATION_RIGHT_OF_CENTER, {121, 45}, {141, 50}},
        {"right of, bottom edges", Align::LOCATION_RIGHT_OF_BOTTOMALIGN, {121, 44}, {141, 49}},
        {"below, left edges", Align::LOCATION_BELOW_LEFTALIGN, {81, 28}, {101, 33}},
        {"below, centred", Align::LOCATION_BELOW_CENTER, {90, 28}, {110, 33}},
        {"below, right edges", Align::LOCATION_BELOW_RIGHTALIGN, {97, 28}, {117, 33}},
        {"unknown align", static_cast<Align>(22), {0, 0}, {0, 0}},
        {"negative align", static_cast<Align>(-1), {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case runs under both anchors. The anchored position is the origin-anchor one moved
        // by the anchor times the size, 20 in x and 5 in y, so top left (1, 88) becomes (21, 93).
        for (const Vec2 anchor : {Vec2(0, 0), Vec2(1, 0.5f)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", anchor " << anchor.x << "," << anchor.y);
            Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
            ProbeWidget* sibling = childOf(layout, Size(40, 20), Vec2(0.5f, 0.5f));
            // The sibling's rule centres it in the layout, so it lands at (100, 50) for the widget
            // to be placed against.
            sibling->setLayoutParameter(RelativeRule::create(Align::CENTER_IN_PARENT, "s"));
            ProbeWidget* widget = childOf(layout, Size(20, 10), anchor);
            widget->setLayoutParameter(RelativeRule::create(c.align, "w", "s", Margin(1, 2, 3, 4)));
            // With anchor (0, 0) and margins of left 1, top 2, right 3 and bottom 4, top left is x
            // 1 and y 100 - 2 - 10 = 88, top right is x 200 - 3 - 20 = 177, and the bottom cases
            // take y 4. Centred axes ignore the margin: (200 - 20) / 2 = 90. Against s, above
            // gives y 60 + 4 = 64, left of gives x 80 - 3 - 20 = 57, right edges give x 120 - 3 -
            // 20 = 97, and below gives y 40 - 2 - 10 = 28.
            layout->forceDoLayout();
            EXPECT_EQ(sibling->getPosition(), Vec2(100, 50));
            // Align values 22 and -1 name no align, and the widget is expected at (0, 0) under
            // either anchor.
            EXPECT_EQ(widget->getPosition(), anchor.x == 0 ? c.expected : c.expectedAnchored);
        }
    }
}

TEST_F(LayoutManagerTest, RelativeResolvesChainsOverPassesAndLeavesCyclesAlone) {
    // A below B, B below C, C at the top left: placed in reverse order over three passes.
    Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(200, 100));
    ProbeWidget* a = childOf(layout, Size(20, 10), Vec2(0, 0));
    ProbeWidget* b = childOf(layout, Size(20, 10), Vec2(0, 0));
    ProbeWidget* c = childOf(layout, Size(20, 10), Vec2(0, 0));
    a->setLayoutParameter(RelativeRule::create(Align::LOCATION_BELOW_LEFTALIGN, "a", "b"));
    b->setLayoutParameter(RelativeRule::create(Align::LOCATION_BELOW_LEFTALIGN, "b", "c"));
    c->setLayoutParameter(RelativeRule::create(Align::PARENT_TOP_LEFT, "c"));
    // Two widgets placed against each other, and one against a name nobody has.
    ProbeWidget* x = childOf(layout, Size(20, 10), Vec2(0, 0));
    ProbeWidget* y = childOf(layout, Size(20, 10), Vec2(0, 0));
    ProbeWidget* lost = childOf(layout, Size(20, 10), Vec2(0, 0));
    x->setLayoutParameter(RelativeRule::create(Align::LOCATION_ABOVE_CENTER, "x", "y"));
    y->setLayoutParameter(RelativeRule::create(Align::LOCATION_ABOVE_CENTER, "y", "x"));
    lost->setLayoutParameter(
        RelativeRule::create(Align::LOCATION_ABOVE_LEFTALIGN, "lost", "nobody", Margin(6, 0, 0, 8)));
    // Set beforehand, so the checks show that the two widgets placed against each other are never
    // moved.
    x->setPosition(11, 11);
    y->setPosition(22, 22);

    // c goes to y 100 - 10 = 90, b below it to 80, and a to 70. Each is placed only after the
    // widget it refers to has been placed.
    layout->forceDoLayout();
    EXPECT_EQ(c->getPosition(), Vec2(0, 90));
    EXPECT_EQ(b->getPosition(), Vec2(0, 80));
    EXPECT_EQ(a->getPosition(), Vec2(0, 70));
    EXPECT_EQ(x->getPosition(), Vec2(11, 11));
    EXPECT_EQ(y->getPosition(), Vec2(22, 22));
    EXPECT_EQ(lost->getPosition(), Vec2(6, 8)) << "from the origin, moved by its margin only";

    // The marks are reset for the next arrangement: it places the chain again.
    c->setPosition(50, 50);
    layout->forceDoLayout();
    EXPECT_EQ(c->getPosition(), Vec2(0, 90));
}

TEST_F(LayoutManagerTest, ClonedParametersCopyTheirKindsValuesButNotThePlacedMark) {
    RelativeRule* rule = RelativeRule::create(Align::LOCATION_BELOW_CENTER, "me", "you", Margin(1, 2, 3, 4));
    Layout* layout = layoutOf(Layout::Type::RELATIVE, Size(100, 100));
    ProbeWidget* widget = childOf(layout, Size(10, 10), Vec2(0, 0));
    widget->setLayoutParameter(rule);
    layout->forceDoLayout();
    // The mark is asserted as set first, so the copy's false mark shows that clone leaves it out,
    // not that layout never set it.
    ASSERT_TRUE(rule->placed());

    auto* copy = dynamic_cast<RelativeRule*>(rule->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->placed());
    EXPECT_EQ(copy->getAlign(), Align::LOCATION_BELOW_CENTER);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));

    // The linear kind is cloned too, and its copy has to keep the bottom gravity set here.
    auto* gravity = LinearLayoutParameter::create();
    gravity->setGravity(Gravity::BOTTOM);
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(gravity->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), Gravity::BOTTOM);
}

} // namespace
} // namespace gale
