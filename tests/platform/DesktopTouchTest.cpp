// Synthetic SDL events through the desktop input and a GL view to a touch listener: slot ids and
// positions in design units under each resolution policy, and both halves held together; and the
// platform view's own path, which needs no director.
#include "platform/linux/DesktopInput.h"

#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleEAGLView.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/GLView.h"
#include "scene/Touch.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/SceneServices.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace gale {
namespace {

using test::FakeGLView;

// Builds a key event with only its type and key set; value-initialising the union leaves every
// other field, such as modifiers and repeat, at zero.
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// Each case gets a fresh FakeGLView with its own design resolution and feeds it the same six key
// events through DesktopInput. It then checks the ids in each begin batch, the count of ended
// touches and where the first touch landed in design units.
TEST(DesktopTouchTest, KeysAndMouseReachAListenerInDesignUnits) {
    // Expected points are pixel (135, 480) mapped by the policy. SHOW_ALL on 270x240 scales by
    // min(540/270, 960/240) = 2 and centres 480 rows in 960, so x = 135/2 = 67.5 and y = (480 -
    // 240)/2 = 120. FIXED_HEIGHT scales by 4, giving x = 33.75. NO_BORDER scales by the larger
    // ratio, 4, so the 1080-pixel width overhangs 270 on each side and x = (135 + 270)/4.
    struct Case {
        const char* name;
        Size design;
        ResolutionPolicy policy;
        Vec2 leftKey; // design units from the top left
    };
    // Frame 540 x 960; the left-half key presses pixel (135, 480).
    const Case cases[] = {
        {"no border 800 wide", {800, 800 * 960.0f / 540}, ResolutionPolicy::NO_BORDER, {200, 800 * 960.0f / 540 / 2}},
        {"no border wider", {270, 240}, ResolutionPolicy::NO_BORDER, {(135 + 270) / 4.0f, 120}},
        {"show all", {270, 240}, ResolutionPolicy::SHOW_ALL, {67.5f, 120}},
        {"exact fit", {270, 240}, ResolutionPolicy::EXACT_FIT, {67.5f, 120}},
        {"fixed width", {270, 240}, ResolutionPolicy::FIXED_WIDTH, {67.5f, 240}},
        {"fixed height", {270, 240}, ResolutionPolicy::FIXED_HEIGHT, {33.75f, 120}},
    };
    // One dispatcher serves every case: the director's, enabled around the loop and disabled after
    // it.
    EventDispatcher* dispatcher = test::makeDirector()->getEventDispatcher();
    dispatcher->setEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* glview = new FakeGLView(540, 960);
        glview->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        // The GL view dispatches through the director's dispatcher, the one the listener joins
        // below.
        glview->setEventDispatcher(dispatcher);
        // Only the four touch callbacks forward to the GL view; the other five entries stay null,
        // as no other input is exercised.
        DesktopInput input(DesktopInput::Sink{
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesBegin(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesMove(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesEnd(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesCancel(n, i, x, y); },
            nullptr, nullptr, nullptr, nullptr, nullptr});
        // The input's view size matches the fake frame at scale 1, so the left-half key's pixel
        // (540/4, 960/2) = (135, 480) means the same in both.
        input.setViewSize(540, 960, 1.0f);

        std::vector<std::vector<int>> began; // slot ids: the touches die after their end
        int ended = 0;
        std::vector<Vec2> firstPoints;
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Records each batch's ids and its first touch's location inside the callback, while the
        // Touch objects still exist.
        listener->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
            std::vector<int> slots;
            for (Touch* t : touches) {
                slots.push_back(t->getID());
            }
            began.push_back(slots);
            firstPoints.push_back(touches.front()->getLocation());
        };
        listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
            ended += static_cast<int>(touches.size());
        };
        // The listener is removed again before the case ends, so each case's listener is alone on
        // the shared dispatcher.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);

        // Left down begins slot 0 and right down while left is held begins slot 1; the two ups end
        // one touch each. Space down begins both slots in one batch and Space up ends both, so 1 +
        // 1 + 2 = 4 touches end.
        input.handleEvent(key(SDL_KEYDOWN, SDLK_LEFT));
        input.handleEvent(key(SDL_KEYDOWN, SDLK_RIGHT)); // the second half while the first is held
        input.handleEvent(key(SDL_KEYUP, SDLK_LEFT));
        input.handleEvent(key(SDL_KEYUP, SDLK_RIGHT));
        input.handleEvent(key(SDL_KEYDOWN, SDLK_SPACE));
        input.handleEvent(key(SDL_KEYUP, SDLK_SPACE));

        ASSERT_EQ(began.size(), 3u);
        EXPECT_EQ(began[0], std::vector<int>{0});
        EXPECT_EQ(began[1], std::vector<int>{1}); // held together: a second slot
        EXPECT_EQ(began[2], (std::vector<int>{0, 1})); // Space: both halves in one batch
        EXPECT_EQ(ended, 4);
        // The expected y is flipped to a bottom-left origin, height minus the top-down y, when the
        // director reports a window height; with a zero height it stays as the case gives it.
        const float winHeight = Director::getInstance()->getWinSize().height;
        const float expectedY = winHeight > 0 ? winHeight - c.leftKey.y : c.leftKey.y;
        EXPECT_NEAR(firstPoints[0].x, c.leftKey.x, 1e-3);
        EXPECT_NEAR(firstPoints[0].y, expectedY, 1e-3);
        dispatcher->removeEventListener(listener);
        glview->release();
    }
    dispatcher->setEnabled(false);
}

