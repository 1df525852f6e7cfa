// ActionInterval - actions that spread their effect over a duration, the timing rule they share,
// and the composites that build choreography from other actions: one after another (Sequence),
// together (Spawn), n times (Repeat), without end (RepeatForever), plus the pause (DelayTime).
// Composites retain their children and drive them through `update` with a progress value.
#pragma once

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "scene/Action.h"

#include <cstddef>

namespace gale {

class ActionInterval : public FiniteTimeAction {
public:
    /// Seconds counted since the start; the step right after a start counts nothing.
    float getElapsed() const { return _elapsed; }

    /// True once the elapsed time reaches the duration.
    bool isDone() const override;
    /// The base start, then the clock is reset so that the next step gives update(0).
    void startWithTarget(Node* target) override;
    /// The first step after a start discards its dt and calls update(0); later steps add dt and call
    /// update with elapsed / duration clamped to [0, 1].
    void step(float dt) override;
    void update(float progress) override = 0;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    /// Stores the duration (exactly 0 becomes FLT_EPSILON, so it never divides by zero) and resets
    /// the clock.
    bool initWithDuration(float duration);

    float _elapsed = 0.0f; // seconds
    bool _firstTick = true;
};

/// Does nothing and is done at once; pads a one-action sequence or spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    void update(float progress) override;
    void step(float dt) override;
    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
};

/// Waits for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float progress) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

/// Runs its actions one after the other. Each child is started when it becomes current and stopped
/// when it ends; a step that crosses into the second child first runs the first one to its end.
class Sequence : public ActionInterval {
public:
    /// Null when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    /// The actions folded from the left into nested two-action sequences; the list ends at the last
    /// argument or at the first null. One action is paired with an ExtraAction. Null when the first
    /// action is null.
    template <class... Rest> static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        FiniteTimeAction* const actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFromList(actions, sizeof...(Rest) + 1);
    }
    /// The same over the elements in order; null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    Sequence* clone() const override;
    /// The reversed second action followed by the reversed first; null when either has no reverse.
    Sequence* reverse() const override;

private:
    Sequence(FiniteTimeAction* first, FiniteTimeAction* second);
    static Sequence* createFromList(FiniteTimeAction* const* actions, std::size_t count);

    RefPtr<FiniteTimeAction> _actions[2];
    float _split = 0.0f;           // progress at which the second action begins
    int _last = -1;                // action that ran last: -1 none, 0 first, 1 second
};

/// Runs its actions together. The shorter one is followed by a delay, so both halves last the
/// whole duration and the shorter one holds its end state.
class Spawn : public ActionInterval {
public:
    /// Null when either action is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    /// As Sequence::create, folding with Spawn::createWithTwoActions.
    template <class... Rest> static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        FiniteTimeAction* const actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFromList(actions, sizeof...(Rest) + 1);
    }
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);

    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    Spawn* clone() const override;
    /// Null when either action has no reverse.
    Spawn* reverse() const override;

private:
    Spawn(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* createFromList(FiniteTimeAction* const* actions, std::size_t count);

    RefPtr<FiniteTimeAction> _one;
    RefPtr<FiniteTimeAction> _two;
};

/// Runs its action `times` times, restarting it after each repetition. An instant action runs once
/// per repetition, all of them in the step that ends the repeat.
class Repeat : public ActionInterval {
public:
    /// Null when the action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    FiniteTimeAction* getInnerAction() const { return _innerAction.get(); }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    /// True once every repetition has completed.
    bool isDone() const override;
    Repeat* clone() const override;
    /// The reversed action the same number of times; null when the action has no reverse.
    Repeat* reverse() const override;

private:
    Repeat(FiniteTimeAction* action, unsigned int times);

    unsigned int _times;
    unsigned int _total = 0;  // completed repetitions
    float _nextDt = 0.0f;     // progress at which the current repetition ends
    bool _actionInstant;
    RefPtr<FiniteTimeAction> _innerAction;
};

/// Runs its action again and again, carrying the time past the end of one cycle into the next.
/// Never done; stopping it leaves the inner action as it is.
class RepeatForever : public ActionInterval {
public:
    /// Null when the action is null.
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return _innerAction.get(); }

    void startWithTarget(Node* target) override;
    /// Steps the inner action with time (its own first-step rule included) and restarts it when done.
    void step(float dt) override;
    bool isDone() const override;
    void update(float progress) override;
    RepeatForever* clone() const override;
    /// Null when the inner action has no reverse.
    RepeatForever* reverse() const override;

private:
    explicit RepeatForever(ActionInterval* action);

    RefPtr<ActionInterval> _innerAction;
};

} // namespace gale
