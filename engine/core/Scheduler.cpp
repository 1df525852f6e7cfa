/*
 * Runs the scheduler's per-frame callbacks and timers. Callbacks live in three lists by priority
 * sign, found by target through a map of list and node. Timers hang from per-target entries kept
 * in a list in the order each target got its first timer, found by target through a second map.
 * `update` runs the callbacks, then the timers, then drops entries marked for deletion or whose
 * watched target has died, then applies priority moves requested during the pass, and last runs
 * the functions queued from other threads. While it runs, removals only set flags, and salvage
 * flags keep the running timer and its target entry alive until `runTimers` is done with them.
 */
#include "core/Scheduler.h"

#include "core/Log.h"

#include <iterator>
#include <utility>

namespace gale {

void Timer::setupTimer(Scheduler* scheduler, float interval, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    // -1 marks an unarmed timer: the next update only arms it and discards its dt.
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == kRepeatForever;
    _timesExecuted = 0;
}

void Timer::update(float dt) {
    // Arming: the dt of the first update is discarded, so a 1-second timer scheduled now fires no
    // earlier than one second after the following update.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }
    _elapsed += dt;

    // Forever timers without delay never count executions; resetting to 0 drops the surplus:
    // interval 1, elapsed 1.3 fires once with 1.3 and starts again from 0.
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            // Unlike interval triggers, the delay keeps its surplus: delay 2, elapsed 2.5 fires,
            // then counts 0.5 toward the first interval. The delay trigger counts as an execution.
            _elapsed -= _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        ++_timesExecuted;
    }

    // Repeat 2 fires with counts 1, 2 and 3 and cancels after the third. `_unscheduled` is set
    // when the callback already removed this timer, so a new timer scheduled there under the same
    // selector is not cancelled by mistake.
    if (!_runForever && _timesExecuted > _repeat && !_unscheduled) {
        cancel();
    }
}

TimerTargetSelector::TimerTargetSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float interval,
                                         unsigned int repeat, float delay)
    : _target(target), _selector(selector) {
    setupTimer(scheduler, interval, repeat, delay);
}

void TimerTargetSelector::trigger() {
    // The callback receives `_elapsed` before it is reset, for example 1.3 rather than the
    // interval.
    Ref* target = _target.get();
    if (target && _selector) {
        (target->*_selector)(_elapsed);
    }
}

// A dead target's entry is dropped whole by the next update, so there is nothing to cancel.
void TimerTargetSelector::cancel() {
    if (Ref* target = _target.get()) {
        // Cancels by selector, which reaches this timer because `schedule` keeps at most one timer
        // per selector and target.
        _scheduler->unschedule(_selector, target);
    }
}

// The same capacity is restored after each swap in `runPerformFunctions`.
Scheduler::Scheduler() { _functionsToPerform.reserve(30); }

Scheduler::~Scheduler() { unscheduleAll(); }

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    if (!target || !selector) {
        log("Scheduler: schedule ignored, the target or the selector is null");
        return;
    }
    auto found = _hashForTimers.find(target);
    if (found != _hashForTimers.end() && found->second->watched.expired()) {
        // A target that died without unscheduling, its address now taken by this one: a new target.
        HashTimerEntry& stale = *found->second;
        // `runTimers` holds a reference to the entry it is running, so that node cannot be erased;
        // it is emptied and reused under the same key.
        if (_currentTarget == &stale) {
            // `update` is inside this entry: empty it and let the new target take it over.
            dropTimers(stale);
            stale.watched = target;
            stale.paused = paused;
        } else {
            // Outside the run the stale entry goes whole, and the code below makes a fresh one.
            removeTimerEntry(target);
            found = _hashForTimers.end();
        }
    }
    if (found == _hashForTimers.end()) {
        HashTimerEntry fresh;
        fresh.target = target;
        fresh.watched = target;
        fresh.paused = paused;
        fresh.timers.reserve(10);
        // New entries go to the back, so timers run in order of each target's first timer; list
        // iterators stored in the map stay valid across later inserts and erases of other nodes.
        _timerEntries.push_back(std::move(fresh));
        found = _hashForTimers.emplace(target, std::prev(_timerEntries.end())).first;
    }
    HashTimerEntry& entry = *found->second;
    for (Timer* timer : entry.timers) {
        auto* existing = dynamic_cast<TimerTargetSelector*>(timer);
        if (existing && existing->getSelector() == selector) {
            // Only the interval changes; repeat, delay and the paused state stay as they were.
            existing->setInterval(interval);
            return;
        }
    }
    // The array keeps the creation reference.
    entry.timers.push_back(new TimerTargetSelector(this, selector, target, interval, repeat, delay));
}

