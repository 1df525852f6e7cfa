/*
 * Tests the Scheduler's timers, per-frame callbacks and main-thread function queue by recording
 * every call as a name, the frame it ran in and the elapsed time it received. The fixture drives
 * update with a fixed 0.25 s frame and counts frames from 0, so the first update is frame 0.
 * Covered are interval, repeat, delay and time-scale arithmetic, pausing, priority order, targets
 * that die while scheduled, changes made from inside a running callback, and functions queued from
 * several threads. A timer never fires on the frame it is first armed, which shifts many expected
 * frame numbers by one.
 */
#include "core/Scheduler.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gale {
namespace {

// One recorded call: the callback's name, the fixture frame it ran in and the elapsed time passed
// to it.
struct Firing {
    std::string name;
    int frame;
    float elapsed;
};

// A timer target whose selectors record (name, frame, elapsed) and may run a hook after recording.
class Recorder : public Ref {
public:
    Recorder(std::string name, std::vector<Firing>* firings, const int* frame)
        : _name(std::move(name)), _firings(firings), _frame(frame) {}

    // Both selectors record first and then run their hook, so a hook that unschedules things still
    // leaves its own firing in the log.
    void tick(float elapsed) { record("tick", elapsed, onTick); }
    void tock(float elapsed) { record("tock", elapsed, onTock); }

    std::function<void()> onTick;
    std::function<void()> onTock;

private:
    void record(const char* selector, float elapsed, const std::function<void()>& hook) {
        // The frame is read through a pointer, so it always shows the driving loop's current
        // count.
        _firings->push_back({_name + "." + selector, *_frame, elapsed});
        if (hook) {
            hook();
        }
    }

    std::string _name;
    std::vector<Firing>* _firings;
    const int* _frame;
};

// Member selectors cast to the scheduler's selector type, as schedule expects.
const SEL_SCHEDULE kTick = static_cast<SEL_SCHEDULE>(&Recorder::tick);
const SEL_SCHEDULE kTock = static_cast<SEL_SCHEDULE>(&Recorder::tock);

class SchedulerTest : public ::testing::Test {
protected:
    // Runs `count` frames of `dt` seconds; `frame` is the index of the frame being run.
    void step(int count, float dt = 0.25f) {
        // frame is incremented after update returns, so callbacks inside the k-th update record k
        // − 1.
        for (int i = 0; i < count; ++i) {
            scheduler.update(dt);
            ++frame;
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Firing& firing : firings) {
            result.push_back(firing.name);
        }
        return result;
    }

    // Gives `target` a per-frame callback that records `name` and runs `hook` when set.
    void perFrame(void* target, const std::string& name, int priority, std::function<void()> hook = {}) {
        // The lambda captures name and hook by value, so it stays valid after this call returns;
        // target only keys the entry and priority orders it.
        scheduler.schedulePerFrame(
            [this, name, hook](float dt) {
                firings.push_back({name, frame, dt});
                if (hook) {
                    hook();
                }
            },
            target, priority, false);
    }

