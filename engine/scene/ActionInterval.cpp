/*
 * Timed actions and their composites. step turns time into a clamped progress, and composites pass
 * that progress to retained children through update. Sequence and Repeat track which child or
 * repetition ran last so that jumps in time still start, finish and stop children in order.
 * RepeatForever bypasses update and steps its inner action directly, restarting it and carrying
 * leftover time.
 */
#include "scene/ActionInterval.h"

#include "core/Log.h"
#include "scene/internal/Autoreleased.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace gale {

using detail::autoreleased;

namespace {

// Left fold of a list of actions into nested pairs, the outermost pair holding the last action.
template <class Pair>
Pair* foldPairs(FiniteTimeAction* const* actions, std::size_t count) {
    // The list ends at the first null or at `count`, whichever comes first.
    std::size_t length = 0;
    while (length < count && actions[length]) {
        ++length;
    }
    if (length == 0) {
        return nullptr;
    }
    // A single action is paired with a do-nothing action, so the result is still the composite
    // type.
    if (length == 1) {
        return Pair::createWithTwoActions(actions[0], ExtraAction::create());
    }
    FiniteTimeAction* result = actions[0];
    // With a, b and c this builds Pair(Pair(a, b), c). A pair that fails to build ends the loop
    // and returns null.
    for (std::size_t i = 1; i < length && result; ++i) {
        result = Pair::createWithTwoActions(result, actions[i]);
    }
    return static_cast<Pair*>(result);
}

} // namespace

// --- ActionInterval ---

bool ActionInterval::initWithDuration(float duration) {
    // Keeping the duration above zero lets step and the composites divide by it.
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const {
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    // The first step after a start always reports progress 0 and discards its dt, so the effect
    // begins from its start state.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // With a 2-second duration and 0.5 seconds elapsed, progress is 0.25.
    float progress = _elapsed / std::max(_duration, FLT_EPSILON);
    if (progress < 1.0f) {
        // Negative progress becomes 0. NaN fails the test above and ends up as 1.
        if (!(progress > 0.0f)) {
            progress = 0.0f;
        }
    } else {
        progress = 1.0f; // also catches NaN
    }
    update(progress);
}

// --- ExtraAction ---

ExtraAction* ExtraAction::create() {
    // The action has no duration, so isDone from the base is true at once.
    return autoreleased(new (std::nothrow) ExtraAction());
}

void ExtraAction::update(float) {}

void ExtraAction::step(float) {}

ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

// --- DelayTime ---

DelayTime* DelayTime::create(float duration) {
    DelayTime* action = new (std::nothrow) DelayTime();
    // Initialisation is skipped when allocation fails.
    if (action) {
        action->initWithDuration(duration);
    }
    return autoreleased(action);
}

void DelayTime::update(float) {}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return create(_duration);
}

// --- Sequence ---

Sequence::Sequence(FiniteTimeAction* first, FiniteTimeAction* second)
    : _actions{RefPtr<FiniteTimeAction>(first), RefPtr<FiniteTimeAction>(second)} {
    // A sequence lasts as long as both children together.
    initWithDuration(first->getDuration() + second->getDuration());
}

Sequence::~Sequence() = default;

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Sequence: an action of the pair is null");
        return nullptr;
    }
    return autoreleased(new (std::nothrow) Sequence(first, second));
}

Sequence* Sequence::createFromList(FiniteTimeAction* const* actions, std::size_t count) {
    return foldPairs<Sequence>(actions, count);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    return createFromList(list.data(), list.size());
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // For children of 1 and 3 seconds the split is 1 / 4 = 0.25.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float local;
    if (t < _split) {
        found = 0;
        // A zero-length first child is treated as finished at once.
        local = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Time went backwards: undo the second action before the first runs again.
            _actions[1]->update(0.0f);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // With a split of 0.25 and t = 0.5, the second child is at (0.5 - 0.25) / 0.75, about
        // 0.33.
        local = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // A step that jumped over the whole first action still runs it, from start to end.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    }

    FiniteTimeAction* current = _actions[found].get();
    // A finished second child is not updated again on later steps.
    if (found == _last && current->isDone()) {
        return;
    }
    // A child is started only when it first becomes current, and again after a backwards jump.
    if (found != _last) {
        current->startWithTarget(_target);
    }
    current->update(local);
    _last = found;
}

Sequence* Sequence::clone() const {
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    // The reversed children are paired in swapped order, so the reversed second runs first.
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (!second || !first) {
        log("Sequence: reverse of an action that has none");
        return nullptr;
    }
    return createWithTwoActions(second, first);
}

// --- Spawn ---

Spawn::Spawn(FiniteTimeAction* one, FiniteTimeAction* two) : _one(one), _two(two) {
    // Spawn lasts as long as its longer child.
    initWithDuration(std::max(one->getDuration(), two->getDuration()));
}

Spawn::~Spawn() = default;

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        log("Spawn: an action of the pair is null");
        return nullptr;
    }
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    // Pad the shorter action with a delay so that both halves last the whole spawn.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // The padding sequence can be null, in which case no spawn is built.
    if (!one || !two) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) Spawn(one, two));
}

