/*
 * Base action behaviour: no copy or reverse, done at once, and a start that sets both targets,
 * plus instant actions and the function-calling action. An instant action's step forwards to
 * update(1), where CallFunc calls its function.
 */
#include "scene/Action.h"

#include "core/StringUtils.h"
#include "scene/internal/Autoreleased.h"

#include <new>

namespace gale {

using detail::autoreleased;

std::string Action::getDescription() const {
    return formatString("<Action | Tag = %d", _tag);
}

// Kinds that can be copied override this. The base gives callers null to check for.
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

// The delta time is ignored, since an instant action acts fully in one step.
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

// A new copy rather than this object, so the reverse can run on its own.
CallFunc* CallFunc::reverse() const {
    return clone();
}

} // namespace gale