void Scheduler::removeTimerAt(HashTimerEntry& entry, std::size_t index) {
    Timer* timer = entry.timers[index];
    // The running timer gets an extra reference so the release below cannot delete it mid-call;
    // `runTimers` releases it once `update` returns. The flag stops a second retain.
    if (timer == entry.currentTimer && !entry.currentTimerSalvaged) {
        // Still inside its own call: keep it alive until `update` is done with it.
        timer->retain();
        entry.currentTimerSalvaged = true;
    }
    timer->_unscheduled = true;
    entry.timers.erase(entry.timers.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the loop on the next unvisited timer: the running timer at index 2 removing itself
    // sets timerIndex to 1, and the loop's increment lands on the timer that moved from 3 to 2.
    if (entry.timerIndex >= static_cast<int>(index)) {
        --entry.timerIndex;
    }
    timer->release();
}

void Scheduler::removeTimerEntry(void* target) {
    auto found = _hashForTimers.find(target);
    if (found == _hashForTimers.end()) {
        return;
    }
    TimerList::iterator entry = found->second;
    // The entry is unlinked from the map and the list before any release runs; the timers are
    // moved out first because erasing the node destroys its vector.
    _hashForTimers.erase(found);
    std::vector<Timer*> timers = std::move(entry->timers);
    _timerEntries.erase(entry);
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
        (*it)->release();
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!target || !selector) {
        return;
    }
    auto found = _hashForTimers.find(target);
    if (found == _hashForTimers.end()) {
        return;
    }
    HashTimerEntry& entry = *found->second;
    for (std::size_t i = 0; i < entry.timers.size(); ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(entry.timers[i]);
        if (!timer || timer->getSelector() != selector) {
            continue;
        }
        removeTimerAt(entry, i);
        // An empty entry that `runTimers` is inside cannot be erased now; the flag makes
        // `runTimers` erase it after its loop.
        if (entry.timers.empty()) {
            if (_currentTarget == &entry) {
                _currentTargetSalvaged = true;
            } else {
                removeTimerEntry(target);
            }
        }
        return;
    }
}

int Scheduler::effectivePriority(const ListEntry& entry) {
    // The priority the entry will have after the current pass, used to tell whether a request
    // changes anything.
    return entry.refilePending ? entry.refilePriority : entry.priority;
}

Scheduler::UpdateList& Scheduler::listForPriority(int priority) {
    if (priority < 0) {
        return _updatesNegList;
    }
    // Priority 0 gets its own list; since equal priorities are appended after each other, it stays
    // in scheduling order.
    return priority == 0 ? _updates0List : _updatesPosList;
}

// Moves `entry` (from whichever list holds it) before the first other entry of `list` with a greater
// priority, so equal priorities keep the order in which they were filed.
void Scheduler::insertByPriority(UpdateList& list, UpdateList::iterator entry) {
    auto position = list.begin();
    // Skipping the entry itself matters when it is being refiled within the list that already
    // holds it.
    while (position != list.end() && (&*position == &*entry || position->priority <= entry->priority)) {
        ++position;
    }
    HashUpdateEntry& hashEntry = _hashForUpdates.at(entry->target);
    // Splicing moves the node without invalidating its iterator, so only the map's list pointer
    // needs updating.
    list.splice(position, *hashEntry.list, entry);
    hashEntry.list = &list;
}