    std::vector<Firing> firings;
    int frame = 0;
    Scheduler scheduler;
};

TEST_F(SchedulerTest, TimerTable) {
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        float timeScale;
        int frames;
        std::vector<std::pair<int, float>> expected; // (frame, elapsed) of each firing
    };
    // Each case runs at 0.25 s per frame: "repeat 2" arms on frame 0, reaches 0.5 s at frame 2 and
    // fires there and on frames 4 and 6; "delay keeps excess" fires at frame 2 with 0.5 s, keeps
    // 0.2 s, reaches 0.7 s at frame 4, and its single repeat ends it.
    const Case cases[] = {
        // The scheduling frame only arms the timer; repeat 2 fires three times, then it is gone.
        {"repeat 2", 0.5f, 2, 0.0f, 1.0f, 12, {{2, 0.5f}, {4, 0.5f}, {6, 0.5f}}},
        {"repeat 0 after 2 s delay", 1.0f, 0, 2.0f, 1.0f, 16, {{8, 2.0f}}},
        {"interval 0 every frame", 0.0f, kRepeatForever, 0.0f, 1.0f, 4, {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}},
        {"time scale 0.5", 1.0f, kRepeatForever, 0.0f, 0.5f, 17, {{8, 1.0f}, {16, 1.0f}}},
        // No catching up: the 0.2 s over the interval is dropped each time.
        {"interval drops excess", 0.3f, kRepeatForever, 0.0f, 1.0f, 5, {{2, 0.5f}, {4, 0.5f}}},
        // The delay keeps its excess (0.2 s), so the interval trigger comes at 0.7 s.
        {"delay keeps excess", 0.5f, 1, 0.3f, 1.0f, 10, {{2, 0.5f}, {4, 0.7f}}},
        {"forever after delay", 1.0f, kRepeatForever, 0.5f, 1.0f, 8, {{2, 0.5f}, {6, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate scheduler and frame counter per case keep the cases from sharing timers.
        Scheduler local;
        local.setTimeScale(c.timeScale);
        std::vector<Firing> fired;
        int localFrame = 0;
        Recorder target("t", &fired, &localFrame);
        // Arguments are interval, repeat count, delay and start-paused.
        local.schedule(kTick, &target, c.interval, c.repeat, c.delay, false);
        for (; localFrame < c.frames; ++localFrame) {
            local.update(0.25f);
        }
        ASSERT_EQ(fired.size(), c.expected.size());
        for (std::size_t i = 0; i < fired.size(); ++i) {
            EXPECT_EQ(fired[i].frame, c.expected[i].first) << "firing " << i;
            EXPECT_NEAR(fired[i].elapsed, c.expected[i].second, 1e-5f) << "firing " << i;
        }
    }
}

TEST_F(SchedulerTest, RescheduleChangesOnlyTheInterval) {
    Recorder target("t", &firings, &frame);
    scheduler.schedule(kTick, &target, 1.0f, 0, 0.0f, false);
    // The entry already exists, so only the interval changes to 0.5 s: one firing, at frame 2,
    // after 0.5 s.
    scheduler.schedule(kTick, &target, 0.5f, 5, 3.0f, true); // repeat, delay and paused are kept
    step(12);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].frame, 2);
}

TEST_F(SchedulerTest, PausedTargetsKeepTheirTimeAndResume) {
    Recorder a("a", &firings, &frame);
    Recorder b("b", &firings, &frame);
    scheduler.schedule(kTick, &a, 1.0f, false);
    scheduler.schedule(kTick, &b, 1.0f, false);
    perFrame(&a, "a.update", 0);
    // Frame 0 arms, frames 1 and 2 add 0.5 s toward the 1 s interval, and the per-frame callback
    // runs all three frames.
    step(3); // armed, then 0.5 s accumulated
    firings.clear();

    scheduler.pauseTarget(&a);
    scheduler.pauseTarget(&b);
    step(10);
    EXPECT_TRUE(firings.empty());

    scheduler.resumeTarget(&a);
    scheduler.resumeTarget(&b);
    step(2);
    // Paused frames add no time: the two resumed frames make up the missing 0.5 s, and per-frame
    // callbacks run before timers within a frame.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.update", "a.update", "a.tick", "b.tick"}));
    EXPECT_EQ(firings[2].frame, 14);
}

TEST_F(SchedulerTest, NewTargetStartsPausedWhenAsked) {
    Recorder target("t", &firings, &frame);
    scheduler.schedule(kTick, &target, 0.0f, true);
    // Scheduling onto a paused target's existing entry keeps it paused.
    scheduler.schedule(kTock, &target, 0.0f, false); // the entry exists: stays paused
    step(3);
    EXPECT_TRUE(firings.empty());
    scheduler.resumeTarget(&target);
    step(3); // the first frame after resuming arms the timers that never ran
    // A target's timers fire in the order they were scheduled.
    EXPECT_EQ(names(), (std::vector<std::string>{"t.tick", "t.tock", "t.tick", "t.tock"}));
}

// A plain struct with an update method, used to test scheduleUpdate on a target that is not a Ref.
struct Updatable {
    std::vector<float>* calls;
    void update(float dt) { calls->push_back(dt); }
};

TEST_F(SchedulerTest, PerFrameCallbacksRunByPriorityThenSchedulingOrder) {
    int t[7];
    perFrame(&t[0], "p5", 5);
    perFrame(&t[1], "zeroA", 0);
    perFrame(&t[2], "n3a", -3);
    perFrame(&t[3], "system", Scheduler::PRIORITY_SYSTEM);
    perFrame(&t[4], "zeroB", 0);
    perFrame(&t[5], "p1", 1);
    perFrame(&t[6], "n3b", -3);
    std::vector<float> calls;
    Updatable node{&calls};
    // scheduleUpdate receives the time-scaled step: 0.25 × 2 = 0.5.
    scheduler.scheduleUpdate(&node, 1, false);
    scheduler.setTimeScale(2.0f);
    step(1);
    // PRIORITY_SYSTEM runs first, then negative, zero and positive priorities; equal priorities
    // keep their scheduling order.
    EXPECT_EQ(names(), (std::vector<std::string>{"system", "n3a", "n3b", "zeroA", "zeroB", "p1", "p5"}));
    EXPECT_EQ(calls, std::vector<float>{0.5f});
}

// A Ref with an update, for the per-frame entries the scheduler watches.
class UpdatableRef : public Ref {
public:
    UpdatableRef(std::string name, std::vector<std::string>* calls) : _name(std::move(name)), _calls(calls) {}
    void update(float) { _calls->push_back(_name); }

private:
    std::string _name;
    std::vector<std::string>* _calls;
};

TEST_F(SchedulerTest, TargetsThatDieScheduledAreNeverCalledAndFreeTheirAddress) {
    // Each target lives in storage that outlasts it, so a new one can take the dead one's address
    // (and the scheduler's key) as the allocator would.
    alignas(Recorder) unsigned char timerStorage[sizeof(Recorder)];
    alignas(UpdatableRef) unsigned char updateStorage[sizeof(UpdatableRef)];
    std::vector<std::string> updates;
    auto* timerTarget = new (timerStorage) Recorder("old", &firings, &frame);
    auto* updateTarget = new (updateStorage) UpdatableRef("old", &updates);
    scheduler.schedule(kTick, timerTarget, 0.0f, false);
    scheduler.scheduleUpdate(updateTarget, 0, false);
    step(2);
    EXPECT_EQ(names(), std::vector<std::string>{"old.tick"});
    EXPECT_EQ(updates, (std::vector<std::string>{"old", "old"}));

    // Destroyed without being unscheduled; the next frames must not call it.
    timerTarget->~Recorder(); // dies still scheduled
    updateTarget->~UpdatableRef();
    step(2);
    EXPECT_EQ(firings.size(), 1u);
    EXPECT_EQ(updates.size(), 2u);

    // The same addresses are new targets: fresh timers, armed first, and their own callbacks.
    timerTarget = new (timerStorage) Recorder("new", &firings, &frame);
    updateTarget = new (updateStorage) UpdatableRef("new", &updates);
    // The new timer behaves as a fresh one, armed on the first frame and firing on the second,
    // instead of inheriting the dead target's entry.
    scheduler.schedule(kTock, timerTarget, 0.0f, false);
    scheduler.scheduleUpdate(updateTarget, 0, false);
    step(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"old.tick", "new.tock"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"old", "old", "new", "new"}));

    // Died without unscheduling while its entry is still filed: the next schedule replaces it.
    timerTarget->~Recorder();
    updateTarget->~UpdatableRef();
    timerTarget = new (timerStorage) Recorder("third", &firings, &frame);
    updateTarget = new (updateStorage) UpdatableRef("third", &updates);
    scheduler.schedule(kTick, timerTarget, 0.0f, false);
    scheduler.scheduleUpdate(updateTarget, 0, false);
    step(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"old.tick", "new.tock", "third.tick"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"old", "old", "new", "new", "third", "third"}));
    // Unscheduled before destruction so the scheduler drops the final entries cleanly.
    scheduler.unscheduleAllForTarget(timerTarget);
    scheduler.unscheduleAllForTarget(updateTarget);
    timerTarget->~Recorder();
    updateTarget->~UpdatableRef();
}

