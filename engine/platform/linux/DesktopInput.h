// DesktopInput - turns a desktop's input into the touches and keys of the device. SDL finger
// events are real multi-touch; the mouse is one touch and its wheel a scroll; Left or A holds a touch
// on the left half of the view, Right or D on the right half, Space both halves in one batch; Escape
// is the back key.
// While text input is on, keys are text instead: SDL's text and composition events and Backspace go
// to the text sink. It takes SDL events and calls out, so it runs without a window (tests feed
// synthetic events).
#pragma once

#include <cstdint>
#include <functional>
#include <map>

union SDL_Event;

namespace gale {

class DesktopInput {
public:
    /// Where touches go: the four phases of a batch, positions in pixels of the view.
    struct Sink {
        std::function<void(int, const intptr_t[], const float[], const float[])> began;
        std::function<void(int, const intptr_t[], const float[], const float[])> moved;
        std::function<void(int, const intptr_t[], const float[], const float[])> ended;
        std::function<void(int, const intptr_t[], const float[], const float[])> cancelled;
        /// Escape (or the AC Back key) went down (true) or up (false).
        std::function<void(bool pressed)> back;
        /// Typed text, UTF-8 (Return types "\n"); only while text input is on.
        std::function<void(const char* text)> text;
        /// The input method's text being composed (empty: the composition ended).
        std::function<void(const char* text)> editing;
        /// Backspace while text input is on.
        std::function<void()> deleteBackward;
        /// The mouse wheel turned by `lines` notches (fractions from a touchpad): positive scrolls
        /// towards what lies above, as the desktop's scrolling direction has it.
        std::function<void(float lines)> wheel;
    };

    // Identifiers of the touches that stand in for fingers; a real finger's never equals these.
    static constexpr intptr_t kMouseTouchId = 1;
    static constexpr intptr_t kLeftKeyTouchId = 2;
    static constexpr intptr_t kRightKeyTouchId = 3;
    static constexpr intptr_t kSpaceLeftTouchId = 4;
    static constexpr intptr_t kSpaceRightTouchId = 5;

    explicit DesktopInput(Sink sink) : _sink(std::move(sink)) {}

    /// The view's size in pixels and its pixels per window point (mouse positions are in points).
    void setViewSize(float widthInPixels, float heightInPixels, float contentScale);
    /// While on, key presses are text and do not stand in for touches or the back key.
    void setTextInputActive(bool active) { _textInput = active; }

    /// Maps one event; true when it was a touch, key or focus event this class used.
    bool handleEvent(const SDL_Event& event);
    /// Cancels every held touch in one batch (the window lost focus).
    void cancelAll();

    /// The touches held now: fingers, the mouse and the keys' touches.
    int heldTouchCount() const { return static_cast<int>(_held.size()); }
    /// The identifier a finger of a touch device gets.
    static intptr_t fingerTouchId(std::int64_t touchId, std::int64_t fingerId);

private:
    struct Point {
        float x = 0;
        float y = 0;
    };
    void begin(int count, const intptr_t ids[], const Point points[]);
    void move(intptr_t id, Point point);
    void end(int count, const intptr_t ids[], const Point points[]);
    bool handleKey(const SDL_Event& event, bool down);
    bool handleTextKey(const SDL_Event& event, bool down);

    Sink _sink;
    float _width = 0;  // pixels
    float _height = 0; // pixels
    float _contentScale = 1.0f;
    bool _textInput = false;
    std::map<intptr_t, Point> _held; // held touch -> last position (pixels)
};

} // namespace gale
