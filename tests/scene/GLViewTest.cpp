// GL view: the five resolution policies, the visible area, and the touch slots dispatching touch
// events through the director's dispatcher.
#include "scene/GLView.h"

#include "renderer/GLStateCache.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Touch.h"
#include "support/SceneServices.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gale {
namespace {

using test::FakeGLView;

// Each case sets a design size and policy on a fresh 960x640 frame, then checks the scales, the
// viewport, the design size after adjustment, the visible area, and that the viewport's corners
// map to the design area's corners.
TEST(GLViewTest, ResolutionPolicies) {
    struct Case {
        const char* name;
        Size design;
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Rect viewport;
        Size designAfter;
        Size visibleSize;
        Vec2 visibleOrigin;
    };
    // The SHOW_ALL scale, which is the smaller of 960/480 = 2 and 640/360 = 1.778. EXACT_FIT uses
    // 2 in X and this value in Y.
    const float k = 640.0f / 360.0f;
    // Worked values: NO_BORDER takes the larger scale, 2, so the 480x360 design spans 960x720
    // pixels. It is centred at y = (640-720)/2 = -40, which leaves 480x320 design units visible
    // from y = 20. FIXED_HEIGHT scales by 640/320 = 2 and widens the design to 960/2 = 480;
    // FIXED_WIDTH scales by 960/480 = 2 and sets the height to 640/2 = 320.
    const Case cases[] = {
        {"no border", {480, 360}, ResolutionPolicy::NO_BORDER, 2, 2, {0, -40, 960, 720}, {480, 360}, {480, 320},
         {0, 20}},
        {"show all", {480, 360}, ResolutionPolicy::SHOW_ALL, k, k, {(960 - 480 * k) / 2, 0, 480 * k, 640},
         {480, 360}, {480, 360}, {0, 0}},
        {"fixed height", {400, 320}, ResolutionPolicy::FIXED_HEIGHT, 2, 2, {0, 0, 960, 640}, {480, 320},
         {480, 320}, {0, 0}},
        {"fixed width", {480, 400}, ResolutionPolicy::FIXED_WIDTH, 2, 2, {0, 0, 960, 640}, {480, 320}, {480, 320},
         {0, 0}},
        {"exact fit", {480, 360}, ResolutionPolicy::EXACT_FIT, 2, k, {0, 0, 960, 640}, {480, 360}, {480, 360},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own view, so no policy carries over from the previous case.
        FakeGLView view(960, 640);
        view.setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        // The viewport is compared within a tolerance because SHOW_ALL gives a fractional width,
        // 480k = 853.33, and an origin of about 53.33.
        EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.height, c.viewport.size.height, 1e-3);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designAfter.width);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designAfter.height);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
        // The viewport's corners are the design area's corners.
        const Rect& vp = view.getViewPortRect();
        const Vec2 topLeft = view.convertToDesign(vp.origin.x, vp.origin.y);
        // For NO_BORDER, pixel (0, -40) maps to design (0, 0) and pixel (960, 680) maps to (480,
        // 360).
        const Vec2 bottomRight = view.convertToDesign(vp.getMaxX(), vp.getMaxY());
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, 0, 1e-3);
        EXPECT_NEAR(bottomRight.x, view.getDesignResolutionSize().width, 1e-3);
        EXPECT_NEAR(bottomRight.y, view.getDesignResolutionSize().height, 1e-3);
    }
}

// Viewport and scissor boxes given in design units land in GL in pixels and read back the same.
class GLViewBoxTest : public test::GLTest {};

TEST_F(GLViewBoxTest, ViewportAndScissorInDesignUnits) {
    FakeGLView view(64, 64);
    view.setDesignResolutionSize(32, 32, ResolutionPolicy::EXACT_FIT); // 2 pixels per unit
    // With 2 pixels per unit, the points (0, 0, 16, 32) become the GL viewport (0, 0, 32, 64).
    view.setViewPortInPoints(0, 0, 16, 32);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // Comparing as vectors prints all four values on a mismatch.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 32, 64}));

    EXPECT_FALSE(view.isScissorEnabled());
    GL::setScissorTest(true); // the engine changes GL state through its cache
    // The view sees the scissor test that was switched on through GL::setScissorTest.
    EXPECT_TRUE(view.isScissorEnabled());
    // Doubled into pixels: (4, 6, 10, 8) becomes (8, 12, 20, 16).
    view.setScissorInPoints(4, 6, 10, 8);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{8, 12, 20, 16}));
    // Reading the box back divides by the scale again and returns the design-unit rectangle that
    // was set.
    EXPECT_EQ(view.getScissorRect(), Rect(4, 6, 10, 8));
    // The scissor test is switched back off so the context is left as the test found it.
    GL::setScissorTest(false);
    EXPECT_TRUE(expectNoGLError());
}

