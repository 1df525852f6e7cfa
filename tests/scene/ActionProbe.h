// Test actions that record what is done to them, for the action and action-manager tests.
#pragma once

#include "core/StringUtils.h"
#include "scene/ActionInterval.h"

#include <functional>
#include <string>
#include <vector>

namespace gale::test {

/// An interval action that logs "name start", "name <progress>" and "name stop" and counts how many
/// exist. Its reverse is named "name'", or null when built without one.
class Probe : public ActionInterval {
public:
    static Probe* create(float duration, std::string name, std::vector<std::string>* log, bool reversible = true) {
        auto* probe = new Probe(std::move(name), log, reversible);
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    ~Probe() override { --alive; }

    void startWithTarget(Node* target) override {
        record(" start");
        ActionInterval::startWithTarget(target);
    }
    void update(float t) override {
        record(formatString(" %.4f", t));
        if (onUpdate) {
            onUpdate();
        }
    }
    void stop() override {
        record(" stop");
        if (onStop) {
            onStop();
        }
        ActionInterval::stop();
    }
    Probe* clone() const override { return create(_duration, _name, _log, _reversible); }
    Probe* reverse() const override { return _reversible ? create(_duration, _name + "'", _log) : nullptr; }

    std::function<void()> onUpdate; // runs after each update is logged
    std::function<void()> onStop;   // runs before the base stop clears the target
    static inline int alive = 0;

private:
    Probe(std::string name, std::vector<std::string>* log, bool reversible)
        : _name(std::move(name)), _log(log), _reversible(reversible) {
        ++alive;
    }
    void record(const std::string& what) { _log->push_back(_name + what); }

    std::string _name;
    std::vector<std::string>* _log;
    bool _reversible;
};

/// Runs `action` the way the action manager does: start, then one step per dt until it is done,
/// then stop. Returns the number of steps taken.
inline int drive(Action* action, const std::vector<float>& dts, Node* target = nullptr) {
    action->startWithTarget(target);
    int steps = 0;
    for (float dt : dts) {
        action->step(dt);
        ++steps;
        if (action->isDone()) {
            action->stop();
            break;
        }
    }
    return steps;
}

} // namespace gale::test
