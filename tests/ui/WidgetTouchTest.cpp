// Touches reach widgets through the GL view and the director's dispatcher: hit and clipping checks,
// enabled and visible ancestors, press states over a move, interception by the widget parents.
#include "ui/Widget.h"

#include "scene/Touch.h"
#include "ui/Layout.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace gale {
namespace {

using test::ProbeLayout;
using test::ProbeWidget;
using Type = ui::Widget::TouchEventType;

// The event types as ints, so each case's expected sequence compares directly with the ints the
// probe widget and InterceptingLayout record, and each table row fits on one line.
constexpr int B = static_cast<int>(Type::BEGAN);
constexpr int M = static_cast<int>(Type::MOVED);
constexpr int E = static_cast<int>(Type::ENDED);
constexpr int C = static_cast<int>(Type::CANCELED);

/// A 20 x 20 touchable widget centred on (50, 50): it covers 40 to 60 on both axes.
ProbeWidget* target(Node* parent, Vec2 position = {50, 50}) {
    ProbeWidget* widget = ProbeWidget::create(20, 20);
    // The position is in the parent's coordinates, so a parent set off from the origin moves the
    // widget's window square with it, as the nested-clips case uses.
    widget->setPosition(position);
    widget->setTouchEnabled(true);
    parent->addChild(widget);
    return widget;
}

/// A layout that records what its descendants' touches tell it.
class InterceptingLayout : public ui::Layout {
public:
    static InterceptingLayout* create() {
        // Built like the other test nodes: initialised first, then autoreleased before any parent
        // adds it.
        auto* layout = new InterceptingLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    // Records the phase and sender first, then hands the call to Layout::interceptTouchEvent. The
    // parent-chain test expects the outer layout, two levels above the widget, to see every phase
    // as well, which depends on that base call.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override {
        seen.push_back(static_cast<int>(type));
        senders.push_back(sender);
        Layout::interceptTouchEvent(type, sender, touch);
    }
    // Phases in arrival order; senders holds the touched widget for each phase, which for a
    // grandparent is still the widget and not the layout in between.
    std::vector<int> seen;
    std::vector<Widget*> senders;
};

// Gives each test _scene and the down, move, up and cancel helpers used below.
class WidgetTouchTest : public test::UISceneTest {};

// Each case builds a fresh tree under the scene, plays its steps, then checks the widget's
// recorded events, its click count and its press look.
TEST_F(WidgetTouchTest, TouchesFollowTheChecksAndThePressState) {
    enum Kind { Down, Move, Up, Cancel };
    struct Step {
        Kind kind;
        float x, y;
    };
    struct Case {
        const char* name;
        // Returns the widget whose record is checked, which may sit several levels deep in the
        // tree it built.
        ProbeWidget* (*build)(Scene*);
        std::vector<Step> steps;
        // The expected types in order; clicks is 1 only where the touch ends on the widget.
        std::vector<int> events;
        int clicks;
    };
    const Case cases[] = {
        {"tap inside", [](Scene* s) { return target(s); }, {{Down, 50, 50}, {Up, 50, 50}}, {B, E}, 1},
        {"lower-left edge", [](Scene* s) { return target(s); }, {{Down, 40, 40}, {Up, 40, 40}}, {B, E}, 1},
        {"upper-right edge", [](Scene* s) { return target(s); }, {{Down, 60, 60}, {Up, 60, 60}}, {B, E}, 1},
        {"just outside", [](Scene* s) { return target(s); }, {{Down, 39.5f, 50}, {Up, 39.5f, 50}}, {}, 0},
        {"disabled",
         [](Scene* s) {
             ProbeWidget* w = target(s);
             w->setEnabled(false);
             return w;
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {},
         0},
        {"disabled widget ancestor through plain nodes",
         [](Scene* s) {
             // A disabled outer widget with two plain group nodes between it and the target: the
             // case expects no events, so the disabled state has to be found through ancestors
             // that are not widgets.
             ProbeWidget* outer = ProbeWidget::create(128, 128);
             outer->setPosition(64, 64);
             outer->setEnabled(false);
             s->addChild(outer);
             Node* plain = test::GroupNode::create();
             Node* plainer = test::GroupNode::create();
             outer->addChild(plain);
             plain->addChild(plainer);
             return target(plainer);
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {},
         0},
        {"inside an invisible plain node",
         [](Scene* s) {
             // Only the plain parent is hidden; the target itself stays visible, yet no events are
             // expected.
             Node* hidden = test::GroupNode::create();
             hidden->setVisible(false);
             s->addChild(hidden);
             return target(hidden);
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {},
         0},
        {"outside a clipping layout",
         [](Scene* s) {
             // The clip is 45 wide from x 0, so the touch at x 50 is inside the widget (40 to 60)
             // but past the clip's right edge.
             ProbeLayout* clip = ProbeLayout::create(Rect(0, 0, 45, 128));
             clip->setClippingEnabled(true);
             s->addChild(clip);
             return target(clip);
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {},
         0},
        {"inside the outer clip but outside the inner one",
         [](Scene* s) {
             // The outer clip covers the touch but the inner scissor clip, 45 wide, does not, so
             // every clipping ancestor has to pass, not only the outermost.
             ProbeLayout* outer = ProbeLayout::create(Rect(0, 0, 128, 128));
             outer->setClippingEnabled(true);
             s->addChild(outer);
             ProbeLayout* inner = ProbeLayout::create(Rect(0, 0, 45, 128));
             inner->setClippingEnabled(true);
             inner->setClippingType(ui::Layout::ClippingType::SCISSOR);
             outer->addChild(inner);
             return target(inner);
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {},
         0},
        {"inside both nested clips",
         [](Scene* s) {
             // The outer clip spans x 0 to 55 and the inner one y 45 to 128, so the touch at (50,
             // 50) is inside both and a full tap is expected.
             ProbeLayout* outer = ProbeLayout::create(Rect(0, 0, 55, 128));
             outer->setClippingEnabled(true);
             s->addChild(outer);
             ProbeLayout* inner = ProbeLayout::create(Rect(0, 45, 128, 83));
             inner->setClippingEnabled(true);
             outer->addChild(inner);
             // Inner coordinates: the widget still covers 40 to 60 in the window.
             return target(inner, Vec2(50, 5));
         },
         {{Down, 50, 50}, {Up, 50, 50}},
         {B, E},
         1},
        {"moved off and lifted there",
         [](Scene* s) { return target(s); },
         {{Down, 50, 50}, {Move, 80, 80}, {Up, 80, 80}},
         {B, M, C},
         0},
        {"moved off and back on",
         [](Scene* s) { return target(s); },
         {{Down, 50, 50}, {Move, 80, 80}, {Move, 55, 55}, {Up, 55, 55}},
         {B, M, M, E},
         1},
        {"cancelled", [](Scene* s) { return target(s); }, {{Down, 50, 50}, {Cancel, 50, 50}}, {B, C}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWidget* widget = c.build(_scene);
        // highlighted[i] is the press look right after step i.
        std::vector<bool> highlighted;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Down:
                down(step.x, step.y);
                break;
            case Move:
                move(step.x, step.y);
                break;
            case Up:
                up(step.x, step.y);
                break;
            case Cancel:
                cancel(step.x, step.y);
                break;
            }
            highlighted.push_back(widget->isHighlighted());
        }
        EXPECT_EQ(widget->events, c.events);
        EXPECT_EQ(widget->clicks, c.clicks);
        EXPECT_FALSE(widget->isHighlighted());
        // Only the move-off cases qualify (more than two events, the second a MOVED): step 1 took
        // the touch to (80, 80), off the widget, while it was still down.
        if (c.events.size() > 2 && c.events[1] == M) {
            EXPECT_FALSE(highlighted[1]) << "off the widget the press look goes";
        }
        // Empties the scene so the next case's widget is the only node at (50, 50); a leftover
        // widget there could take the touch or add events of its own.
        _scene->removeAllChildren();
    }
}

// All three points lie inside the widget; the began and move positions are kept, but after a
// cancel the end position stays at zero.
TEST_F(WidgetTouchTest, ACancelledTouchStoresNoLocation) {
    ProbeWidget* widget = target(_scene);
    down(45, 45);
    move(50, 52);
    cancel(58, 58);
    EXPECT_EQ(widget->getTouchBeganPosition(), Vec2(45, 45));
    EXPECT_EQ(widget->getTouchMovePosition(), Vec2(50, 52));
    EXPECT_EQ(widget->getTouchEndPosition(), Vec2::ZERO);
}

// Two non-clipping layouts nest the widget. Both should see began, moved and ended, each naming
// the widget as sender, and the tap still counts as one click.
TEST_F(WidgetTouchTest, EveryWidgetParentSeesEachPhaseOfADescendantsTouch) {
    InterceptingLayout* outer = InterceptingLayout::create();
    outer->setContentSize(Size(128, 128));
    _scene->addChild(outer);
    InterceptingLayout* inner = InterceptingLayout::create();
    inner->setContentSize(Size(128, 128));
    outer->addChild(inner);
    ProbeWidget* widget = target(inner);

    down(50, 50);
    move(52, 52);
    up(52, 52);
    const std::vector<int> phases{B, M, E};
    EXPECT_EQ(inner->seen, phases);
    EXPECT_EQ(outer->seen, phases);
    EXPECT_EQ(outer->senders, std::vector<ui::Widget*>(3, widget));
    EXPECT_EQ(widget->clicks, 1);
}

TEST_F(WidgetTouchTest, AWidgetRemovedByItsOwnCallbackSurvivesTheCall) {
    ProbeWidget* widget = target(_scene);
    // The click listener takes the widget out of its parent while the widget is still handling the
    // ended touch.
    widget->addClickEventListener([](Ref* sender) { static_cast<Node*>(sender)->removeFromParent(); });
    down(50, 50);
    up(50, 50); // ASan reports a use after free if the widget is not held around its callbacks
    // The pointer is only compared here after the removal, never dereferenced.
    EXPECT_FALSE(_scene->getChildren().contains(widget));
}

} // namespace
} // namespace gale
