// The widget base away from touches: sizes and positions in percent of the parent, flips, layout
// parameters, focus changes and cloning.
#include "ui/Widget.h"

#include "support/PrintTo.h"
#include "ui/LayoutComponent.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::ProbeWidget;
using ui::Widget;

// Each test runs on a live scene in the headless GL context, so widgets added to `_scene` enter it
// and compute their percent sizes and positions, and scripted down and up touches reach them
// through the GL view.
class WidgetTest : public test::UISceneTest {};

TEST_F(WidgetTest, PercentSizesAndPositionsFollowTheParent) {
    struct Case {
        const char* name;
        Size parentSize;
        bool percentSize;
        bool percentPosition;
        // One vector serves both modes: it feeds setSizePercent when percentSize is set and
        // setPositionPercent when percentPosition is set, and no case sets both.
        Vec2 percent; // size percent, or position percent
        Size expectedSize;
        Vec2 expectedPosition;
        Vec2 expectedPositionPercent;
    };
    // The child starts as 50 x 20 at (10, 10).
    const Case cases[] = {
        {"percent size", {200, 100}, true, false, {0.5f, 0.5f}, {100, 50}, {10, 10}, {0.05f, 0.1f}},
        {"percent position", {200, 100}, false, true, {0.25f, 0.5f}, {50, 20}, {50, 50}, {0.25f, 0.5f}},
        {"absolute in a zero-sized parent", {0, 0}, false, false, {}, {50, 20}, {10, 10}, {0, 0}},
        {"percent size in a zero-sized parent", {0, 0}, true, false, {0.5f, 0.5f}, {0, 0}, {10, 10}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWidget* parent = ProbeWidget::create(c.parentSize.width, c.parentSize.height);
        ProbeWidget* child = ProbeWidget::create(50, 20);
        child->setPosition(10, 10);
        // Worked case: in a 200 x 100 parent a 0.5 x 0.5 size percent gives 100 x 50, while the
        // absolute position (10, 10) reads back as the percent 10 / 200 = 0.05 and 10 / 100 = 0.1.
        if (c.percentSize) {
            child->setSizeType(Widget::SizeType::PERCENT);
            child->setSizePercent(c.percent);
        }
        // Worked case: a position percent of 0.25 x 0.5 in 200 x 100 places the child at (50, 50),
        // and the absolute size 50 x 20 stays as set.
        if (c.percentPosition) {
            child->setPositionType(Widget::PositionType::PERCENT);
            child->setPositionPercent(c.percent);
        }
        parent->addChild(child);
        // In a zero-sized parent the expected position percent is (0, 0), and a percent size
        // yields 0 x 0, while the absolute position (10, 10) is kept.
        _scene->addChild(parent); // entering the scene computes both
        EXPECT_EQ(child->getContentSize(), c.expectedSize);
        EXPECT_EQ(child->getPosition(), c.expectedPosition);
        // The streamed x shows the actual percent when the comparison fails.
        EXPECT_TRUE(child->getPositionPercent().equals(c.expectedPositionPercent)) << child->getPositionPercent().x;
        // Removing the parent ends the case, so the next case's parent enters a scene without this
        // case's widgets.
        _scene->removeChild(parent);
    }
}

TEST_F(WidgetTest, APercentChildFollowsItsParentsNewSizeAndReportsItsOwnPercent) {
    ProbeWidget* parent = ProbeWidget::create(200, 100);
    ProbeWidget* child = ProbeWidget::create(0, 0);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    parent->addChild(child);
    _scene->addChild(parent);
    // Resizing the running parent to 400 x 200 recomputes the percent child: 0.5 x 400 = 200 and
    // 0.25 x 200 = 50.
    parent->setContentSize(Size(400, 200));
    EXPECT_EQ(child->getContentSize(), Size(200, 50));

    ProbeWidget* sized = ProbeWidget::create(0, 0);
    parent->addChild(sized);
    sized->setContentSize(Size(100, 50)); // running: the percent is derived from the parent
    // Worked case: 100 / 400 = 0.25 and 50 / 200 = 0.25.
    EXPECT_EQ(sized->getSizePercent(), Vec2(0.25f, 0.25f));
    // The reverse path: 0.5 x 400 = 200 and 1.0 x 200 = 200.
    sized->setSizePercent(Vec2(0.5f, 1.0f));
    EXPECT_EQ(sized->getContentSize(), Size(200, 200));
}

TEST_F(WidgetTest, WithTheLayoutComponentAPercentSizeGoesThroughIt) {
    ProbeWidget* parent = ProbeWidget::create(200, 100);
    ProbeWidget* child = ProbeWidget::create(10, 10);
    // The flag is set through ProbeWidget because no public setter reaches it; with it on, the
    // percent is expected to land in the component and still give 0.5 x 200 by 0.5 x 100.
    child->setUsingLayoutComponent(true);
    parent->addChild(child);
    _scene->addChild(parent);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    // dynamic_cast gives null for a missing component or one of another type, and the ASSERT stops
    // the test before the dereference.
    auto* component = dynamic_cast<ui::LayoutComponent*>(child->getComponent(Widget::kLayoutComponentName));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isUsingPercentWidth());
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
}