Spawn* Spawn::createFromList(FiniteTimeAction* const* actions, std::size_t count) {
    return foldPairs<Spawn>(actions, count);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    return createFromList(list.data(), list.size());
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // Both children get the same progress. Padding makes their durations equal, so each sees its
    // own true time.
    _one->update(t);
    _two->update(t);
}

Spawn* Spawn::clone() const {
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    if (!one || !two) {
        log("Spawn: reverse of an action that has none");
        return nullptr;
    }
    return createWithTwoActions(one, two);
}

// --- Repeat ---

Repeat::Repeat(FiniteTimeAction* action, unsigned int times)
    : _times(times), _actionInstant(dynamic_cast<ActionInstant*>(action) != nullptr), _innerAction(action) {
    // The repeat lasts `times` copies of the inner duration.
    initWithDuration(action->getDuration() * static_cast<float>(times));
}

Repeat::~Repeat() = default;

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        log("Repeat: the action is null");
        return nullptr;
    }
    return autoreleased(new (std::nothrow) Repeat(action, times));
}

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    // This is the end of the first repetition in progress terms. For an inner action of 1 second
    // repeated 3 times it is 1 / 3.
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (t < _nextDt) {
        // Still inside the first repetition, the inner progress is t x times wrapped to 0..1, for
        // example t = 0.2 gives 0.6.
        _innerAction->update(std::fmod(t * static_cast<float>(_times), 1.0f));
        return;
    }
    float per = _innerAction->getDuration() / _duration; // share of one repetition
    if (t > _nextDt) {
        // Each repetition that t has passed is finished, stopped and restarted. For t = 0.5 with 1
        // / 3 per repetition, one pass runs, _total becomes 1 and _nextDt becomes 2 / 3, which
        // ends the loop.
        while (_total < _times) {
            _innerAction->update(1.0f);
            ++_total;
            _innerAction->stop();
            _innerAction->startWithTarget(_target);
            _nextDt = per * static_cast<float>(_total + 1);
            if (!(_nextDt < t)) {
                break;
            }
        }
    }
    // The last repetition is counted as the repeat reaches its end.
    if (t >= 1.0f && _total < _times) {
        ++_total;
    }
    // An instant action acts only in the loop above, once per completed repetition.
    if (!_actionInstant) {
        if (_total == _times) {
            _innerAction->update(1.0f);
            _innerAction->stop();
        } else {
            // Progress inside the current repetition, which began at _nextDt - per.
            float local = per > 0.0f ? (t - (_nextDt - per)) / per : 1.0f;
            _innerAction->update(local);
        }
    }
}

bool Repeat::isDone() const {
    // Completion is judged by repetitions rather than by elapsed time.
    return _total == _times;
}

Repeat* Repeat::clone() const {
    return create(_innerAction->clone(), _times);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* reversed = _innerAction->reverse();
    if (!reversed) {
        log("Repeat: reverse of an action that has none");
        return nullptr;
    }
    return create(reversed, _times);
}

// --- RepeatForever ---

RepeatForever::RepeatForever(ActionInterval* action) : _innerAction(action) {}

RepeatForever::~RepeatForever() = default;

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: the action is null");
        return nullptr;
    }
    return autoreleased(new (std::nothrow) RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // The inner action keeps its own clock; RepeatForever's own clock is not advanced.
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        float duration = _innerAction->getDuration();
        // This is the time past the end. An inner action of 1 second that reaches 1.3 leaves 0.3,
        // and anything beyond a full cycle is wrapped.
        float diff = _innerAction->getElapsed() - duration;
        if (diff > duration) {
            diff = std::fmod(diff, duration);
        }
        // Restarting resets the inner clock, so the first step gives update(0) and the second adds
        // the leftover 0.3 for progress 0.3.
        _innerAction->startWithTarget(_target);
        _innerAction->step(0.0f); // the restart's first step: update(0)
        _innerAction->step(diff);  // carry the time past the end into the new cycle
    }
}

bool RepeatForever::isDone() const {
    return false;
}

// This does nothing, since step drives the inner action directly and never calls update.
void RepeatForever::update(float) {}

RepeatForever* RepeatForever::clone() const {
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* reversed = _innerAction->reverse();
    if (!reversed) {
        log("RepeatForever: reverse of an action that has none");
        return nullptr;
    }
    return create(reversed);
}

} // namespace gale