// A finger event with fixed touch and finger ids, so a down and its up name the same finger; x and
// y are fractions of the view, so (0.25, 0.5) on 540x960 is pixel (135, 480).
SDL_Event finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = 1;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The view hands its input to its own GL view, which dispatches through the dispatcher it was
// given: the director's (which knows no GL view here) hears nothing. The wheel goes the same way.
TEST(DesktopTouchTest, AnSDLEventReachesAListenerThroughThePlatformViewAndItsGLViewAlone) {
    // The offscreen kind is set only for this one view and put back to WINDOW straight after, so
    // no later view is made offscreen by this test.
    GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
    GaleEAGLView* view = GaleEAGLView::viewWithFrame(Rect(0, 0, 540, 960), kEAGLColorFormatRGBA8, 0, false, false, 0);
    GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
    // Without a headless GL context the test is skipped, unless requireGL says GL is mandatory, in
    // which case it fails.
    if (!view) {
        if (test::requireGL()) {
            FAIL() << "no headless GL";
        }
        GTEST_SKIP() << "no headless GL";
    }
    GLViewImpl* glview = GLViewImpl::createWithEAGLView(view);
    // Design 270x480 on a 540x960 frame scales both ways by 2 with no border: pixel (135, 480)
    // becomes (67.5, 240) and the mouse's (54, 96) becomes (27, 48).
    glview->setDesignResolutionSize(270, 480, ResolutionPolicy::SHOW_ALL); // 2 pixels per unit
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    glview->setEventDispatcher(dispatcher);

    struct Seen {
        EventTouch::EventCode code;
        int slot;
        Vec2 location; // the director has no window: the point as the GL view gave it
    };
    std::vector<Seen> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&seen](Touch* t, Event*) {
        seen.push_back({EventTouch::EventCode::BEGAN, t->getID(), t->getLocation()});
        return true;
    };
    listener->onTouchEnded = [&seen](Touch* t, Event*) {
        seen.push_back({EventTouch::EventCode::ENDED, t->getID(), t->getLocation()});
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    // The director's dispatcher gets a listener of its own; it must hear no begin, since the GL
    // view was given the other dispatcher.
    EventDispatcher* directorDispatcher = test::makeDirector()->getEventDispatcher();
    directorDispatcher->setEnabled(true);
    int heardByTheDirector = 0;
    auto* directorListener = EventListenerTouchAllAtOnce::create();
    directorListener->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++heardByTheDirector; };
    directorDispatcher->addEventListenerWithFixedPriority(directorListener, 1);

    // The finger takes slot 0; the mouse goes down while the finger is held and takes slot 1; they
    // end in reverse order.
    EXPECT_TRUE(view->handleEvent(finger(SDL_FINGERDOWN, 0.25f, 0.5f))); // pixel (135, 480)
    EXPECT_TRUE(view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 54, 96)));
    EXPECT_TRUE(view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 54, 96)));
    EXPECT_TRUE(view->handleEvent(finger(SDL_FINGERUP, 0.25f, 0.5f)));
    // The wheel reaches the same dispatcher as an event of its own.
    std::vector<float> wheel;
    // The wheel event carries a MouseWheel as user data; its lines field must take the event's -2.
    auto* wheelListener = EventListenerCustom::create(
        kMouseWheelEvent, [&wheel](EventCustom* e) { wheel.push_back(static_cast<MouseWheel*>(e->getUserData())->lines); });
    dispatcher->addEventListenerWithFixedPriority(wheelListener, 1);
    SDL_Event turn{};
    turn.type = SDL_MOUSEWHEEL;
    turn.wheel.y = -2;
    turn.wheel.preciseY = -2;
    EXPECT_TRUE(view->handleEvent(turn));
    EXPECT_EQ(wheel, std::vector<float>{-2.0f});

    const Seen expected[] = {
        {EventTouch::EventCode::BEGAN, 0, {67.5f, 240}},
        {EventTouch::EventCode::BEGAN, 1, {27, 48}},
        {EventTouch::EventCode::ENDED, 1, {27, 48}},
        {EventTouch::EventCode::ENDED, 0, {67.5f, 240}},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].code, expected[i].code);
        EXPECT_EQ(seen[i].slot, expected[i].slot);
        EXPECT_NEAR(seen[i].location.x, expected[i].location.x, 1e-3);
        EXPECT_NEAR(seen[i].location.y, expected[i].location.y, 1e-3);
    }
    EXPECT_EQ(heardByTheDirector, 0);
    // Teardown releases the test's own dispatcher, ends the director, runs one loop pass and
    // empties the current autorelease pool, so nothing from this test is left for the next.
    dispatcher->release();
    Director::getInstance()->end();
    Director::getInstance()->mainLoop(); // the purge
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gale
