/*
 * Each factory allocates with nothrow, initializes the duration only when allocation succeeds, and
 * hands the result back through autoreleased. startWithTarget runs the base start first, then
 * reads start values from the node. update(t) sets start + delta × t on the node. clone rebuilds
 * the action from its stored parameters, and reverse negates them or returns null. A FadeIn and a
 * FadeOut made by reverse() are linked: the new one reads the start opacity of the action it
 * undoes at its own start.
 */
#include "scene/ActionNodeProperties.h"

#include "scene/Node.h"
#include "scene/internal/Autoreleased.h"

#include <algorithm>
#include <new>

namespace gale {

using detail::autoreleased;

// --- RotateBy ---

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    // Equal X and Y deltas let update take the single setRotation path whenever the node's two
    // start skews are also equal.
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    auto* action = new (std::nothrow) RotateBy(false, Vec3(deltaAngleX, deltaAngleY, 0.0f));
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy(true, deltaAngle3D);
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The base start still runs for a null target; only the start angle is left as it was.
    if (!target) {
        return;
    }
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle = Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
    }
}

void RotateBy::update(float t) {
    if (!_target) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * t);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * t);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * t);
    }
}

RotateBy* RotateBy::clone() const {
    // A 2-D clone goes through the two-angle overload, so _is3D stays false and z stays 0.
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

// --- MoveBy ---

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy(deltaPosition);
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        // Previous equals start, so the first update sees no outside motion.
        _previousPosition = _startPosition = target->getPosition3D();
    }
}

void MoveBy::update(float t) {
    if (!_target) {
        return;
    }
    Vec3 current = _target->getPosition3D();
    // Outside motion since the last update shifts the start. Example: start (0,0), delta (100,0);
    // t = 0.5 puts the node at (50,0); game code moves it to (60,10); at t = 1 the start becomes
    // (10,10) and the node goes to (110,10).
    _startPosition = _startPosition + (current - _previousPosition);
    Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    _previousPosition = position;
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return create(_duration, -_positionDelta);
}

// --- MoveTo ---

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new (std::nothrow) MoveTo(Vec3(position.x, position.y, 0.0f));
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target) {
        // The offset is computed after MoveBy's start has recorded the current position. Example:
        // end (100,0), node at (40,0) gives delta (60,0).
        _positionDelta = _endPosition - target->getPosition3D();
    }
}

MoveTo* MoveTo::clone() const {
    // The end position's z is always 0, since create only takes a Vec2.
    return create(_duration, Vec2(_endPosition.x, _endPosition.y));
}

// --- ScaleTo ---

ScaleTo* ScaleTo::create(float duration, float scale) {
    auto* action = new (std::nothrow) ScaleTo(scale);
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Each axis gets its own delta. Example: X scale 2 with end 1 gives delta −1, while Y scale 1
    // gives delta 0.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (!_target) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleTo* ScaleTo::clone() const {
    // All three end scales are equal, as the constructor sets them from one value.
    return create(_duration, _endScaleX);
}

ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

// --- FadeTo ---

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    // The from opacity 0 is a placeholder that startWithTarget replaces.
    auto* action = new (std::nothrow) FadeTo(opacity, 0);
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t) {
    if (!_target) {
        return;
    }
    float from = _fromOpacity;
    // Example: from 0 to 255 at t = 0.5 gives 127.5, which the cast truncates to 127.
    float opacity = from + (static_cast<float>(_toOpacity) - from) * t;
    // Progress outside [0, 1] (a caller driving update directly) must not convert out of range.
    opacity = std::clamp(opacity, 0.0f, 255.0f);
    _target->setOpacity(static_cast<std::uint8_t>(opacity));
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const {
    return nullptr;
}

// --- FadeIn ---

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

FadeIn::~FadeIn() = default;

void FadeIn::setReverseAction(FadeTo* action) { _reverseAction = action; }

void FadeIn::startWithTarget(Node* target) {
    // The target opacity is chosen on every start. If the linked FadeOut has never started, its
    // from opacity is the 255 its constructor set, the same as a plain FadeIn.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

FadeIn* FadeIn::clone() const {
    return create(_duration);
}

FadeTo* FadeIn::reverse() const {
    // The FadeOut comes back autoreleased; through its link it keeps a reference to this action.
    FadeOut* action = FadeOut::create(_duration);
    if (action) {
        // reverse() is const, yet the link must own a reference to keep this action alive.
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

// --- FadeOut ---

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

FadeOut::~FadeOut() = default;

void FadeOut::setReverseAction(FadeTo* action) { _reverseAction = action; }

void FadeOut::startWithTarget(Node* target) {
    // If the linked FadeIn has never started, its from opacity is the 0 its constructor set, the
    // same as a plain FadeOut.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::clone() const {
    return create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action) {
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

// --- Place, RemoveSelf ---

Place* Place::create(const Vec2& position) {
    return autoreleased(new (std::nothrow) Place(position));
}

// Progress is ignored: the node is set to the 2-D position in one step.
void Place::update(float) {
    if (_target) {
        _target->setPosition(_position);
    }
}

Place* Place::clone() const {
    return create(_position);
}

Place* Place::reverse() const {
    // Placing at a fixed position is its own reverse.
    return clone();
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return autoreleased(new (std::nothrow) RemoveSelf(cleanup));
}

void RemoveSelf::update(float) {
    if (_target) {
        // This can run inside ActionManager::update. With cleanup set, the node's own actions,
        // this one included, may be removed during this step.
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
    }
}

RemoveSelf* RemoveSelf::clone() const {
    return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::reverse() const {
    return clone();
}

} // namespace gale
