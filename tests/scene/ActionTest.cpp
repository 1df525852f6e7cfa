/*
 * Checks the timing rules of the action classes by stepping them with chosen frame times. Each
 * check compares the shared log against an exact list: a Probe writes its start, each update's
 * progress to four places, and its stop. Single intervals, Sequence, Spawn, Repeat and
 * RepeatForever are run from startWithTarget through step or update, and reverse and clone are
 * checked to give separate, runnable actions. Every probe a test makes writes into the one fixture
 * log, so each case clears it before running.
 */
#include "scene/ActionInterval.h"

#include "ActionProbe.h"
#include "core/Ref.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace gale {
namespace {

using test::drive;
using test::Probe;
using Log = std::vector<std::string>;

class ActionTest : public ::testing::Test {
protected:
    // Destroying the pool manager releases the actions each test autoreleased, so only after it
    // can the count of live probes be required to be zero.
    void TearDown() override {
        AutoreleasePoolManager::destroyInstance();
        EXPECT_EQ(Probe::alive, 0);
    }

    // Passing false for reversible makes a probe whose reverse is null, which ReverseOfComposites
    // uses to make whole composites unreversible.
    Probe* probe(float duration, const char* name, bool reversible = true) {
        return Probe::create(duration, name, &log, reversible);
    }
    // The lambda holds only the pointer, so the counted int must outlive every run of the returned
    // action.
    CallFunc* counter(int* calls) {
        return CallFunc::create([calls] { ++*calls; });
    }