TEST_F(SchedulerTest, ReschedulingAtANewPriorityMovesTheTargetsOwnEntry) {
    int x, y, z;
    perFrame(&x, "x", 5);
    perFrame(&y, "y", 7);
    perFrame(&z, "z", 6);
    // y is not at the head of its list; its own priority decides.
    perFrame(&y, "y", 5);
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"x", "y", "z"}));

    firings.clear();
    // Priority 0 is still below 5, so the order stays x, y, z.
    perFrame(&x, "x", 0); // to the zero list
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"x", "y", "z"}));
    firings.clear();
    perFrame(&x, "x", 9);
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"y", "z", "x"}));
}

TEST_F(SchedulerTest, ReschedulingAtANewPriorityInsideThePassTakesEffectNextFrame) {
    int a, b, c;
    bool moved = false;
    // Priority changes made from inside a callback leave this frame's order alone and apply from
    // the next frame.
    perFrame(&a, "a", 0, [&] {
        if (!moved) {
            moved = true;
            perFrame(&a, "a", 10); // moves a after c
            perFrame(&c, "c", -1); // moves c before b
        }
    });
    perFrame(&b, "b", 0);
    perFrame(&c, "c", 5);
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    firings.clear();
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(SchedulerTest, UnschedulingDuringThePass) {
    int a, b, c, d;
    bool first = true;
    perFrame(&a, "a", 0, [&] {
        if (!first) {
            return;
        }
        first = false;
        scheduler.unscheduleUpdate(&a); // itself
        // c comes later in the same list and must not run once unscheduled, even during this pass.
        scheduler.unscheduleUpdate(&c); // a later entry: does not run this frame
        // d is removed, revived by perFrame, then marked paused by the second call; the test
        // expects it to stay silent until resumed and then run its recording callback.
        scheduler.unscheduleUpdate(&d); // marked, then revived paused
        perFrame(&d, "d", 0);
        scheduler.schedulePerFrame([](float) {}, &d, 0, true);
    });
    perFrame(&b, "b", 0);
    perFrame(&c, "c", 0);
    perFrame(&d, "d", 0);
    step(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "b"}));
    firings.clear();
    scheduler.resumeTarget(&d);
    step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "d"}));
}