void Scheduler::appendUpdate(const std::function<void(float)>& callback, void* target, Ref* watched, int priority,
                             bool paused) {
    UpdateList staging;
    staging.push_back(ListEntry{callback, target, priority, paused, false, false, 0, WeakRef<Ref>(watched)});
    auto entry = staging.begin();
    // The map briefly points at the local staging list so `insertByPriority` can splice the node
    // out of it; once spliced, the local list is empty.
    _hashForUpdates[target] = HashUpdateEntry{&staging, entry};
    insertByPriority(listForPriority(priority), entry);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                                 bool paused) {
    fileUpdate(callback, target, nullptr, priority, paused);
}

void Scheduler::fileUpdate(const std::function<void(float)>& callback, void* target, Ref* watched, int priority,
                           bool paused) {
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        ListEntry& entry = *found->second.entry;
        if (entry.watched.expired()) {
            // A target that died while scheduled, its address now taken by this one: the entry is
            // taken over with the new callback, then filed as a known target's would be.
            entry.callback = callback;
            entry.watched = watched;
        }
        if (_updateHashLocked) {
            // The pass may be walking this entry's list: revive it now and move it once the pass is over.
            entry.markedForDeletion = false;
            entry.paused = paused;
            if (effectivePriority(entry) != priority) {
                // Example: priority 5 asked to be 3 queues a move to 3; asked back to 5 in the
                // same pass, refilePending turns false and the queued target is skipped later.
                entry.refilePending = priority != entry.priority;
                entry.refilePriority = priority;
                if (entry.refilePending) {
                    _refileTargets.push_back(target);
                }
            }
            return;
        }
        // Same priority outside a pass: the entry keeps its position and callback, only its flags
        // change.
        if (entry.priority == priority) {
            entry.markedForDeletion = false;
            entry.paused = paused;
            return;
        }
        // A different priority outside a pass: the old entry goes and a new one is filed with the
        // given callback.
        unscheduleUpdate(target);
    }
    appendUpdate(callback, target, watched, priority, paused);
}

void Scheduler::removeUpdateFromHash(void* target) {
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    UpdateList* list = found->second.list;
    UpdateList::iterator entry = found->second.entry;
    _hashForUpdates.erase(found);
    list->erase(entry);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) {
        return;
    }
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    if (_updateHashLocked) {
        // The flag stops the callback now; the sweep at the end of `update` removes the entry, and
        // `fileUpdate` can clear the flag to revive it first.
        found->second.entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(target);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) {
        return;
    }
    auto found = _hashForTimers.find(target);
    if (found != _hashForTimers.end()) {
        HashTimerEntry& entry = *found->second;
        dropTimers(entry);
        // As in `unschedule`, an entry being run is only flagged for `runTimers` to erase.
        if (_currentTarget == &entry) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerEntry(target);
        }
    }
    unscheduleUpdate(target);
}

// Releases every timer of the entry; the one running now stays alive until `update` is done with it.
void Scheduler::dropTimers(HashTimerEntry& entry) {
    if (entry.currentTimer && !entry.currentTimerSalvaged) {
        entry.currentTimer->retain();
        entry.currentTimerSalvaged = true;
    }
    // Swapping empties the entry before any release, so a timer loop running over it ends at once.
    std::vector<Timer*> timers;
    timers.swap(entry.timers);
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
        (*it)->_unscheduled = true;
        (*it)->release();
    }
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (auto it = _timerEntries.begin(); it != _timerEntries.end();) {
        // The next node is read first because the call may erase this entry.
        auto next = std::next(it);
        unscheduleAllForTarget(it->target);
        it = next;
    }
    auto unscheduleFrom = [this, minPriority](UpdateList& list) {
        for (auto it = list.begin(); it != list.end();) {
            auto next = std::next(it);
            if (it->priority >= minPriority) {
                unscheduleUpdate(it->target);
            }
            it = next;
        }
    };
    // Only lists that can hold a priority at least `minPriority` are walked: minPriority 0 skips
    // the negative list. Inside a pass these only mark entries.
    if (minPriority < 0) {
        unscheduleFrom(_updatesNegList);
    }
    if (minPriority <= 0) {
        unscheduleFrom(_updates0List);
    }
    unscheduleFrom(_updatesPosList);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(INT_MIN); }

