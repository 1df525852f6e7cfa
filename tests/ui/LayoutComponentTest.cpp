// The layout component: percent sizes with the margins they leave, the edge rules with and without
// stretching, the percent-only mode, and refreshes running down the tree unless switched off.
#include "ui/LayoutComponent.h"

#include "support/PrintTo.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using ui::LayoutComponent;

/// A component whose rules the test sets; the widget set itself has no setters for them.
class RuleComponent : public LayoutComponent {
public:
    // The component is autoreleased and then handed to the owner, so the test never releases it
    // itself.
    static RuleComponent* attach(Node* owner) {
        auto* component = new RuleComponent();
        component->init();
        component->autorelease();
        owner->addComponent(component);
        return component;
    }
    // These setters write the component's fields directly and trigger no layout; a test calls
    // refreshLayout to apply them.
    void edges(HorizontalEdge h, VerticalEdge v) {
        _horizontalEdge = h;
        _verticalEdge = v;
    }
    void margins(float left, float right, float bottom, float top) {
        _leftMargin = left;
        _rightMargin = right;
        _bottomMargin = bottom;
        _topMargin = top;
    }
    void stretch(bool on) { _usingStretchWidth = _usingStretchHeight = on; }
    /// The percent sizes without resizing the owner now (as setPercentWidth would).
    void percentSize(float width, float height) {
        _usingPercentWidth = _usingPercentHeight = true;
        _percentWidth = width;
        _percentHeight = height;
    }
    void percentOnly(bool on) { _percentOnly = on; }
    void positionPercent(float x, float y) {
        _usingPositionPercentX = _usingPositionPercentY = true;
        _positionPercentX = x;
        _positionPercentY = y;
    }
};

/// A `size` node anchored at (0.5, 0.5) at `position` inside a fresh 400 x 300 parent.
Node* ownerIn(Node*& parent, Size size, Vec2 position) {
    // The parent comes back through the reference so the test can resize it or lay it out; it sits
    // in no scene, so only the test refreshes it.
    parent = test::GroupNode::create();
    parent->setContentSize(Size(400, 300));
    Node* owner = test::GroupNode::create();
    owner->setAnchorPoint(Vec2(0.5f, 0.5f));
    owner->setContentSize(size);
    owner->setPosition(position);
    parent->addChild(owner);
    return owner;
}

using LayoutComponentTest = test::UINodeTest;

TEST_F(LayoutComponentTest, APercentWidthResizesTheOwnerAndKeepsItWhereItIs) {
    Node* parent = nullptr;
    Node* owner = ownerIn(parent, Size(50, 40), Vec2(100, 150));
    RuleComponent* component = RuleComponent::attach(owner);
    component->setPercentWidth(0.25f);
    // 0.25 of the 400-wide parent gives 100; centred at x 100 with anchor 0.5, the owner spans 50
    // to 150, leaving 50 on the left and 400 - 150 = 250 on the right.
    EXPECT_EQ(owner->getContentSize(), Size(100, 40));
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 50);
    EXPECT_FLOAT_EQ(component->getRightMargin(), 250);

    component->setPercentHeight(0.5f);
    // Half of 300 is 150; centred at y 150, the owner spans 75 to 225, so both vertical margins
    // are 75.
    EXPECT_EQ(owner->getContentSize(), Size(100, 150));
    EXPECT_FLOAT_EQ(component->getBottomMargin(), 75);
    EXPECT_FLOAT_EQ(component->getTopMargin(), 75);

    // Pinned left and bottom with those margins, a refresh leaves the owner in place.
    component->edges(LayoutComponent::HorizontalEdge::Left, LayoutComponent::VerticalEdge::Bottom);
    // The left margin 50 plus half the width 50 gives x 100, and the bottom margin 75 plus half
    // the height 75 gives y 150.
    component->refreshLayout();
    EXPECT_EQ(owner->getPosition(), Vec2(100, 150));

    Node* orphan = test::GroupNode::create();
    RuleComponent* alone = RuleComponent::attach(orphan);
    alone->setPercentWidth(0.5f); // no parent: stored, nothing computed
    EXPECT_FLOAT_EQ(alone->getPercentWidth(), 0.5f);
    EXPECT_EQ(orphan->getContentSize(), Size::ZERO);
}

