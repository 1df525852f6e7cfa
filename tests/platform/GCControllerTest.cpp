// The game-controller observer: a controller plugged in and pulled out (SDL's virtual joystick)
// reaches the connection and disconnection callbacks with the same open handle.
#include "platform/linux/GCControllerConnectionEventHandler.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace gale {
namespace {

class GCControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        GCControllerConnectionEventHandler::destroyInstance();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // Hands SDL's queue to the observer, as the frame loop does.
    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::existingInstance()) {
                handler->handleEvent(event);
            }
        }
    }
};

TEST_F(GCControllerTest, APluggedControllerIsAnnouncedAndItsRemovalToo) {
    std::vector<SDL_GameController*> connected;
    std::vector<SDL_GameController*> disconnected;
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::makeInstance();
    EXPECT_EQ(GCControllerConnectionEventHandler::getInstance(), handler);
    EXPECT_EQ(GCControllerConnectionEventHandler::makeInstance(), handler); // made already: kept
    handler->observerConnection([&](SDL_GameController* c) { connected.push_back(c); },
                                [&](SDL_GameController* c) { disconnected.push_back(c); });
    pump();
    const std::size_t before = connected.size(); // controllers the machine already has

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    ASSERT_EQ(connected.size(), before + 1);
    SDL_GameController* controller = connected.back();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(SDL_GameControllerGetAttached(controller));

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    pump();
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_EQ(disconnected[0], controller);
}

TEST_F(GCControllerTest, NothingIsObservedBeforeObserving) {
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    EXPECT_FALSE(GCControllerConnectionEventHandler::makeInstance()->handleEvent(added));
}

} // namespace
} // namespace gale