void Scheduler::pauseTarget(void* target) {
    if (auto found = _hashForTimers.find(target); found != _hashForTimers.end()) {
        // Only flags change: timers keep `_elapsed`, so they resume where they stopped.
        found->second->paused = true;
    }
    if (auto found = _hashForUpdates.find(target); found != _hashForUpdates.end()) {
        found->second.entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    if (auto found = _hashForTimers.find(target); found != _hashForTimers.end()) {
        found->second->paused = false;
    }
    if (auto found = _hashForUpdates.find(target); found != _hashForUpdates.end()) {
        found->second.entry->paused = false;
    }
}

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    // The lock is needed because any thread may queue while the main thread swaps the queue out.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::runTimers(float dt) {
    for (auto it = _timerEntries.begin(); it != _timerEntries.end();) {
        HashTimerEntry& entry = *it;
        if (entry.watched.expired()) {
            // The target died without unscheduling: its timers go unrun, and the key with them.
            auto next = std::next(it);
            removeTimerEntry(entry.target);
            it = next;
            continue;
        }
        // Marks the entry as running so removals from inside timer callbacks leave its node in
        // place.
        _currentTarget = &entry;
        _currentTargetSalvaged = false;
        if (!entry.paused) {
            // Timers may remove themselves or others; `unschedule` corrects timerIndex so none is skipped.
            for (entry.timerIndex = 0; entry.timerIndex < static_cast<int>(entry.timers.size()); ++entry.timerIndex) {
                entry.currentTimer = entry.timers[static_cast<std::size_t>(entry.timerIndex)];
                entry.currentTimerSalvaged = false;
                entry.currentTimer->update(dt);
                if (entry.currentTimerSalvaged) {
                    // Drops the extra reference taken when the timer was removed during its own
                    // call; this may delete the timer.
                    entry.currentTimer->release();
                }
                entry.currentTimer = nullptr;
            }
        }
        // Read after the timers ran, so entries their callbacks erased are not reached; entries
        // added at the back are still visited this frame.
        auto next = std::next(it);
        if (_currentTargetSalvaged && entry.timers.empty()) {
            removeTimerEntry(entry.target);
        }
        it = next;
    }
}

void Scheduler::refilePendingEntries() {
    std::vector<void*> targets;
    targets.swap(_refileTargets);
    for (void* target : targets) {
        auto found = _hashForUpdates.find(target);
        // A target may have left the map in the sweep, or withdrawn its move; repeated targets in
        // the queue are skipped the same way.
        if (found == _hashForUpdates.end() || !found->second.entry->refilePending) {
            continue;
        }
        ListEntry& entry = *found->second.entry;
        entry.priority = entry.refilePriority;
        entry.refilePending = false;
        insertByPriority(listForPriority(entry.priority), found->second.entry);
    }
}

void Scheduler::runPerformFunctions() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_functionsToPerform.empty()) {
            return;
        }
        functions.swap(_functionsToPerform);
        _functionsToPerform.reserve(30);
    }
    // Outside the lock, so a function may queue further functions (they run next frame).
    for (auto& function : functions) {
        function();
    }
}

void Scheduler::update(float dt) {
    // From here until the flag is cleared, unscheduling only marks entries and priority moves are
    // deferred.
    _updateHashLocked = true;
    if (_timeScale != 1.0f) {
        dt *= _timeScale;
    }

    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it); // read first: entries filed by the callback right after it wait a frame
            if (!it->paused && !it->markedForDeletion && !it->watched.expired()) {
                it->callback(dt);
            }
            it = next;
        }
    }

    runTimers(dt);

    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            // Entries marked for deletion or whose target died are removed only after every list
            // and timer has run.
            if (it->markedForDeletion || it->watched.expired()) {
                removeUpdateFromHash(it->target);
            }
            it = next;
        }
    }
    // Runs after the sweep, so entries removed there are not refiled.
    refilePendingEntries();

    // Cleared before the queued functions run, so their scheduling calls take effect at once.
    _updateHashLocked = false;
    _currentTarget = nullptr;

    runPerformFunctions();
}

} // namespace gale
