/*
 * Tests event listener objects on their own: which callbacks make each kind available, the type
 * and ID each kind reports, and what clone keeps. It also checks how keyboard and acceleration
 * listeners are reached when dispatched. Further tests check that touch points convert from view
 * to GL coordinates and that events start with their type set and not stopped.
 */
#include "scene/EventListener.h"

#include "Recording.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Touch.h"
#include "scene/Director.h"
#include "support/DirectorTestHook.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <string>
#include <vector>

namespace gale {
namespace {

using test::SceneFixture;
using KeyCode = EventKeyboard::KeyCode;
using Type = EventListener::Type;

class EventListenerTest : public SceneFixture {};

TEST_F(EventListenerTest, AvailabilityKindAndIDOfEveryListenerKind) {
    // A generic lambda that accepts any arguments, so one no-op fits every callback signature.
    auto noop = [](auto&&...) {};
    struct Case {
        const char* name;
        std::function<EventListener*()> make;
        bool available;
        Type type;
        const char* id;
    };
    // Availability needs onTouchBegan for one-by-one touch and any callback for all-at-once or
    // keyboard. Acceleration and custom listeners need a non-empty callback, and a custom
    // listener's ID is its event name.
    const Case cases[] = {
        {"single, no began",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = noop;
             l->onTouchEnded = noop;
             return l;
         },
         false, Type::TOUCH_ONE_BY_ONE, "__ge_touch_one_by_one"},
        {"single, began only",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         },
         true, Type::TOUCH_ONE_BY_ONE, "__ge_touch_one_by_one"},
        {"multi, none", [] { return EventListenerTouchAllAtOnce::create(); }, false, Type::TOUCH_ALL_AT_ONCE,
         "__ge_touch_all_at_once"},
        {"multi, cancelled only",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = noop;
             return l;
         },
         true, Type::TOUCH_ALL_AT_ONCE, "__ge_touch_all_at_once"},
        {"keyboard, none", [] { return EventListenerKeyboard::create(); }, false, Type::KEYBOARD, "__ge_keyboard"},
        {"keyboard, released only",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = noop;
             return l;
         },
         true, Type::KEYBOARD, "__ge_keyboard"},
        {"acceleration, empty callback", [] { return EventListenerAcceleration::create(nullptr); }, false,
         Type::ACCELERATION, "__ge_acceleration"},
        {"acceleration", [&] { return EventListenerAcceleration::create(noop); }, true, Type::ACCELERATION,
         "__ge_acceleration"},
        {"custom, empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false, Type::CUSTOM, "x"},
        {"custom", [&] { return EventListenerCustom::create("director_after_draw", noop); }, true, Type::CUSTOM,
         "director_after_draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.available);
        EXPECT_EQ(listener->getType(), c.type);
        EXPECT_EQ(listener->getListenerID(), c.id);
        // Every fresh listener is unregistered, paused and enabled, whatever its kind.
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_TRUE(listener->isPaused());
        EXPECT_TRUE(listener->isEnabled());

        // A clone keeps the availability and ID of the listener it copies.
        EventListener* copy = listener->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->checkAvailable(), c.available);
        EXPECT_EQ(copy->getListenerID(), c.id);
    }
}

