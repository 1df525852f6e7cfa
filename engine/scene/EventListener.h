// EventListener - the receivers of events: a kind, the listener ID the dispatcher files it under,
// the callbacks, and the flags the dispatcher reads before each call (registered, paused, enabled,
// fixed priority, bound node). One class per listener kind follows the base. Listeners are created
// autoreleased; the dispatcher retains them while they are added. The bound node is borrowed and
// watched: once it dies the listener reads as bound to nothing.
#pragma once

#include "core/Ref.h"
#include "core/WeakRef.h"
#include "scene/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace gale {

class EventDispatcher;
class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };
    using ListenerID = std::string;

    /// Whether the listener has what it needs to be called; the dispatcher refuses one that has not.
    /// The base answer: the event callback is set.
    virtual bool checkAvailable() = 0;
    /// A new autoreleased listener of the same kind with the same callbacks; null on failure.
    virtual EventListener* clone() = 0;

    /// A disabled listener stays registered but receives nothing.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    /// True while the listener belongs to a dispatcher (cleared at once on removal).
    bool isRegistered() const { return _isRegistered; }
    /// True while the node it is bound to is not running.
    bool isPaused() const { return _paused; }
    /// 0 for a listener bound to a node; otherwise its place among the fixed-priority listeners.
    int getFixedPriority() const { return _fixedPriority; }
    /// The node the listener is bound to, or null (also once that node has begun to die). Borrowed.
    Node* getAssociatedNode() const { return _node.get(); }

protected:
    EventListener() = default;
    /// Stores the kind, the ID and the event callback; unregistered, paused, enabled. Returns true.
    bool init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback);

    std::function<void(Event*)> _onEvent; // empty for the touch kinds, which the dispatcher calls directly
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    // Not retained. The dispatcher files listeners under its address, which it still finds by
    // while the node is dying.
    WeakRef<Node> _node;
    bool _paused = true;
    bool _isEnabled = true;

    friend class EventDispatcher;
};

/// Touches one finger at a time: a finger is claimed when onTouchBegan answers true, and only the
/// claimer receives its later phases. A swallowing listener keeps a claimed finger from every
/// listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ge_touch_one_by_one"

    /// All callbacks empty; null on failure.
    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    /// The fingers this listener claimed and that have not ended yet (borrowed).
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    /// onTouchBegan is set.
    bool checkAvailable() override;
    /// Copies the callbacks, the claimed touches and the swallow flag.
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    EventListenerTouchOneByOne() = default;
    bool init();

    std::vector<Touch*> _claimedTouches; // not retained: the GL view owns the touches
    bool _needSwallow = false;

    friend class EventDispatcher;
};

/// Touches all at once: each phase hands over every finger no single-touch listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ge_touch_all_at_once"
    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    /// Any of the four callbacks is set.
    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() = default;
    bool init();
};

class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ge_keyboard"
    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    /// Either callback is set.
    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

private:
    EventListenerKeyboard() = default;
    bool init();
};

class EventListenerAcceleration : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ge_acceleration"
    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    /// Null on failure.
    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    /// The callback is set: a listener made with an empty one is never added.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    AccelerationCallback onAccelerationEvent;

private:
    EventListenerAcceleration() = default;
    bool init(const AccelerationCallback& callback);
};

/// Receives the custom events whose name is its listener ID.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    /// Null on failure.
    static EventListenerCustom* create(const ListenerID& eventName, const CustomCallback& callback);

    /// The event callback and the custom callback are both set.
    bool checkAvailable() override;
    EventListenerCustom* clone() override;

private:
    EventListenerCustom() = default;
    bool init(const ListenerID& eventName, const CustomCallback& callback);

    CustomCallback _onCustomEvent;
};

} // namespace gale