TEST(GLViewTest, SizesThatCannotScaleChangeNothing) {
    FakeGLView view(960, 640);
    view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    // A zero width is rejected: the policy and the design size stay as SHOW_ALL set them.
    view.setDesignResolutionSize(0, 100, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 480);
    view.setDesignResolutionSize(-10, 100, ResolutionPolicy::EXACT_FIT);
    // A negative width is rejected too, so the scale stays at the SHOW_ALL value of min(960/480,
    // 640/320) = 2.
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);

    FakeGLView empty(0, 0); // no surface: no NaN scales
    // The height expression evaluates to 1, so a valid 800x1 design meets a 0x0 frame. The scale
    // then stays 1 and the viewport stays empty.
    empty.setDesignResolutionSize(800, 800 * 0.0f / 1.0f + 1, ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(empty.getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(empty.getViewPortRect().size.width, 0.0f);
}

// One dispatched touch event: its code, the ID of each touch (its slot), and each location.
struct Seen {
    EventTouch::EventCode code;
    std::vector<int> slots;
    std::vector<Vec2> locations; // GL coordinates
};

class GLViewTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the same setup as the NO_BORDER case: scale 2 and viewport (0, -40, 960, 720).
        _view = new FakeGLView(960, 640);
        _view->setDesignResolutionSize(480, 360, ResolutionPolicy::NO_BORDER);
        _listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per event code; the inner lambda copies the code, so each phase logs
        // its own code.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                // One entry is logged per dispatch, in dispatch order, with one slot and one
                // location per touch.
                Seen seen{code, {}, {}};
                for (Touch* t : touches) {
                    seen.slots.push_back(t->getID());
                    seen.locations.push_back(t->getLocation());
                }
                _seen.push_back(seen);
            };
        };
        _listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        _listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        _listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        _listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        // The director enables its dispatcher when it gets its GL view; this view is not its own.
        _view->setEventDispatcher(test::makeDirector()->getEventDispatcher());
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // The listener has fixed priority 1, so it is not tied to any node in a scene.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    void TearDown() override {
        // The dispatcher belongs to the director reached through getInstance and is used by other
        // tests too, so the listener is removed and the dispatcher disabled again.
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        Director::getInstance()->getEventDispatcher()->setEnabled(false);
        // This releases the view created with new in SetUp.
        _view->release();
    }
    // Feeds a single touch to one phase handler as an array of one ID, one x and one y.
    void touch(void (GLView::*phase)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
               float y) {
        (_view->*phase)(1, &id, &x, &y);
    }

    FakeGLView* _view = nullptr;
    EventListenerTouchAllAtOnce* _listener = nullptr;
    // The logged events, in the order the dispatcher delivered them.
    std::vector<Seen> _seen;
};

