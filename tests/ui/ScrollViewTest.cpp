// Scroll views driven by fixed-step drags through the GL view: clamping at the ends, the pull and the
// spring back with bouncing on, the glide after a release, a child's press taken over by a drag, the
// inner container's size, the child operations, and the names in the object factory.
#include "ui/ScrollView.h"

#include "scene/ObjectFactory.h"
#include "ui/ListView.h"
#include "ui/RegisterWidgets.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gale {
namespace {

using test::ProbeWidget;
using ui::ScrollView;
using Event = ScrollView::EventType;

class ScrollViewTest : public test::UISceneTest {
protected:
    /// A vertical view of 100 x 300 at the window's origin over content `contentHeight` high.
    ScrollView* makeView(float contentHeight, bool bounce = false) {
        ScrollView* view = ScrollView::create();
        view->setContentSize(Size(100, 300));
        view->setInnerContainerSize(Size(100, contentHeight));
        view->setBounceEnabled(bounce);
        view->addEventListener([this](Ref*, Event type) { events.push_back(type); });
        _scene->addChild(view);
        _driver.step();
        return view;
    }

    static float innerTop(ScrollView* view) { return view->getInnerContainer()->getTopBoundary(); }

    /// Presses at (50, y), then `steps` times: one frame, then a move by `dy`. Leaves the finger down.
    float drag(float y, int steps, float dy) {
        down(50, y);
        for (int i = 0; i < steps; ++i) {
            _driver.step();
            y += dy;
            move(50, y);
        }
        return y;
    }

    long count(Event type) const { return std::count(events.begin(), events.end(), type); }

