// Scheduler - runs game logic in time: per-frame callbacks ordered by priority, and timers that call
// a member function of a target at an interval, a number of times, after an optional delay. It also
// carries the queue of functions other threads hand to the main thread. The director owns one and
// calls `update` once per frame. Depends only on Ref; targets are keys and are never retained. Timer
// targets, and update targets that are Ref objects, are watched: one that dies without unscheduling
// is never called again, and its entries go at the next update.
#pragma once

#include "core/Ref.h"
#include "core/WeakRef.h"

#include <climits>
#include <functional>
#include <list>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace gale {

class Scheduler;

/// A timer selector: a member function of the target, given the time accumulated since its last call.
using SEL_SCHEDULE = void (Ref::*)(float);

/// Repeat count of a timer that never ends on its own.
constexpr unsigned int kRepeatForever = UINT_MAX - 1;

/// One scheduled call. The first `update` after scheduling only arms the timer; a timer with repeat
/// n fires n + 1 times and then cancels itself. An interval trigger drops the time over the interval
/// (no catching up); the delay trigger keeps it.
class Timer : public Ref {
public:
    /// Advances the timer by `dt` seconds, triggering and cancelling it as due.
    void update(float dt);
    /// Calls the target with the elapsed time.
    virtual void trigger() = 0;
    /// Removes this timer from its scheduler.
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer() = default;
    void setupTimer(Scheduler* scheduler, float interval, unsigned int repeat, float delay);

    Scheduler* _scheduler = nullptr; // not retained: the scheduler owns its timers
    float _elapsed = -1.0f;          // -1 until the first update arms the timer (seconds)
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;    // seconds
    float _interval = 0.0f; // seconds

private:
    friend class Scheduler;
    // Set when the scheduler drops the timer, so a timer removed by its own callback does not
    // cancel a fresh timer scheduled there under the same selector.
    bool _unscheduled = false;
};

/// A timer that calls `selector` on `target` while the target lives. The target is not retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval,
                        unsigned int repeat, float delay);

    void trigger() override;
    void cancel() override;

    SEL_SCHEDULE getSelector() const { return _selector; }
    /// Null once the target has died.
    Ref* getTarget() const { return _target.get(); }

private:
    WeakRef<Ref> _target;
    SEL_SCHEDULE _selector; // may be null: then trigger does nothing
};

class Scheduler : public Ref {
public:
    /// Priority of the action manager's per-frame callback: before every other callback.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    /// Unschedules everything.
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    /// Multiplies the delta time given to every callback and timer.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    /// Runs one frame: per-frame callbacks (negative, zero, positive priority), then timers in the
    /// order their targets got their first timer, then the functions handed to the main thread.
    void update(float dt);

    /// Schedules `selector` on `target` every `interval` seconds, `repeat` + 1 times, after `delay`.
    /// When the target already has a timer for the selector, only its interval changes. A new target
    /// starts paused when `paused` is set; a known target keeps its paused state.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay, bool paused);
    /// The same, repeating forever without delay.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    /// Removes the target's timer for `selector`. Safe from inside that timer's own call.
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    /// Gives `target` a per-frame callback at `priority`. Calls for a target that already has one
    /// keep its callback and set the paused flag; a different priority moves the entry (after the
    /// current pass when called from inside `update`).
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);

    /// Calls `target->update(dt)` every frame at `priority`. A Ref target that dies while scheduled
    /// is not called again.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        Ref* watched = nullptr;
        if constexpr (std::is_convertible_v<T*, Ref*>) {
            watched = target;
        }
        fileUpdate([target](float dt) { target->update(dt); }, target, watched, priority, paused);
    }

    /// Removes the target's per-frame callback. Inside `update` it only stops it from running; the
    /// entry goes at the end of the pass.
    void unscheduleUpdate(void* target);
    /// Removes every timer and the per-frame callback of `target`.
    void unscheduleAllForTarget(void* target);
    /// Removes every timer, and the per-frame callbacks whose priority is at least `minPriority`.
    void unscheduleAllWithMinPriority(int minPriority);
    /// Removes everything, including system callbacks.
    void unscheduleAll();

    /// Pause or resume the timers and the per-frame callback of `target`; they keep their time.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    /// Queues `function` to run on the main thread at the end of the next `update`. Any thread.
    void performFunctionInMainThread(std::function<void()> function);

private:
    struct ListEntry {
        std::function<void(float)> callback;
        void* target; // key only, not retained
        int priority;
        bool paused;
        bool markedForDeletion;
        bool refilePending; // priority changed inside `update`: move to `refilePriority` after the pass
        int refilePriority;
        WeakRef<Ref> watched; // the target when it is a Ref (scheduleUpdate), else empty
    };
    using UpdateList = std::list<ListEntry>;
    struct HashUpdateEntry {
        UpdateList* list;
        UpdateList::iterator entry;
    };

    struct HashTimerEntry {
        void* target;                // key only, not retained
        WeakRef<Ref> watched;        // the same target: expired once it died without unscheduling
        std::vector<Timer*> timers;  // retained, in the order they were scheduled
        int timerIndex = 0;          // timer being run by `update`; may go to -1 when it removes itself
        Timer* currentTimer = nullptr;
        bool currentTimerSalvaged = false;
        bool paused = false;
    };
    using TimerList = std::list<HashTimerEntry>;

    static int effectivePriority(const ListEntry& entry);
    void insertByPriority(UpdateList& list, UpdateList::iterator entry);
    void fileUpdate(const std::function<void(float)>& callback, void* target, Ref* watched, int priority,
                    bool paused);
    void appendUpdate(const std::function<void(float)>& callback, void* target, Ref* watched, int priority,
                      bool paused);
    UpdateList& listForPriority(int priority);
    void removeUpdateFromHash(void* target);
    void refilePendingEntries();
    void removeTimerAt(HashTimerEntry& entry, std::size_t index);
    void removeTimerEntry(void* target);
    void dropTimers(HashTimerEntry& entry);
    void runTimers(float dt);
    void runPerformFunctions();

    float _timeScale = 1.0f;
    UpdateList _updatesNegList; // priority < 0, sorted, equal priorities in scheduling order
    UpdateList _updates0List;   // priority 0, in scheduling order
    UpdateList _updatesPosList; // priority > 0, sorted
    std::unordered_map<void*, HashUpdateEntry> _hashForUpdates;
    std::vector<void*> _refileTargets;

    // Timer entries in the order their targets got their first timer; the map finds them by target.
    TimerList _timerEntries;
    std::unordered_map<void*, TimerList::iterator> _hashForTimers;
    HashTimerEntry* _currentTarget = nullptr; // entry `update` is running, null outside it
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    std::vector<std::function<void()>> _functionsToPerform; // guarded by _performMutex
    std::mutex _performMutex;
};

} // namespace gale