TEST_F(LayoutComponentTest, EdgeRulesPinCentreAndStretchWithinTheParent) {
    using H = LayoutComponent::HorizontalEdge;
    using V = LayoutComponent::VerticalEdge;
    // Each case starts from the same owner and margins and changes only the rules; the expected
    // position is the owner's centre, since its anchor is 0.5.
    struct Case {
        const char* name;
        H h;
        V v;
        bool stretch;
        bool percentOnly;
        bool percentSize; // 50 % of the parent's width and 20 % of its height: 200 x 60
        Vec2 expectedPosition;
        Size expectedSize;
    };
    // Owner 40 x 20 at (100, 100); margins left 10, right 30, bottom 5, top 15; parent 400 x 300.
    const Case cases[] = {
        {"left and bottom", H::Left, V::Bottom, false, false, false, {30, 15}, {40, 20}},
        {"right and top", H::Right, V::Top, false, false, false, {350, 275}, {40, 20}},
        {"centred by position percent", H::Center, V::Center, false, false, false, {100, 150}, {40, 20}},
        {"stretched between the margins", H::Center, V::Center, true, false, false, {190, 145}, {360, 280}},
        {"percent only keeps the edge rules off", H::Left, V::Top, false, true, false, {100, 100}, {40, 20}},
        {"percent only, centred", H::Center, V::Center, true, true, false, {100, 100}, {40, 20}},
        {"no edge, stretched from the near margins", H::None, V::None, true, false, true, {110, 35}, {200, 60}},
        {"no edge, at the position percent", H::None, V::None, false, false, true, {100, 150}, {200, 60}},
        {"no edge, percent only", H::None, V::None, true, true, true, {100, 150}, {200, 60}},
        {"right and top, percent sized", H::Right, V::Top, false, false, true, {270, 255}, {200, 60}},
        {"centred, percent sized", H::Center, V::Center, false, false, true, {100, 150}, {200, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = nullptr;
        Node* owner = ownerIn(parent, Size(40, 20), Vec2(100, 100));
        RuleComponent* component = RuleComponent::attach(owner);
        component->edges(c.h, c.v);
        component->margins(10, 30, 5, 15);
        component->positionPercent(0.25f, 0.5f);
        component->stretch(c.stretch);
        component->percentOnly(c.percentOnly);
        if (c.percentSize) {
            component->percentSize(0.5f, 0.2f);
        }
        // Tracing three cases: left and bottom give 10 + 40 / 2 = 30 and 5 + 20 / 2 = 15.
        // Stretched, the width is 400 - 10 - 30 = 360 with centre 10 + 180 = 190, and the height
        // is 300 - 5 - 15 = 280 with centre 5 + 140 = 145. Right and top, percent sized, give 400
        // - 30 - 100 = 270 and 300 - 15 - 30 = 255.
        component->refreshLayout();
        EXPECT_EQ(owner->getPosition(), c.expectedPosition);
        EXPECT_EQ(owner->getContentSize(), c.expectedSize);
    }
}

TEST_F(LayoutComponentTest, AStretchNeverGoesBelowZero) {
    Node* parent = nullptr;
    Node* owner = ownerIn(parent, Size(40, 20), Vec2(0, 0));
    parent->setContentSize(Size(50, 50));
    RuleComponent* component = RuleComponent::attach(owner);
    component->edges(LayoutComponent::HorizontalEdge::Center, LayoutComponent::VerticalEdge::Center);
    component->margins(30, 30, 30, 30);
    component->stretch(true);
    component->refreshLayout();
    // The margins take 30 + 30 = 60 of the 50-point parent, so the stretched size of 50 - 60 = -10
    // each way is expected to come out as 0.
    EXPECT_EQ(owner->getContentSize(), Size(0, 0));
}

TEST_F(LayoutComponentTest, ARefreshRunsDownTheTreeUnlessRefreshesAreOff) {
    Node* parent = nullptr;
    Node* owner = ownerIn(parent, Size(40, 20), Vec2(100, 100));
    RuleComponent::attach(owner)->edges(LayoutComponent::HorizontalEdge::Left, LayoutComponent::VerticalEdge::None);
    Node* grandchild = test::GroupNode::create();
    grandchild->setPosition(7, 7);
    owner->addChild(grandchild);
    RuleComponent* inner = RuleComponent::attach(grandchild);
    inner->edges(LayoutComponent::HorizontalEdge::Right, LayoutComponent::VerticalEdge::Top);
    inner->margins(0, 4, 0, 3); // the owner is 40 x 20: the grandchild's corner goes to (36, 17)

    // layoutActive is a static flag shared by every test, so it is set back to true right after;
    // if it were left false, later doLayout calls would do nothing.
    ui::LayoutRefresher::layoutActive = false;
    ui::LayoutRefresher::doLayout(parent);
    EXPECT_EQ(grandchild->getPosition(), Vec2(7, 7));
    ui::LayoutRefresher::layoutActive = true;

    // doLayout from the parent reaches the grandchild two levels down and applies its Right and
    // Top rules against the 40 x 20 owner.
    ui::LayoutRefresher::doLayout(parent);
    EXPECT_EQ(grandchild->getPosition(), Vec2(36, 17));
}

} // namespace
} // namespace gale
