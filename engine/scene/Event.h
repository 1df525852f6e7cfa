// Event - the short-lived objects that carry input and notifications to listeners through the event
// dispatcher: touches, keys, accelerometer samples, focus changes and named custom events. A sender
// builds an event (often on its stack), hands it to `EventDispatcher::dispatchEvent` and destroys it.
// An event never owns what it points at: touches, nodes and user data are borrowed.
#pragma once

#include "core/Ref.h"

#include <cstddef>
#include <string>
#include <vector>

namespace gale {

class Node;
class Touch;
namespace ui {
class Widget;
}

class Event : public Ref {
public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }
    /// No further listener receives this event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    /// A sender that dispatches one event object again and again clears the flag before each dispatch,
    /// so that a listener stopping it once does not stop it for good.
    void resetStopped() { _isStopped = false; }
    /// The node of the listener being called; null for listeners bound to no node. Borrowed.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr; // not retained
};

/// An event known by its name; listeners with that name as their listener ID receive it.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    /// Untyped, not owned; set by the sender before dispatching.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

class EventTouch : public Event {
public:
    static constexpr std::size_t MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    /// Set by the sender before dispatching; BEGAN until then.
    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    /// The touches of this event; the event does not retain them.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }
    /// The same from a plain list; within the capacity the event has, nothing is allocated.
    void setTouches(Touch* const* touches, std::size_t count) { _touches.assign(touches, touches + count); }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

/// A focus change between two widgets; both borrowed and either may be null.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;  // not retained
    ui::Widget* _widgetLoseFocus; // not retained
};

/// One accelerometer sample, already turned to the interface orientation.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(double x, double y, double z, double timestamp) : x(x), y(y), z(z), timestamp(timestamp) {}

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0; // seconds
};

class EventAcceleration : public Event {
public:
    /// Copies the four numbers of the sample.
    explicit EventAcceleration(const Acceleration& acc);

    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
};

class EventKeyboard : public Event {
public:
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_BACK = 6, // the device's back key (Escape on a desktop keyboard)
    };

    /// `isPressed` is true for a key going down, false for a key going up.
    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace gale
