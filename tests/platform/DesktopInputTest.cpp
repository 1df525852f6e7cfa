// Desktop input: synthetic SDL finger, mouse, key and window events become touch batches with the
// right identifiers and pixel positions, with no window.
#include "platform/linux/DesktopInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

// One sink call: its phase and the n ids and pixel positions copied out of the arrays it was
// given.
struct Batch {
    std::string phase;
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
};

class DesktopInputTest : public ::testing::Test {
protected:
    // Wires the touch phases to recorded batches, the back key to a list of press states, and
    // text, editing (prefixed "editing:") and backspace into one text list. The view is 540 by 960
    // pixels at content scale 2, which every expected position below is derived from.
    DesktopInputTest()
        : _input(DesktopInput::Sink{record("began"), record("moved"), record("ended"), record("cancelled"),
                                    [this](bool pressed) { _back.push_back(pressed); },
                                    [this](const char* text) { _typed.push_back(text); },
                                    [this](const char* text) { _typed.push_back(std::string("editing:") + text); },
                                    [this] { _typed.push_back("backspace"); },
                                    [this](float lines) { _wheel.push_back(lines); }}) {
        _input.setViewSize(540, 960, 2.0f);
    }
    // Copies n entries from each array into a Batch while the call runs, so the recording never
    // refers to the caller's arrays.
    std::function<void(int, const intptr_t[], const float[], const float[])> record(const char* phase) {
        return [this, phase](int n, const intptr_t ids[], const float xs[], const float ys[]) {
            _batches.push_back({phase, {ids, ids + n}, {xs, xs + n}, {ys, ys + n}});
        };
    }
    // SDL reports finger positions as fractions of the window from 0 to 1, so the expected pixels
    // are these times the view size.
    static SDL_Event finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event mouseButton(Uint32 type, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event mouseMotion(Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // A non-zero repeat marks an auto-repeated key-down.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }

    std::vector<Batch> _batches;
    std::vector<bool> _back;
    std::vector<std::string> _typed;
    std::vector<float> _wheel;
    // Declared last so the vectors its sink writes into are constructed before it and destroyed
    // after it.
    DesktopInput _input;
};

// Each finger gets its own id from device and finger and each event is one batch: finger 1 at
// (0.5, 0.25) lands at (270, 240) and its move to 0.6 gives 0.6 x 540 = 324. Lifting finger 2 ends
// only finger 2, and the mouse-made finger returns false and adds no sixth batch.
TEST_F(DesktopInputTest, FingersAreRealMultiTouchInPixels) {
    _input.handleEvent(finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.25f));
    _input.handleEvent(finger(SDL_FINGERDOWN, 7, 2, 0.1f, 0.9f));
    _input.handleEvent(finger(SDL_FINGERMOTION, 7, 1, 0.6f, 0.5f));
    _input.handleEvent(finger(SDL_FINGERUP, 7, 2, 0.1f, 0.9f));
    _input.handleEvent(finger(SDL_FINGERUP, 7, 1, 0.6f, 0.5f));
    // A finger SDL made up from the mouse is not a second touch.
    EXPECT_FALSE(_input.handleEvent(finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f)));

    const intptr_t one = DesktopInput::fingerTouchId(7, 1);
    const intptr_t two = DesktopInput::fingerTouchId(7, 2);
    ASSERT_NE(one, two);
    ASSERT_EQ(_batches.size(), 5u);
    EXPECT_EQ(_batches[0].phase, "began");
    EXPECT_EQ(_batches[0].ids, std::vector<intptr_t>{one});
    EXPECT_FLOAT_EQ(_batches[0].xs[0], 270.0f);
    EXPECT_FLOAT_EQ(_batches[0].ys[0], 240.0f);
    EXPECT_EQ(_batches[1].ids, std::vector<intptr_t>{two});
    EXPECT_EQ(_batches[2].phase, "moved");
    EXPECT_FLOAT_EQ(_batches[2].xs[0], 324.0f);
    EXPECT_EQ(_batches[3].phase, "ended");
    EXPECT_EQ(_batches[3].ids, std::vector<intptr_t>{two});
    EXPECT_EQ(_batches[4].ids, std::vector<intptr_t>{one});
    EXPECT_EQ(_input.heldTouchCount(), 0);
}

// Motion with no button held yields nothing; the held mouse is one touch under kMouseTouchId, its
// point coordinates scaled by 2, so 100, 110, 120 become 200, 220, 240.
TEST_F(DesktopInputTest, MouseIsOneTouchInPixels) {
    _input.handleEvent(mouseMotion(0, 5, 5)); // not held: nothing
    _input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 200));
    _input.handleEvent(mouseMotion(0, 110, 220));
    _input.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 0, 120, 230));
    // Touch-made mouse events are the finger's, already counted.
    EXPECT_FALSE(_input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 1, 1)));

    ASSERT_EQ(_batches.size(), 3u);
    const char* phases[] = {"began", "moved", "ended"};
    const float xs[] = {200, 220, 240}; // points x content scale 2
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(_batches[i].phase, phases[i]);
        EXPECT_EQ(_batches[i].ids, std::vector<intptr_t>{DesktopInput::kMouseTouchId});
        EXPECT_FLOAT_EQ(_batches[i].xs[0], xs[i]);
    }
}