TEST_F(EventListenerTest, KeyboardListenerCallsTheCallbackOfTheKeyDirection) {
    std::vector<std::string> calls;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    // Records "up" followed by the key code as an integer.
    listener->onKeyReleased = [&](KeyCode code, Event*) { calls.push_back("up" + std::to_string(int(code))); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    EventKeyboard down(KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&down);
    // A key-down event finds no onKeyPressed and so calls nothing.
    EXPECT_TRUE(calls.empty());
    EventKeyboard up(KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&up);
    // The key-up reaches onKeyReleased exactly once.
    EXPECT_EQ(calls, (std::vector<std::string>{"up6"}));
}

TEST_F(EventListenerTest, AccelerationListenerGetsTheSample) {
    Acceleration seen;
    EventListenerAcceleration* listener = EventListenerAcceleration::create([&](Acceleration* acc, Event*) {
        seen.x = acc->x;
        seen.y = acc->y;
        seen.z = acc->z;
        seen.timestamp = acc->timestamp;
    });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    dispatcher->addEventListenerWithFixedPriority(listener, -1);
    EventListenerAcceleration* empty = EventListenerAcceleration::create(nullptr);
    dispatcher->addEventListenerWithFixedPriority(empty, 1); // refused: no callback to call
    EXPECT_FALSE(empty->isRegistered());

    Acceleration sample(0.25, -0.5, 1.0, 12.5);
    EventAcceleration event(sample);
    sample.x = 99; // the event holds its own copy
    dispatcher->dispatchEvent(&event);
    // Each field matches the sample as it was built, so the later change to x does not show.
    EXPECT_EQ(seen.x, 0.25);
    EXPECT_EQ(seen.y, -0.5);
    EXPECT_EQ(seen.z, 1.0);
    EXPECT_EQ(seen.timestamp, 12.5);
}

TEST_F(EventListenerTest, CloneOfASingleTouchListenerKeepsClaimsAndSwallowing) {
    Node* node = test::RecordingNode::create("n", nullptr);
    Scene* scene = Scene::create();
    scene->addChild(node);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    // One main-loop pass starts the scene, so the node is running and its listener will not be
    // paused.
    director->mainLoop();
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->setSwallowTouches(true);
    director->getEventDispatcher()->setEnabled(true);
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);

    Touch touch;
    touch.setTouchInfo(3, 0, 0);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    // The began event lets the listener claim touch 3 before it is cloned.
    director->getEventDispatcher()->dispatchEvent(&began);

    // The clone copies the claimed touches and the swallow flag, but it is not registered.
    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&touch}));
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_FALSE(copy->isRegistered());
}

TEST(TouchTest, PointsMoveThroughSetTouchInfoAndAnswerInGLCoordinates) {
    // Touches arrive in view coordinates (y down) and are answered in GL coordinates (y up).
    Director* director = test::makeDirector();
    // With a 480×320 window, a view point (x, y) maps to GL (x, 320 - y), so (10, 20) becomes (10,
    // 300).
    test::DirectorTestHook::setWinSize(director, Size(480, 320));
    director->setProjection(Director::Projection::_2D);
    Touch touch; // made by no view: it converts through the director's dispatcher, as a view's touch would
    touch.setLocationConverter([dispatcher = director->getEventDispatcher()](const Vec2& point) {
        return std::optional<Vec2>(dispatcher->convertPoint(point));
    });
    // The first setTouchInfo sets the start, previous and current locations to the same point.
    touch.setTouchInfo(4, 10, 20);
    EXPECT_EQ(touch.getID(), 4);
    EXPECT_EQ(touch.getLocation(), touch.getPreviousLocation());
    EXPECT_EQ(touch.getStartLocation(), touch.getLocation());
    // The second call moves the old location to previous and leaves start alone, and (30, 40)
    // becomes (30, 280).
    touch.setTouchInfo(4, 30, 40);
    const auto expectNear = [](const Vec2& actual, const Vec2& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    };
    expectNear(touch.getPreviousLocation(), Vec2(10, 300));
    expectNear(touch.getLocation(), Vec2(30, 280));
    expectNear(touch.getStartLocation(), Vec2(10, 300));
    director->end();
    // A main-loop pass after end lets the end take effect.
    director->mainLoop();
}

TEST(EventTest, EventsStartUnstoppedWithTheirType) {
    auto* a = reinterpret_cast<ui::Widget*>(0x10);
    auto* b = reinterpret_cast<ui::Widget*>(0x20);
    EventFocus focus(a, b);
    EXPECT_EQ(focus.getWidgetLoseFocus(), a);
    EXPECT_EQ(focus.getWidgetGetFocus(), b);
    EXPECT_EQ(focus.getType(), Event::Type::FOCUS);
    // A new event is not stopped and has no current target until a dispatcher sets one.
    EXPECT_FALSE(focus.isStopped());
    EXPECT_EQ(focus.getCurrentTarget(), nullptr);

    EventTouch touch;
    EXPECT_EQ(touch.getType(), Event::Type::TOUCH);
    touch.stopPropagation();
    EXPECT_TRUE(touch.isStopped());
    EventCustom custom("name");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    // A custom event without setUserData carries null.
    EXPECT_EQ(custom.getUserData(), nullptr);
}

} // namespace
} // namespace gale