TEST_F(GLViewTouchTest, PhasesCarrySlotsAndDesignPositions) {
    // Viewport (0, -40, 960, 720) at scale 2: pixel (100, 0) is design (50, 20) from the top. The
    // touch answers in GL coordinates, flipped over the director's window height.
    const float winHeight = Director::getInstance()->getWinSize().height;
    // The y value is flipped only when the director reports a positive window height; otherwise it
    // is left unchanged.
    auto glY = [winHeight](float y) { return winHeight > 0 ? winHeight - y : y; };
    touch(&GLView::handleTouchesBegin, 77, 100, 0);
    touch(&GLView::handleTouchesBegin, 77, 300, 300); // a live finger again: no event
    // Pixel (200, 100) maps to design ((200-0)/2, (100+40)/2) = (100, 70).
    touch(&GLView::handleTouchesMove, 77, 200, 100);
    touch(&GLView::handleTouchesMove, 99, 200, 100); // unknown finger: no event
    touch(&GLView::handleTouchesEnd, 77, 200, 100);
    touch(&GLView::handleTouchesEnd, 77, 200, 100); // already ended: no event
    // Finger 77 has ended, so finger 78 takes the freed slot 0.
    touch(&GLView::handleTouchesBegin, 78, 0, 0);
    touch(&GLView::handleTouchesCancel, 78, 0, 0);

    // Five events: began, moved and ended for finger 77, then began and cancelled for finger 78;
    // the three ignored calls add nothing.
    ASSERT_EQ(_seen.size(), 5u);
    EXPECT_EQ(_seen[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_seen[0].slots, std::vector<int>{0});
    EXPECT_NEAR(_seen[0].locations[0].x, 50, 1e-4);
    EXPECT_NEAR(_seen[0].locations[0].y, glY(20), 1e-4);
    EXPECT_EQ(_seen[1].code, EventTouch::EventCode::MOVED);
    EXPECT_NEAR(_seen[1].locations[0].x, 100, 1e-4);
    EXPECT_NEAR(_seen[1].locations[0].y, glY(70), 1e-4);
    EXPECT_EQ(_seen[2].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(_seen[3].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(_seen[3].slots, std::vector<int>{0}); // the freed slot is reused
    EXPECT_EQ(_seen[4].code, EventTouch::EventCode::CANCELLED);
}

TEST_F(GLViewTouchTest, FifteenSlotsThenTheSixteenthFingerIsIgnored) {
    std::vector<intptr_t> ids;
    std::vector<float> xs(16, 10.0f);
    std::vector<float> ys(16, 10.0f);
    for (intptr_t i = 0; i < 16; ++i) {
        ids.push_back(1000 + i);
    }
    // The ten fingers arrive in one call, so they take slots 0 to 9 and produce a single event.
    _view->handleTouchesBegin(10, ids.data(), xs.data(), ys.data());
    // IDs 1010 to 1015 reuse the first six coordinates; only five slots remain, so ID 1015 gets
    // none.
    _view->handleTouchesBegin(6, ids.data() + 10, xs.data(), ys.data());
    ASSERT_EQ(_seen.size(), 2u);
    EXPECT_EQ(_seen[0].slots.size(), 10u);
    EXPECT_EQ(_seen[1].slots.size(), 5u); // slots 10 to 14; the sixteenth has none
    EXPECT_EQ(_seen[1].slots.back(), 14);

    touch(&GLView::handleTouchesMove, 1015, 20, 20); // the ignored finger stays ignored
    touch(&GLView::handleTouchesEnd, 1015, 20, 20);
    // The moves and ends of the finger without a slot add no events.
    EXPECT_EQ(_seen.size(), 2u);

    touch(&GLView::handleTouchesEnd, 1003, 20, 20); // slot 3 frees and is reused
    touch(&GLView::handleTouchesBegin, 2000, 20, 20);
    ASSERT_EQ(_seen.size(), 4u);
    // The new finger takes the lowest free slot, 3, not slot 15.
    EXPECT_EQ(_seen[3].slots, std::vector<int>{3});

    // Lift everything so the process-wide slots are free for the next test.
    ids.push_back(2000);
    // Cancels the first ten IDs; the second call covers the remaining seven, 1010 to 1015 and
    // 2000.
    _view->handleTouchesCancel(10, ids.data(), xs.data(), ys.data());
    _view->handleTouchesCancel(7, ids.data() + 10, xs.data(), ys.data());
}

TEST_F(GLViewTouchTest, ALiftedFingersTouchIsReusedUnlessAListenerKeptIt) {
    std::vector<Touch*> began;
    std::vector<Vec2> starts;
    Touch* kept = nullptr;
    bool keepNext = false;
    // Logs the Touch object and its start location for each began event.
    _listener->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        began.push_back(touches.at(0));
        starts.push_back(touches.at(0)->getStartLocation());
    };
    // At the end of a finger marked by keepNext, the listener retains that Touch, so it outlives
    // the dispatch.
    _listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        if (keepNext) {
            kept = touches.at(0);
            kept->retain();
            keepNext = false;
        }
    };
    // Finger 5 takes slot 0 at pixel (100, 0) and ends, which frees the slot.
    touch(&GLView::handleTouchesBegin, 5, 100, 0);
    touch(&GLView::handleTouchesEnd, 5, 100, 0);
    touch(&GLView::handleTouchesBegin, 6, 300, 300); // the same slot, another finger
    keepNext = true;
    // The listener keeps finger 6's Touch at this end.
    touch(&GLView::handleTouchesEnd, 6, 300, 300);
    // Finger 7 takes slot 0 again, and with it a Touch other than the one that was kept.
    touch(&GLView::handleTouchesBegin, 7, 500, 100);
    touch(&GLView::handleTouchesEnd, 7, 500, 100);

    ASSERT_EQ(began.size(), 3u);
    EXPECT_EQ(began[1], began[0]);     // reused
    // The start x values are 50 for pixel 100 and 150 for pixel 300, so the reused Touch was
    // reset.
    EXPECT_NE(starts[1].x, starts[0].x); // and started afresh at the new finger's point
    EXPECT_EQ(began[1]->getID(), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(began[2], kept); // a touch a listener holds is never handed to another finger
    // The kept Touch still holds finger 6's x of 150; finger 7's x of 250 is not written into it.
    EXPECT_EQ(kept->getLocation().x, starts[1].x);
    // This releases the retain taken in the ended callback.
    kept->release();
}

} // namespace
} // namespace gale
