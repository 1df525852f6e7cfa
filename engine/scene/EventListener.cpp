/*
 * Defines the fixed listener IDs and builds each listener kind. Every create allocates with
 * nothrow new, runs that kind's init, and passes the result to finishCreate, which either
 * autoreleases it or deletes it and returns null. Each init stores its own callbacks and then
 * calls the base init, which sets the kind, ID and event callback. The keyboard, acceleration and
 * custom kinds route the base event callback through a lambda that captures this, casts the event
 * and forwards it to their callbacks. The touch kinds pass an empty callback. clone makes a fresh
 * listener through create and copies the callbacks into it.
 */
#include "scene/EventListener.h"

#include <cstddef>
#include <new>

namespace gale {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__ge_touch_one_by_one";
const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__ge_touch_all_at_once";
const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__ge_keyboard";
const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__ge_acceleration";

namespace {
// Autoreleases a listener that was made and initialised; frees one whose initialisation failed.
template <class T> T* finishCreate(T* listener, bool initialised) {
    // When the allocation failed, the caller passes initialised as false, so a null listener lands
    // on the delete below, which does nothing for null.
    if (listener && initialised) {
        // The caller gets an autoreleased object; anything that keeps it, such as the dispatcher
        // once it is added, must retain it.
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}
} // namespace

bool EventListener::init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback) {
    _onEvent = std::move(callback);
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    // A new listener starts paused and unregistered; the dispatcher, a friend class, is the one
    // that changes these flags.
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() {
    // An empty std::function converts to false, so a listener built with a null event callback
    // reads as unavailable.
    return static_cast<bool>(_onEvent);
}

// ---- Touch, one by one ----

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    // The && keeps init from running on a null pointer when new fails.
    return finishCreate(listener, listener && listener->init());
}

bool EventListenerTouchOneByOne::init() {
    // Room for a few fingers up front, so that the first touch it claims (in the middle of a run, say)
    // allocates nothing.
    constexpr std::size_t kFingersKept = 4;
    _claimedTouches.reserve(kFingersKept);
    // The event callback is empty for this kind, so the base checkAvailable would say false; the
    // override below tests onTouchBegan instead.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() {
    // Only onTouchBegan is required: a finger is claimed through its answer, so a listener without
    // it could never receive the later phases.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    // If create fails, this returns null and copies nothing.
    EventListenerTouchOneByOne* copy = create();
    if (copy) {
        copy->onTouchBegan = onTouchBegan;
        copy->onTouchMoved = onTouchMoved;
        copy->onTouchEnded = onTouchEnded;
        copy->onTouchCancelled = onTouchCancelled;
        // The vector holds raw pointers, so after the copy both listeners list the same claimed
        // fingers.
        copy->_claimedTouches = _claimedTouches;
        copy->_needSwallow = _needSwallow;
    }
    return copy;
}

// ---- Touch, all at once ----

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    return finishCreate(listener, listener && listener->init());
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    // Any one callback is enough here, unlike the one-by-one kind.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    EventListenerTouchAllAtOnce* copy = create();
    if (copy) {
        copy->onTouchesBegan = onTouchesBegan;
        copy->onTouchesMoved = onTouchesMoved;
        copy->onTouchesEnded = onTouchesEnded;
        copy->onTouchesCancelled = onTouchesCancelled;
    }
    return copy;
}

// ---- Keyboard ----

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    return finishCreate(listener, listener && listener->init());
}

bool EventListenerKeyboard::init() {
    // `this` outlives its own callback: the listener owns it.
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        // A pressed event goes only to onKeyPressed and any other event goes to onKeyReleased; an
        // empty callback turns that event into a no-op.
        if (keyEvent->isPressed()) {
            if (onKeyPressed) {
                onKeyPressed(keyEvent->getKeyCode(), event);
            }
        } else if (onKeyReleased) {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::checkAvailable() {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
    }
    return copy;
}

// ---- Acceleration ----

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    return finishCreate(listener, listener && listener->init(callback));
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // The callback is stored before the base init, and the lambda reads the public field on each
    // event, so replacing it later changes what is called.
    onAccelerationEvent = callback;
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
        if (onAccelerationEvent) {
            onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
        }
    });
}

bool EventListenerAcceleration::checkAvailable() {
    return static_cast<bool>(onAccelerationEvent);
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    // The clone takes the current callback through create, so an empty callback gives a clone that
    // checkAvailable rejects.
    return create(onAccelerationEvent);
}

// ---- Custom ----

EventListenerCustom* EventListenerCustom::create(const ListenerID& eventName, const CustomCallback& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    return finishCreate(listener, listener && listener->init(eventName, callback));
}

bool EventListenerCustom::init(const ListenerID& eventName, const CustomCallback& callback) {
    // The lambda reads this member on each event; the static_cast requires that the event is an
    // EventCustom.
    _onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, eventName, [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    });
}

bool EventListenerCustom::checkAvailable() {
    // The base init is always given a non-empty lambda here, so in effect this tests
    // _onCustomEvent.
    return EventListener::checkAvailable() && _onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone() {
    // The clone listens under the same event name, which is taken from _listenerID.
    return create(_listenerID, _onCustomEvent);
}

} // namespace gale
