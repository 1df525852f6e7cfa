#include "scene/Action.h"

#include "core/StringUtils.h"
#include "scene/Node.h"
#include "scene/internal/Autoreleased.h"

#include <new>

namespace gale {

using detail::autoreleased;

std::string Action::getDescription() const {
    return formatString("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _startTarget = target;
    _target = target;
}

void Action::stop() {
    _target = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

bool ActionInstant::isDone() const {
    return true;
}

void ActionInstant::step(float) {
    update(1.0f);
}

CallFunc* CallFunc::create(const std::function<void()>& function) {
    return autoreleased(new (std::nothrow) CallFunc(function));
}

void CallFunc::execute() {
    if (_function) {
        _function();
    }
}

void CallFunc::update(float) {
    execute();
}

CallFunc* CallFunc::clone() const {
    return create(_function);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

Place* Place::create(const Vec2& position) {
    return autoreleased(new (std::nothrow) Place(position));
}

void Place::update(float) {
    if (_target) {
        _target->setPosition(_position);
    }
}

Place* Place::clone() const {
    return create(_position);
}

Place* Place::reverse() const {
    return clone();
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return autoreleased(new (std::nothrow) RemoveSelf(cleanup));
}

void RemoveSelf::update(float) {
    if (_target) {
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