TEST_F(SchedulerTest, TimersRemovingThemselvesAndOthersMidPass) {
    Recorder a("a", &firings, &frame);
    Recorder b("b", &firings, &frame);
    Recorder c("c", &firings, &frame);
    // Unscheduling only its own tick leaves a.tock to run in the same frame.
    a.onTick = [&] { scheduler.unschedule(kTick, &a); };        // itself; a.tock still runs this frame
    a.onTock = [&] { scheduler.unscheduleAllForTarget(&b); };  // a later target
    // Removing its own target's entry from inside its callback also stops c.tock for that frame.
    c.onTick = [&] { scheduler.unscheduleAllForTarget(&c); };  // its own entry, from inside
    scheduler.schedule(kTick, &a, 0.0f, false);
    scheduler.schedule(kTock, &a, 0.0f, false);
    scheduler.schedule(kTick, &b, 0.0f, false);
    scheduler.schedule(kTick, &c, 0.0f, false);
    scheduler.schedule(kTock, &c, 0.0f, false);
    step(3);
    // Frame 0 arms every timer; frame 1 runs a.tick, a.tock and c.tick; frame 2 runs only a.tock.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.tick", "a.tock", "c.tick", "a.tock"}));

    // c's entry is gone: a new timer starts from scratch (armed first).
    firings.clear();
    c.onTick = nullptr;
    scheduler.schedule(kTick, &c, 0.0f, false);
    step(2);
    // The new c timer arms on frame 3 and fires on frame 4, after a.tock.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.tock", "a.tock", "c.tick"}));
}

