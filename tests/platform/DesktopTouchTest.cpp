// Synthetic SDL events through the desktop input and a GL view to a touch listener: slot ids and
// positions in design units under each resolution policy, and both halves held together.
#include "platform/linux/DesktopInput.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/GLView.h"
#include "scene/Touch.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace gale {
namespace {

class FrameOnlyGLView : public GLView {
public:
    FrameOnlyGLView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

TEST(DesktopTouchTest, KeysAndMouseReachAListenerInDesignUnits) {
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
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* glview = new FrameOnlyGLView(540, 960);
        glview->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        glview->setEventDispatcher(dispatcher);
        DesktopInput input(DesktopInput::Sink{
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesBegin(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesMove(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesEnd(n, i, x, y); },
            [glview](int n, const intptr_t i[], const float x[], const float y[]) { glview->handleTouchesCancel(n, i, x, y); },
            nullptr});
        input.setViewSize(540, 960, 1.0f);

        std::vector<std::vector<int>> began; // slot ids: the touches die after their end
        int ended = 0;
        std::vector<Vec2> firstPoints;
        auto* listener = EventListenerTouchAllAtOnce::create();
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
        dispatcher->addEventListenerWithFixedPriority(listener, 1);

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
        const float winHeight = Director::getInstance()->getWinSize().height;
        const float expectedY = winHeight > 0 ? winHeight - c.leftKey.y : c.leftKey.y;
        EXPECT_NEAR(firstPoints[0].x, c.leftKey.x, 1e-3);
        EXPECT_NEAR(firstPoints[0].y, expectedY, 1e-3);
        dispatcher->removeEventListener(listener);
        glview->release();
    }
    dispatcher->setEnabled(false);
}

} // namespace
} // namespace gale
