/*
 * Turns SDL events into batched touch phases, keys and text for the Sink callbacks. handleEvent
 * dispatches by event type; fingers, the mouse and the touch keys all go through begin, move and
 * end, which keep _held, the map from each held touch to its last position. Only held touches move
 * or end, so a touch reported twice, or released without a press, reaches the sink once or not at
 * all. setViewSize must come before input, since finger and key positions scale by the view size.
 * While text input is on, keys go to handleTextKey instead of making touches.
 */
#include "platform/linux/DesktopInput.h"

#include "platform/linux/SDLFunctions.h"

#include <vector>

namespace gale {

void DesktopInput::setViewSize(float widthInPixels, float heightInPixels, float contentScale) {
    _width = widthInPixels;
    _height = heightInPixels;
    // A scale of zero or below becomes 1, so mouse points are never collapsed onto the origin.
    _contentScale = contentScale > 0 ? contentScale : 1.0f;
}

intptr_t DesktopInput::fingerTouchId(std::int64_t touchId, std::int64_t fingerId) {
    // Device and finger packed together; bit 62 keeps it clear of the stand-in identifiers.
    const auto packed = (static_cast<std::uint64_t>(touchId) << 32) ^ static_cast<std::uint64_t>(fingerId);
    // Bit 63 is cleared and bit 62 set, so the value stays positive and never equals the key
    // identifiers 1 to 5. Example: touchId 1, fingerId 2 packs to 0x100000002 and returns
    // 0x4000000100000002.
    return static_cast<intptr_t>((packed & ~(std::uint64_t{3} << 62)) | (std::uint64_t{1} << 62));
}

void DesktopInput::begin(int count, const intptr_t ids[], const Point points[]) {
    std::vector<intptr_t> batchIds;
    std::vector<float> xs;
    std::vector<float> ys;
    for (int i = 0; i < count; ++i) {
        // A touch already held is skipped, so a second press report does not begin it again.
        if (_held.count(ids[i]) != 0) {
            continue;
        }
        _held[ids[i]] = points[i];
        batchIds.push_back(ids[i]);
        xs.push_back(points[i].x);
        ys.push_back(points[i].y);
    }
    // The sink is called only when at least one touch is new.
    if (!batchIds.empty() && _sink.began) {
        _sink.began(static_cast<int>(batchIds.size()), batchIds.data(), xs.data(), ys.data());
    }
}

void DesktopInput::move(intptr_t id, Point point) {
    auto found = _held.find(id);
    // An id not held is ignored; mouse motion with no button pressed reaches no sink this way.
    if (found == _held.end()) {
        return;
    }
    found->second = point;
    if (_sink.moved) {
        _sink.moved(1, &id, &point.x, &point.y);
    }
}

void DesktopInput::end(int count, const intptr_t ids[], const Point points[]) {
    std::vector<intptr_t> batchIds;
    std::vector<float> xs;
    std::vector<float> ys;
    for (int i = 0; i < count; ++i) {
        auto found = _held.find(ids[i]);
        // Only held touches end; a release whose press was never seen is dropped.
        if (found == _held.end()) {
            continue;
        }
        _held.erase(found);
        batchIds.push_back(ids[i]);
        xs.push_back(points[i].x);
        ys.push_back(points[i].y);
    }
    if (!batchIds.empty() && _sink.ended) {
        _sink.ended(static_cast<int>(batchIds.size()), batchIds.data(), xs.data(), ys.data());
    }
}

void DesktopInput::cancelAll() {
    if (_held.empty()) {
        return;
    }
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const auto& [id, point] : _held) {
        ids.push_back(id);
        xs.push_back(point.x);
        ys.push_back(point.y);
    }
    // _held is emptied before the sink runs, so a callback that feeds input back starts from no
    // held touches.
    _held.clear();
    // The GL view takes at most 10 touches per batch.
    constexpr std::size_t kBatch = 10;
    // Example: 23 held touches go out as batches of 10, 10 and 3.
    for (std::size_t first = 0; first < ids.size() && _sink.cancelled; first += kBatch) {
        const std::size_t count = std::min(kBatch, ids.size() - first);
        _sink.cancelled(static_cast<int>(count), ids.data() + first, xs.data() + first, ys.data() + first);
    }
}