TEST_F(WidgetTest, AFlipIsTheSignOfTheScaleAndTheGettersHideIt) {
    ProbeWidget* widget = ProbeWidget::create(10, 10);
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(widget->getScale(), 2.0f);
    // m[0] and m[5] are the x and y scales in the node-to-parent matrix, so the flip shows there
    // as -2 while the getters report 2.
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], -2.0f); // drawn mirrored
    widget->setScaleX(3.0f);
    // The flip outlives a new x scale: 3 becomes -3 in the matrix.
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], -3.0f);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], 3.0f);
    widget->setFlippedY(true);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[5], -2.0f);
}

TEST_F(WidgetTest, OneLayoutParameterPerKindTheLastSetIsCurrent) {
    ProbeWidget* widget = ProbeWidget::create();
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    auto* linear = ui::LinearLayoutParameter::create();
    auto* relative = ui::RelativeLayoutParameter::create();
    // The widget keeps one parameter per kind, so adding the relative one makes it current without
    // dropping the linear one, which the typed getter still returns.
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    EXPECT_EQ(widget->getLayoutParameter(ui::LayoutParameter::Type::LINEAR), linear);
    // Passing null leaves the current parameter as it was.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    widget->setLayoutParameter(linear); // the one already stored stays alive
    EXPECT_EQ(widget->getLayoutParameter(), linear);
    EXPECT_EQ(linear->getReferenceCount(), 2u); // the pool's and the widget's
}

TEST_F(WidgetTest, FocusMovesBetweenTwoWidgetsAndNotToItself) {
    ProbeWidget* a = ProbeWidget::create();
    ProbeWidget* b = ProbeWidget::create();
    _scene->addChild(a);
    _scene->addChild(b);
    int calls = 0;
    // Each widget's callback is wrapped so that every focus change is counted while the widget's
    // own onFocusChange still runs.
    auto counting = [&calls](Widget* widget) {
        widget->focusChangedCallback = [&calls, widget](Widget* losing, Widget* gaining) {
            ++calls;
            widget->onFocusChange(losing, gaining);
        };
    };
    counting(a);
    counting(b);

    a->dispatchFocusEvent(nullptr, a);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(a->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);

    a->dispatchFocusEvent(a, a);
    EXPECT_EQ(calls, 1) << "the same widget on both sides sends nothing";

    // The count rises from 1 to 3: both the losing widget and the gaining widget run their
    // callbacks.
    b->dispatchFocusEvent(b, b); // b is not focused: the focused widget (a) is the one losing
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    // The navigator is installed just before b dies, so the test can see b's death take it away.
    Widget::setFocusNavigator(new ui::WidgetFocusNavigator());
    _scene->removeChild(b); // the focused widget dies: the record and the navigator go with it
    // Clearing the pool frees b now that the scene has dropped it; only then are the focus record
    // and the navigator expected to be null.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(Widget::getFocusNavigator(), nullptr);
}

TEST_F(WidgetTest, AClonedTreeAnswersTouchesWithItsOwnListener) {
    ProbeWidget* model = ProbeWidget::create(20, 20);
    model->setPosition(30, 30);
    model->setTouchEnabled(true);
    model->setFlippedX(true);
    model->setTag(7);
    // Every touch event from either widget counts, so each down and up pair adds 2.
    int touched = 0;
    Ref* lastSender = nullptr;
    model->addTouchEventListener([&](Ref* sender, Widget::TouchEventType) {
        ++touched;
        lastSender = sender;
    });
    auto* parameter = ui::LinearLayoutParameter::create();
    parameter->setMargin(ui::Margin(1, 2, 3, 4));
    // The relative parameter is set first and the linear one last, so the linear one is current,
    // and the copy must keep it current while still carrying a relative one.
    model->setLayoutParameter(ui::RelativeLayoutParameter::create());
    model->setLayoutParameter(parameter);
    model->addChild(ProbeWidget::create(5, 5));
    _scene->addChild(model);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    // The copy sits at (90, 90), away from the model at (30, 30), so a touch at either place
    // reaches only one of them.
    copy->setPosition(90, 90);
    _scene->addChild(copy);

    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_TRUE(copy->isFlippedX());
    // A flip lives in the sign of the scale, so the copy reports 1 even though it is flipped.
    EXPECT_FLOAT_EQ(copy->getScaleX(), 1.0f);
    EXPECT_EQ(copy->getContentSize(), Size(20, 20));
    EXPECT_EQ(copy->getChildrenCount(), 1);
    auto* copiedParameter = dynamic_cast<ui::LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedParameter, nullptr) << "the model's current kind stays current";
    EXPECT_NE(copiedParameter, parameter);
    EXPECT_EQ(copiedParameter->getMargin(), ui::Margin(1, 2, 3, 4));
    EXPECT_NE(copy->getLayoutParameter(ui::LayoutParameter::Type::RELATIVE), nullptr);

    down(90, 90);
    up(90, 90);
    EXPECT_EQ(touched, 2);
    // The sender is the copy: the clone carries the model's callback but reports itself as the
    // source.
    EXPECT_EQ(lastSender, copy);
    down(30, 30);
    up(30, 30);
    EXPECT_EQ(touched, 4);
    EXPECT_EQ(lastSender, model);
}

} // namespace
} // namespace gale