// The wheel scrolls by its notches, touchpad fractions included, as the desktop reports them; it
// presses nothing.
TEST_F(DesktopInputTest, TheMouseWheelScrollsByItsNotches) {
    // The integer y truncates 0.25 to 0, so only preciseY carries the touchpad fraction; every
    // wheel event is handled, but the zero step reaches no listener.
    for (const float y : {1.0f, -3.0f, 0.25f, 0.0f}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(y);
        e.wheel.preciseY = y;
        EXPECT_TRUE(_input.handleEvent(e));
    }
    EXPECT_EQ(_wheel, (std::vector<float>{1.0f, -3.0f, 0.25f}));
    EXPECT_TRUE(_batches.empty());
}

// The left arrow and d hold the left and right halves as separate touches at a quarter and three
// quarters of 540 wide and half of 960 high. The batches run: left began, right began, left ended,
// right ended, then space began and ended with both halves at once.
TEST_F(DesktopInputTest, KeysHoldTheScreenHalves) {
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_LEFT));
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_LEFT, 1)); // repeat: nothing
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_d));       // right half while the left is held
    EXPECT_EQ(_input.heldTouchCount(), 2);
    _input.handleEvent(key(SDL_KEYUP, SDLK_LEFT));
    _input.handleEvent(key(SDL_KEYUP, SDLK_d));
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_SPACE));
    _input.handleEvent(key(SDL_KEYUP, SDLK_SPACE));

    ASSERT_EQ(_batches.size(), 6u);
    EXPECT_EQ(_batches[0].ids, std::vector<intptr_t>{DesktopInput::kLeftKeyTouchId});
    EXPECT_FLOAT_EQ(_batches[0].xs[0], 135.0f); // a quarter of 540
    EXPECT_FLOAT_EQ(_batches[0].ys[0], 480.0f);
    EXPECT_EQ(_batches[1].ids, std::vector<intptr_t>{DesktopInput::kRightKeyTouchId});
    EXPECT_FLOAT_EQ(_batches[1].xs[0], 405.0f);
    EXPECT_EQ(_batches[2].phase, "ended");
    // Space: both halves in one batch, left then right.
    EXPECT_EQ(_batches[4].phase, "began");
    EXPECT_EQ(_batches[4].ids,
              (std::vector<intptr_t>{DesktopInput::kSpaceLeftTouchId, DesktopInput::kSpaceRightTouchId}));
    EXPECT_EQ(_batches[4].xs, (std::vector<float>{135.0f, 405.0f}));
    EXPECT_EQ(_batches[5].phase, "ended");
    EXPECT_EQ(_batches[5].ids.size(), 2u);
}

// Escape reports press then release to the back sink; while text input is on, key events return
// false and reach neither touches nor back.
TEST_F(DesktopInputTest, EscapeIsTheBackKeyAndTextInputTakesKeys) {
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    _input.handleEvent(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(_back, (std::vector<bool>{true, false}));

    _input.setTextInputActive(true);
    EXPECT_FALSE(_input.handleEvent(key(SDL_KEYDOWN, SDLK_a)));
    EXPECT_FALSE(_input.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE)));
    EXPECT_TRUE(_batches.empty());
    EXPECT_EQ(_back.size(), 2u);
}

// While text input is off, text and editing events return false and backspace adds nothing to the
// text list. Once it is on, editing and text go through, backspace reports only on key-down, and
// return arrives as a newline.
TEST_F(DesktopInputTest, TextEventsAndEditingKeysGoToTheTextSinkOnlyWhileTextInputIsOn) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof(text.text.text));
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "ni", sizeof(editing.edit.text));

    EXPECT_FALSE(_input.handleEvent(text));
    EXPECT_FALSE(_input.handleEvent(editing));
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    EXPECT_TRUE(_typed.empty());

    _input.setTextInputActive(true);
    EXPECT_TRUE(_input.handleEvent(editing));
    EXPECT_TRUE(_input.handleEvent(text));
    EXPECT_TRUE(_input.handleEvent(key(SDL_KEYDOWN, SDLK_BACKSPACE)));
    EXPECT_FALSE(_input.handleEvent(key(SDL_KEYUP, SDLK_BACKSPACE)));
    EXPECT_TRUE(_input.handleEvent(key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_EQ(_typed, (std::vector<std::string>{"editing:ni", "h\xC3\xA9", "backspace", "\n"}));
}

// The a key, the mouse and 12 fingers make 14 held touches. The began batches are cleared so only
// the cancels are counted: 10 then 4. A key released after the cancel is no longer held, so it
// ends nothing.
TEST_F(DesktopInputTest, LosingFocusCancelsEveryHeldTouch) {
    _input.handleEvent(key(SDL_KEYDOWN, SDLK_a));
    _input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 0, 10, 10));
    for (SDL_FingerID f = 0; f < 12; ++f) {
        _input.handleEvent(finger(SDL_FINGERDOWN, 3, f, 0.5f, 0.5f));
    }
    _batches.clear();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    _input.handleEvent(focus);

    // 14 touches go in batches of at most 10.
    ASSERT_EQ(_batches.size(), 2u);
    EXPECT_EQ(_batches[0].phase, "cancelled");
    EXPECT_EQ(_batches[0].ids.size(), 10u);
    EXPECT_EQ(_batches[1].ids.size(), 4u);
    EXPECT_EQ(_input.heldTouchCount(), 0);
    _input.handleEvent(key(SDL_KEYUP, SDLK_a)); // released after the cancel: nothing more
    EXPECT_EQ(_batches.size(), 2u);
}

} // namespace
} // namespace gale