bool DesktopInput::handleTextKey(const SDL_Event& event, bool down) {
    // Releases return false; other keys also return false so their characters come through
    // SDL_TEXTINPUT instead.
    if (!down) {
        return false;
    }
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        if (_sink.deleteBackward) {
            _sink.deleteBackward();
        }
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // Return produces no text event; the device keyboard types a line break.
        if (_sink.text) {
            _sink.text("\n");
        }
        return true;
    default:
        return false;
    }
}

bool DesktopInput::handleKey(const SDL_Event& event, bool down) {
    if (_textInput) {
        return handleTextKey(event, down);
    }
    const SDL_Keycode key = event.key.keysym.sym;
    // Auto-repeat is taken but begins nothing, because the touch is already held from the first
    // press.
    if (down && event.key.repeat != 0) {
        return true;
    }
    // Example: an 800 by 600 view puts the left touch at (200, 300) and the right one at (600,
    // 300).
    const Point left{_width * 0.25f, _height * 0.5f};
    const Point right{_width * 0.75f, _height * 0.5f};
    switch (key) {
    case SDLK_LEFT:
    case SDLK_a:
        down ? begin(1, &kLeftKeyTouchId, &left) : end(1, &kLeftKeyTouchId, &left);
        return true;
    case SDLK_RIGHT:
    case SDLK_d:
        down ? begin(1, &kRightKeyTouchId, &right) : end(1, &kRightKeyTouchId, &right);
        return true;
    case SDLK_SPACE: {
        // Space uses its own pair of ids, so it can be held together with Left or Right as
        // separate touches.
        const intptr_t ids[] = {kSpaceLeftTouchId, kSpaceRightTouchId};
        const Point points[] = {left, right};
        down ? begin(2, ids, points) : end(2, ids, points);
        return true;
    }
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        if (_sink.back) {
            _sink.back(down);
        }
        return true;
    default:
        return false;
    }
}

bool DesktopInput::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // A finger SDL made up from the mouse is already a mouse touch.
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) {
            return false;
        }
        const intptr_t id = fingerTouchId(event.tfinger.touchId, event.tfinger.fingerId);
        // SDL gives finger positions from 0 to 1 across the window, so they are scaled to view
        // pixels.
        const Point point{event.tfinger.x * _width, event.tfinger.y * _height};
        if (event.type == SDL_FINGERDOWN) {
            begin(1, &id, &point);
        } else if (event.type == SDL_FINGERMOTION) {
            move(id, point);
        } else {
            end(1, &id, &point);
        }
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // A touch SDL made up as the mouse is already a finger.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return false;
        }
        // Mouse positions are in window points; with a content scale of 2, (100, 50) becomes (200,
        // 100).
        const Point point{static_cast<float>(event.button.x) * _contentScale,
                          static_cast<float>(event.button.y) * _contentScale};
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            begin(1, &kMouseTouchId, &point);
        } else {
            end(1, &kMouseTouchId, &point);
        }
        if (const SDLFunctions* sdl = sdlFunctions()) {
            // The mouse is captured while the button is down, so a release outside the window
            // still ends the touch.
            sdl->captureMouse(event.type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        move(kMouseTouchId, Point{static_cast<float>(event.motion.x) * _contentScale,
                                  static_cast<float>(event.motion.y) * _contentScale});
        return true;
    case SDL_MOUSEWHEEL:
        // As the desktop reports it: a user who chose natural scrolling gets it here too.
        if (event.wheel.preciseY != 0 && _sink.wheel) {
            _sink.wheel(event.wheel.preciseY);
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return handleKey(event, event.type == SDL_KEYDOWN);
    case SDL_TEXTINPUT:
        if (!_textInput) {
            return false;
        }
        if (_sink.text) {
            _sink.text(event.text.text);
        }
        return true;
    case SDL_TEXTEDITING:
        if (!_textInput) {
            return false;
        }
        if (_sink.editing) {
            _sink.editing(event.edit.text);
        }
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            // No touch may stay held while the window cannot see its release.
            cancelAll();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace gale