    Log log;
};

TEST_F(ActionTest, BaseAndInstantContract) {
    int calls = 0;
    CallFunc* call = counter(&calls);
    call->setTag(7);
    EXPECT_EQ(call->getDescription(), "<Action | Tag = 7");
    EXPECT_EQ(call->getDuration(), 0.0f);

    // An instant action is done after the first of the two steps, so drive stops there and reports
    // 1, and the function has run exactly once.
    EXPECT_EQ(drive(call, {0.5f, 0.5f}), 1);
    EXPECT_EQ(calls, 1);
    // Running without a target is allowed, and the target stays null.
    EXPECT_EQ(call->getTarget(), nullptr);

    // A null function is accepted, and the action still completes in one step.
    CallFunc* empty = CallFunc::create(nullptr);
    EXPECT_EQ(drive(empty, {0.1f}), 1);

    // The reverse of an instant action is a copy of it.
    CallFunc* reversed = call->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(reversed, call);
    drive(reversed, {0.0f});
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionTest, IntervalTimingDiscardsTheFirstDtAndClamps) {
    struct Case {
        const char* name;
        float duration;
        std::vector<float> dts;
        Log expected;
    };
    // The first step's dt is always ignored and progress starts at 0. With duration 1 and steps 5,
    // 0.25, 2, the probe logs 0, then 0.25, then 2.25 clamped to 1 before it stops. A negative dt
    // leaves progress at 0 instead of going below it.
    const Case cases[] = {
        {"one second by halves", 1.0f, {0.5f, 0.5f, 0.5f, 0.5f}, {"A start", "A 0.0000", "A 0.5000", "A 1.0000", "A stop"}},
        {"first dt is discarded", 1.0f, {5.0f, 0.25f, 2.0f}, {"A start", "A 0.0000", "A 0.2500", "A 1.0000", "A stop"}},
        {"zero duration ends in the second step", 0.0f, {0.0f, 0.0f, 1.0f}, {"A start", "A 0.0000", "A 0.0000", "A 1.0000", "A stop"}},
        {"negative dt clamps to 0", 1.0f, {0.0f, -1.0f, 3.0f}, {"A start", "A 0.0000", "A 0.0000", "A 1.0000", "A stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Probe* a = probe(c.duration, "A");
        // Even the zero-duration case reports more than zero, because a duration of 0 becomes
        // FLT_EPSILON, as the check after the loop shows.
        EXPECT_GT(a->getDuration(), 0.0f);
        drive(a, c.dts);
        EXPECT_EQ(log, c.expected);
    }
    EXPECT_EQ(probe(0.0f, "Z")->getDuration(), FLT_EPSILON);

    DelayTime* delay = DelayTime::create(1.0f);
    // One second of delay takes three half-second steps: the first is ignored, then elapsed time
    // reaches 0.5 and 1.0.
    EXPECT_EQ(drive(delay, {0.5f, 0.5f, 0.5f, 0.5f}), 3);
}

TEST_F(ActionTest, SequenceRunsChildrenInOrderAcrossLargeSteps) {
    struct Case {
        const char* name;
        std::vector<float> dts;
        Log expected;
    };
    // Two 1 s children split the sequence at progress 0.5. The 1.5 s step reaches 0.75 of the 2 s
    // total, so A is set to 1 and stopped, and B starts at (0.75 − 0.5) / 0.5 = 0.5 within that
    // same step.
    const Case cases[] = {
        {"one step crosses the split",
         {0.0f, 1.5f, 1.0f},
         {"A start", "A 0.0000", "A 1.0000", "A stop", "B start", "B 0.5000", "B 1.0000", "B stop"}},
        {"small steps",
         {0.0f, 0.5f, 0.5f, 0.5f, 0.5f},
         {"A start", "A 0.0000", "A 0.5000", "A 1.0000", "A stop", "B start", "B 0.0000", "B 0.5000", "B 1.0000",
          "B stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        drive(Sequence::create(probe(1.0f, "A"), probe(1.0f, "B")), c.dts);
        EXPECT_EQ(log, c.expected);
    }

    // Driven straight to the second half, the first action is still started, finished and stopped.
    log.clear();
    Sequence* seq = Sequence::createWithTwoActions(probe(1.0f, "A"), probe(1.0f, "B"));
    seq->startWithTarget(nullptr);
    seq->update(0.75f);
    seq->update(0.25f); // time going back undoes the second action
    // Going back to 0.25 sets B to 0 and stops it, then restarts A at 0.25 / 0.5 = 0.5 of its own
    // time.
    EXPECT_EQ(log, (Log{"A start", "A 1.0000", "A stop", "B start", "B 0.5000", "B 0.0000", "B stop", "A start",
                        "A 0.5000"}));
}

TEST_F(ActionTest, SequenceOfInstantsRunsTwoThenOne) {
    Log calls;
    auto call = [&calls](const char* name) { return CallFunc::create([&calls, name] { calls.push_back(name); }); };
    Sequence* seq = Sequence::create(Sequence::create(call("a"), call("b"), nullptr), call("c"), nullptr);
    seq->startWithTarget(nullptr);
    // This first step's dt is ignored, yet it runs both calls of the inner sequence; c waits for
    // the next step.
    seq->step(0.016f);
    EXPECT_EQ(calls, (Log{"a", "b"}));
    EXPECT_FALSE(seq->isDone());
    seq->step(0.016f);
    EXPECT_EQ(calls, (Log{"a", "b", "c"}));
    EXPECT_TRUE(seq->isDone());
}

TEST_F(ActionTest, SequenceAndSpawnFactories) {
    // A null first action, an empty vector, or a null second action each make the factory return
    // null.
    EXPECT_EQ(Sequence::create(static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(probe(1.0f, "A"), nullptr), nullptr);

    EXPECT_FLOAT_EQ(Sequence::create(probe(1.0f, "A"))->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(Sequence::create(probe(1.0f, "A"), probe(2.0f, "B"), probe(3.0f, "C"))->getDuration(), 6.0f);
    // The list ends at the first null.
    EXPECT_FLOAT_EQ(Sequence::create(probe(1.0f, "A"), nullptr, probe(3.0f, "C"))->getDuration(), 1.0f);
    // A Spawn lasts as long as its longest child: the longest of 1, 2 and 0.5 is 2.
    EXPECT_FLOAT_EQ(Spawn::create(probe(1.0f, "A"), probe(2.0f, "B"), probe(0.5f, "C"))->getDuration(), 2.0f);
    // Two instant actions add up to 0 s, which is raised to FLT_EPSILON.
    EXPECT_FLOAT_EQ(Sequence::create(CallFunc::create(nullptr), CallFunc::create(nullptr))->getDuration(), FLT_EPSILON);

    Vector<FiniteTimeAction*> list;
    list.pushBack(probe(1.0f, "A"));
    list.pushBack(probe(1.0f, "B"));
    list.pushBack(probe(1.0f, "C"));
    log.clear();
    // Three 1 s children over 3 s: steps 0, 1, 1, 1 reach progress 0, 1/3, 2/3 and 1. Each
    // boundary sets one child to 1, stops it, and starts the next child at 0.
    drive(Sequence::create(list), {0.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(log, (Log{"A start", "A 0.0000", "A 1.0000", "A stop", "B start", "B 0.0000", "B 1.0000", "B stop",
                        "C start", "C 0.0000", "C 1.0000", "C stop"}));
}

TEST_F(ActionTest, SpawnHoldsTheShorterActionAtItsEnd) {
    Spawn* spawn = Spawn::create(probe(1.0f, "A"), probe(2.0f, "B"));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    // At 1 s A reaches its end and stops while B is at 0.5; the third step ends B and the spawn.
    EXPECT_EQ(drive(spawn, {0.0f, 1.0f, 1.0f}), 3);
    EXPECT_EQ(log, (Log{"B start", "A start", "A 0.0000", "B 0.0000", "A 1.0000", "A stop", "B 0.5000", "B 1.0000",
                        "B stop"}));
}

TEST_F(ActionTest, RepeatPassesTheInnerProgressAtABoundary) {
    Repeat* repeat = Repeat::create(probe(1.0f, "A"), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(nullptr);
    repeat->step(0.0f);
    repeat->step(2.5f); // two repetitions complete; the third is half way
    // Each boundary crossed sets A to 1 and stops it, then starts it again. The second run is
    // passed straight to 1 in the same step, and the third run lands at 0.5.
    EXPECT_EQ(log, (Log{"A start", "A 0.0000", "A 1.0000", "A stop", "A start", "A 1.0000", "A stop", "A start",
                        "A 0.5000"}));
    log.clear();
    repeat->step(0.1f); // below the next boundary
    // 2.5 + 0.1 = 2.6 s, which is 0.6 of the way into the third run.
    EXPECT_EQ(log, (Log{"A 0.6000"}));
    log.clear();
    // Reaching 3 s ends the third run at 1 and stops it, which finishes the repeat.
    repeat->step(0.4f);
    EXPECT_EQ(log, (Log{"A 1.0000", "A stop"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(ActionTest, RepeatOfAnInstantRunsItExactlyTimes) {
    int calls = 0;
    Repeat* repeat = Repeat::create(counter(&calls), 3);
    struct Case {
        const char* name;
        Repeat* action;
    };
    // The clone and the reverse must behave the same as the original.
    const Case cases[] = {{"original", repeat}, {"clone", repeat->clone()}, {"reverse", repeat->reverse()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        c.action->startWithTarget(nullptr);
        // The first step's dt is ignored and no call runs; the second step runs all three calls at
        // once and finishes.
        c.action->step(0.1f);
        EXPECT_EQ(calls, 0);
        c.action->step(0.1f);
        EXPECT_EQ(calls, 3);
        EXPECT_TRUE(c.action->isDone());
    }

    calls = 0;
    // Followed by a delay inside a sequence, the repeated instant still makes exactly two calls
    // across all three steps.
    drive(Sequence::create(Repeat::create(counter(&calls), 2), DelayTime::create(1.0f)), {0.0f, 1.0f, 1.0f});
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionTest, RepeatForeverCarriesTimeIntoTheNextCycle) {
    RepeatForever* forever = RepeatForever::create(probe(1.0f, "A"));
    forever->startWithTarget(nullptr);
    for (int i = 0; i < 4; ++i) {
        // At the end of each cycle, A is set to 1 and started again with no stop logged, then
        // given the carried time: 0.25, then 0.25 + 1.25 − 1 = 0.5, then 0.75.
        forever->step(1.25f);
    }
    EXPECT_EQ(log, (Log{"A start", "A 0.0000", "A 1.0000", "A start", "A 0.0000", "A 0.2500", "A 1.0000", "A start",
                        "A 0.0000", "A 0.5000", "A 1.0000", "A start", "A 0.0000", "A 0.7500"}));
    EXPECT_FALSE(forever->isDone());
    log.clear();
    forever->stop();
    EXPECT_EQ(log, Log{}); // the inner action is left running
    EXPECT_EQ(forever->getTarget(), nullptr);
}

TEST_F(ActionTest, ReverseOfComposites) {
    // The reverse runs the reversed children in reverse order, and each probe's reverse logs under
    // its name with a prime added.
    drive(Sequence::create(probe(1.0f, "A"), probe(1.0f, "B"))->reverse(), {0.0f, 1.0f, 1.0f});
    EXPECT_EQ(log, (Log{"B' start", "B' 0.0000", "B' 1.0000", "B' stop", "A' start", "A' 0.0000", "A' 1.0000",
                        "A' stop"}));

    // A child without a reverse makes the composite's reverse null, however deep it sits.
    Probe* fixed = probe(1.0f, "X", false);
    EXPECT_EQ(Sequence::create(probe(1.0f, "A"), fixed)->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(Sequence::create(fixed, probe(1.0f, "A")), probe(1.0f, "B"))->reverse(), nullptr);
    EXPECT_EQ(Spawn::create(probe(1.0f, "A"), fixed)->reverse(), nullptr);
    EXPECT_EQ(Repeat::create(fixed, 2)->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(fixed)->reverse(), nullptr);
    // Reversible children give a non-null reverse, and a DelayTime can be reversed on its own.
    EXPECT_NE(Spawn::create(probe(1.0f, "A"), probe(2.0f, "B"))->reverse(), nullptr);
    EXPECT_NE(DelayTime::create(1.0f)->reverse(), nullptr);
}

TEST_F(ActionTest, CloneRunsIndependently) {
    Sequence* seq = Sequence::create(probe(1.0f, "A"), DelayTime::create(0.5f));
    Sequence* copy = seq->clone();
    ASSERT_NE(copy, seq);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.5f);
    seq->startWithTarget(nullptr);
    seq->step(0.0f);
    // Clearing after the original's first step leaves only the copy's entries: a full A run in
    // three steps, while the original is still not done.
    log.clear();
    EXPECT_EQ(drive(copy, {0.0f, 1.0f, 0.5f}), 3);
    EXPECT_EQ(log, (Log{"A start", "A 0.0000", "A 1.0000", "A stop"}));
    EXPECT_FALSE(seq->isDone());
}

} // namespace
} // namespace gale
