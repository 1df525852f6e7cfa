// Action - the contract every action keeps with the action manager and with composite actions:
// started once on a target node, stepped once per frame with the frame's delta time, asked whether
// it is done, then stopped. Also the instant actions, which act in their first step (those that change
// their node, Place and RemoveSelf, are with the node-property actions). Actions here know nodes only
// by pointer and never retain them; the manager keeps nodes alive.
#pragma once

#include "core/Ref.h"
#include "core/Vec2.h"

#include <functional>
#include <string>

namespace gale {

class Node;

/// Anything that can copy itself. The copy is autoreleased (Ref.h states the ownership rules).
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

class Action : public Ref, public Clonable {
public:
    /// Every action describes itself as "<Action | Tag = n" (there is no closing bracket).
    virtual std::string getDescription() const;
    /// A new autoreleased action of the same kind and content; null in the base.
    Action* clone() const override;
    /// A new autoreleased action that undoes this one, or null when there is none.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    /// Makes `target` both the start target and the current target.
    virtual void startWithTarget(Node* target);
    /// Clears the current target; the start target stays.
    virtual void stop();
    /// Advances by `dt` seconds.
    virtual void step(float dt);
    /// Applies the effect at `progress` (0 start, 1 end).
    virtual void update(float progress);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getStartTarget() const { return _startTarget; }
    void setStartTarget(Node* target) { _startTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _startTarget = nullptr; // not retained: the node the action was started on
    Node* _target = nullptr;      // not retained: null before the start and after stop
    int _tag = -1;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f; // seconds
};

/// An action with no duration: its first step applies the effect once and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override;
    /// Calls update(1); the delta time is not used.
    void step(float dt) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;
};

/// Calls a function when run.
class CallFunc : public ActionInstant {
public:
    /// Keeps a copy of `function`; an empty function makes an action that does nothing.
    static CallFunc* create(const std::function<void()>& function);

    /// Calls the function when it is not empty.
    virtual void execute();
    void update(float progress) override;
    CallFunc* clone() const override;
    /// A copy: calling back has no opposite.
    CallFunc* reverse() const override;

private:
    explicit CallFunc(const std::function<void()>& function) : _function(function) {}

    std::function<void()> _function;
};

} // namespace gale