    std::vector<Event> events;
};

TEST_F(ScrollViewTest, ContentStartsAtTheTopAndDragsAreClampedToTheLimitsInForce) {
    struct Case {
        const char* name;
        bool bounce;
        int steps;
        float dy;
        float topAfterDrag; // the content's top in the view; the view's top is 300
        long topEvents;
    };
    const Case cases[] = {
        {"down at the top, bouncing off: nothing moves", false, 5, -30, 300, 5},
        {"down at the top, bouncing on: a pull of at most a third", true, 5, -30, 200, 2},
        {"up into the content", false, 5, 30, 450, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* view = makeView(900, c.bounce);
        EXPECT_FLOAT_EQ(innerTop(view), 300);
        events.clear();
        const float y = drag(50, c.steps, c.dy);
        EXPECT_FLOAT_EQ(innerTop(view), c.topAfterDrag);
        EXPECT_EQ(count(Event::SCROLLING), c.steps);
        EXPECT_EQ(count(Event::SCROLL_TO_TOP), c.topEvents);
        up(50, y);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, APulledContentSpringsBackIn0_2SecondsAndReportsTheBounceAtTheEnd) {
    ScrollView* view = makeView(900, true);
    up(50, drag(50, 5, -30)); // the top 100 below the view's top
    ASSERT_TRUE(view->isBouncing());
    EXPECT_FALSE(view->isAutoScrolling());
    events.clear();

    // 100 points back at 500 points per second: 8.33 a frame, twelve frames.
    _driver.step(6);
    EXPECT_NEAR(innerTop(view), 250, 0.01);
    _driver.step(5);
    EXPECT_TRUE(view->isBouncing());
    EXPECT_EQ(count(Event::BOUNCE_TOP), 0);
    _driver.step(2);
    EXPECT_FALSE(view->isBouncing());
    EXPECT_FLOAT_EQ(innerTop(view), 300);
    EXPECT_EQ(events, std::vector<Event>{Event::BOUNCE_TOP});
}

TEST_F(ScrollViewTest, AReleaseWithSpeedGlidesAndSlowsDownAtAFixedRate) {
    // Speed = min(distance / time pressed, 1000); the glide covers speed^2 / 2000 points.
    struct Case {
        const char* name;
        int steps;
        float dy;
        bool glides;
        float speed;
        float glide;
        int frames; // speed / 1000 seconds at 60 frames per second
    };
    const Case cases[] = {
        {"0.2 s over 300 pt: capped at 1000 pt/s", 12, 25, true, 1000, 500, 60},
        {"0.5 s over 100 pt: 200 pt/s", 30, 100.0f / 30, true, 200, 20, 12},
        {"released before a frame passed", 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* view = makeView(3000);
        float y = drag(10, c.steps, c.dy);
        if (c.steps == 0) {
            y += 40; // a quick flick between two frames
            move(50, y);
        }
        const float released = innerTop(view);
        up(50, y);
        ASSERT_EQ(view->isAutoScrolling(), c.glides);
        if (c.glides) {
            EXPECT_FLOAT_EQ(view->getAutoScrollStartSpeed(), c.speed);
            EXPECT_EQ(view->getAutoScrollDirection(), ScrollView::scrollDirUp);
        }
        int frames = 0;
        while (view->isAutoScrolling() && frames < 200) {
            _driver.step();
            ++frames;
        }
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_NEAR(innerTop(view) - released, c.glide, 0.5);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AGlideStopsAtTheEndOfTheContent) {
    ScrollView* view = makeView(600);
    up(50, drag(10, 12, 25)); // 300 up: the content's bottom is at 0
    ASSERT_TRUE(view->isAutoScrolling());
    events.clear();
    _driver.step(3);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getBottomBoundary(), 0);
    EXPECT_EQ(count(Event::SCROLL_TO_BOTTOM), 1);
}

TEST_F(ScrollViewTest, MovingAPressedChildMoreThan5PointsHandsTheTouchToTheView) {
    struct Case {
        float move;
        std::vector<int> buttonEvents;
        int clicks;
        float scrolled;
    };
    using T = ui::Widget::TouchEventType;
    constexpr int B = static_cast<int>(T::BEGAN);
    constexpr int M = static_cast<int>(T::MOVED);
    constexpr int E = static_cast<int>(T::ENDED);
    constexpr int C = static_cast<int>(T::CANCELED);
    const Case cases[] = {
        {5, {B, M, E}, 1, 0},
        {6, {B, M, C}, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        ScrollView* view = makeView(900);
        ProbeWidget* button = ProbeWidget::create(40, 40);
        button->setTouchEnabled(true);
        button->setPosition(Vec2(50, 600 + 60)); // the inner container sits at y -600: (50, 60) in the window
        view->addChild(button);
        _driver.step();
        const float before = innerTop(view);

        down(50, 60);
        _driver.step();
        move(50, 60 + c.move);
        EXPECT_EQ(button->isHighlighted(), c.scrolled == 0);
        EXPECT_FLOAT_EQ(innerTop(view) - before, c.scrolled);
        up(50, 60 + c.move);
        EXPECT_EQ(button->events, c.buttonEvents);
        EXPECT_EQ(button->clicks, c.clicks);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ADragBackToItsStartInBothDirectionsLeavesTheContentStill) {
    ScrollView* view = makeView(900);
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerSize(Size(400, 900));
    const Vec2 start = view->getInnerContainer()->getPosition();
    const float end = drag(100, 3, 10); // three frames up
    for (int i = 0; i < 3; ++i) {       // and three back down
        _driver.step();
        move(50, end - 10.0f * static_cast<float>(i + 1));
    }
    up(50, 100);
    EXPECT_EQ(view->getAutoScrollDirection(), Vec2::ZERO);
    _driver.step(5);
    const Vec2 now = view->getInnerContainer()->getPosition();
    EXPECT_TRUE(std::isfinite(now.x) && std::isfinite(now.y));
    EXPECT_EQ(now, start);
}

TEST_F(ScrollViewTest, InnerSizeAndChildOperationsWorkOnTheInnerContainer) {
    ScrollView* view = makeView(900);
    // Smaller than the view on one axis: that axis keeps the view's size; the top stays in view.
    view->setInnerContainerSize(Size(50, 1200));
    EXPECT_EQ(view->getInnerContainerSize(), Size(100, 1200));
    EXPECT_FLOAT_EQ(innerTop(view), 300);

    Node* child = ProbeWidget::create(10, 10);
    view->addChild(child, 0, 7);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_EQ(view->getChildrenCount(), 1);
    view->removeAllChildren();
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 0);
    EXPECT_EQ(view->getProtectedChildByTag(1), view->getInnerContainer());
}

TEST_F(ScrollViewTest, ScrollAndListViewsResolveThroughTheObjectFactory) {
    ui::registerWidgets();
    EXPECT_NE(dynamic_cast<ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView")), nullptr);
    auto* list = dynamic_cast<ui::ListView*>(ObjectFactory::getInstance()->createObject("ListView"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDescription(), "ListView");
}

} // namespace
} // namespace gale