TEST_F(SchedulerTest, TimerRescheduledByItsLastCallSurvives) {
    Recorder target("t", &firings, &frame);
    bool again = true;
    target.onTick = [&] {
        if (again) {
            again = false;
            // The timer ends itself and schedules a replacement from inside its own last call; the
            // replacement is armed in that pass and fires once, on the next frame.
            scheduler.unschedule(kTick, &target);
            scheduler.schedule(kTick, &target, 0.0f, 0, 0.0f, false);
        }
    };
    scheduler.schedule(kTick, &target, 0.0f, 0, 0.0f, false);
    step(5);
    // The first timer ends itself; the new one is armed in the same pass and fires once.
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_EQ(firings[0].frame, 1);
    EXPECT_EQ(firings[1].frame, 2);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriority) {
    int system, zero, low, high;
    Recorder timed("timed", &firings, &frame);
    perFrame(&system, "system", Scheduler::PRIORITY_SYSTEM);
    perFrame(&zero, "zero", 0);
    perFrame(&low, "low", 1);
    perFrame(&high, "high", 2);
    scheduler.schedule(kTick, &timed, 0.0f, false);
    // Removes per-frame entries with priority 2 and up, plus the timer, while system, zero and low
    // keep running.
    scheduler.unscheduleAllWithMinPriority(2);
    step(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"system", "zero", "low", "system", "zero", "low"}));
    firings.clear();
    // unscheduleAll also removes system-priority entries.
    scheduler.unscheduleAll();
    step(2);
    EXPECT_TRUE(firings.empty());
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideATimer) {
    Recorder a("a", &firings, &frame);
    Recorder b("b", &firings, &frame);
    int node;
    // Clearing everything from inside a timer stops the rest of that frame: neither a.tock nor
    // b.tick runs, and frame 2 calls nothing.
    a.onTick = [&] { scheduler.unscheduleAll(); };
    perFrame(&node, "node", 0);
    scheduler.schedule(kTick, &a, 0.0f, false);
    scheduler.schedule(kTock, &a, 0.0f, false);
    scheduler.schedule(kTick, &b, 0.0f, false);
    step(3);
    EXPECT_EQ(names(), (std::vector<std::string>{"node", "node", "a.tick"}));
}

TEST_F(SchedulerTest, UnschedulingWhatIsNotScheduledDoesNothing) {
    Recorder target("t", &firings, &frame);
    scheduler.unschedule(kTick, &target);
    scheduler.unschedule(kTick, nullptr);
    scheduler.unschedule(nullptr, &target);
    scheduler.unscheduleUpdate(&target);
    scheduler.unscheduleAllForTarget(nullptr);
    // Pausing a target that has no entry has no lasting effect: the later schedule still runs.
    scheduler.pauseTarget(&target);
    scheduler.schedule(kTick, &target, 0.0f, false);
    // Unscheduling a selector the target never had leaves its other timer alone.
    scheduler.unschedule(kTock, &target);
    step(2);
    EXPECT_EQ(names(), std::vector<std::string>{"t.tick"});
}

TEST_F(SchedulerTest, FunctionQueuedByAMainThreadFunctionRunsNextFrame) {
    std::vector<int> order;
    scheduler.performFunctionInMainThread([&] {
        order.push_back(1);
        // Queued while the queue is being drained, so it waits for the next update.
        scheduler.performFunctionInMainThread([&] { order.push_back(2); });
    });
    step(1);
    EXPECT_EQ(order, std::vector<int>{1});
    step(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SchedulerThreadTest, FunctionsFromFourThreadsRunOnceEachInOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    Scheduler scheduler;
    // Each producer thread has its own list, written only by queued functions, which all run on
    // this thread during update.
    std::vector<std::vector<int>> ran(kThreads); // touched only by functions, on this thread
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&scheduler, &ran, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread queues its indices in order, so its list must come out exactly
                // 0..499.
                scheduler.performFunctionInMainThread([&ran, t, i] { ran[static_cast<std::size_t>(t)].push_back(i); });
            }
        });
    }
    std::size_t total = 0;
    // Keeps updating until all 2000 functions have run, yielding so the producers get time to
    // queue.
    while (total < kThreads * kPerThread) {
        scheduler.update(1.0f / 60.0f);
        total = 0;
        for (const auto& list : ran) {
            total += list.size();
        }
        std::this_thread::yield();
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    // One more update after the joins; the exact size checks below show that nothing ran twice.
    scheduler.update(1.0f / 60.0f);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const auto& list = ran[static_cast<std::size_t>(t)];
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(list[static_cast<std::size_t>(i)], i);
        }
    }
}

} // namespace
} // namespace gale
