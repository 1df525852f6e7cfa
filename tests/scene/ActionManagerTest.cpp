/*
 * Checks an ActionManager driven by hand through `update`. The fixture gives it three nodes whose
 * only reference belongs to the test, plus Probe actions that log start, each step's progress and
 * stop into a shared log. Tests add, tag, pause, resume and remove actions, sometimes from inside
 * a running action's step, then compare the log, reference counts and `Probe::alive`. This shows
 * which actions run in a pass, which are skipped, and when nodes and actions are let go. TearDown
 * requires that releasing the manager leaves every node at one reference and every probe
 * destroyed.
 */
#include "scene/ActionManager.h"

#include "ActionProbe.h"
#include "core/Scheduler.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Node.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

using test::Probe;
using Log = std::vector<std::string>;

// A concrete Node built with one reference, owned by the autorelease pool until the pool is
// drained.
class TestNode : public Node {
public:
    static TestNode* create() {
        auto* node = new TestNode();
        node->autorelease();
        return node;
    }
};

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new ActionManager();
        a = retained(TestNode::create());
        b = retained(TestNode::create());
        c = retained(TestNode::create());
        // After the drain, each node's reference count is 1, which lets tests see the manager's
        // own hold as a count of 2.
        drainPool(); // the test now holds the only reference to each node
    }
    // The manager is released first, so any node reference it still held shows up as a count above
    // 1. Destroying the pool afterwards frees probes that were autoreleased but never added, and
    // then every probe must be gone.
    void TearDown() override {
        manager->release();
        for (Node* node : {a, b, c}) {
            EXPECT_EQ(node->getReferenceCount(), 1u) << "the manager still holds a node";
            node->release();
        }
        AutoreleasePoolManager::destroyInstance();
        EXPECT_EQ(Probe::alive, 0);
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
    static Node* retained(Node* node) {
        node->retain();
        return node;
    }
    Probe* probe(float duration, const char* name) { return Probe::create(duration, name, &log); }
    // Adds a running (not paused) probe with the given tag; the default -1 is used when no tag is
    // needed.
    Probe* run(float duration, const char* name, Node* target, int tag = -1) {
        Probe* action = probe(duration, name);
        action->setTag(tag);
        manager->addAction(action, target, false);
        return action;
    }
    CallFunc* runCall(Node* target, std::function<void()> function) {
        CallFunc* call = CallFunc::create(std::move(function));
        manager->addAction(call, target, false);
        return call;
    }

    ActionManager* manager = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    Log log;
};

// A 1-second probe stepped three times by 0.5 logs 0 on its first step, then 0.5, then 1.0, and
// then stops. The CallFunc fires only on the first update.
TEST_F(ActionManagerTest, StepsActionsAndReleasesThemWhenDone) {
    int calls = 0;
    CallFunc* call = runCall(a, [&calls] { ++calls; });
    Probe* p = run(1.0f, "P", a);
    Node* stoppedOn = nullptr;
    p->onStop = [&stoppedOn, p] { stoppedOn = p->getTarget(); };
    // Two references: the test's and the manager's entry for `a`.
    EXPECT_EQ(a->getReferenceCount(), 2u); // the entry holds the node
    EXPECT_EQ(call->getTarget(), a);
    // After draining, only the manager holds the actions, so `Probe::alive` reaching 0 shows that
    // the manager released the finished probe.
    drainPool();

    manager->update(0.5f);
    EXPECT_EQ(calls, 1);
    manager->update(0.5f);
    manager->update(0.5f);
    EXPECT_EQ(calls, 1);
    // Stopped with its target still set, then released; the empty entry lets go of the node.
    EXPECT_EQ(log, (Log{"P start", "P 0.0000", "P 0.5000", "P 1.0000", "P stop"}));
    EXPECT_EQ(stoppedOn, a);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

// The manager is updated by a Scheduler at system priority, and a Place action moves the node on
// the first scheduler tick.
TEST_F(ActionManagerTest, DrivenThroughTheScheduler) {
    auto* scheduler = new Scheduler();
    scheduler->scheduleUpdate(manager, Scheduler::PRIORITY_SYSTEM, false);
    manager->addAction(Place::create(Vec2(3.0f, 4.0f)), a, false);
    scheduler->update(0.1f);
    EXPECT_EQ(a->getPosition(), Vec2(3.0f, 4.0f));
    scheduler->unscheduleAll();
    scheduler->release();
}

// Tag lookups find the first action added with that tag, only on the given target. Removing by tag
// removes that first one. Unknown tags, repeated removals and null arguments change nothing.
TEST_F(ActionManagerTest, RemoveByTagByActionAndAll) {
    Probe* p1 = run(1.0f, "1", a, 1);
    Probe* p2 = run(1.0f, "2", a, 2);
    run(1.0f, "2b", a, 2);
    run(1.0f, "3", b, 3);

    EXPECT_EQ(manager->getActionByTag(2, a), p2);
    EXPECT_EQ(manager->getActionByTag(3, a), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, c), nullptr);

    manager->removeActionByTag(2, a); // the first of the two
    EXPECT_EQ(manager->getActionByTag(2, a)->getTag(), 2);
    EXPECT_NE(manager->getActionByTag(2, a), p2);
    manager->removeActionByTag(9, a);
    manager->removeActionByTag(3, a); // tag of another node's action
    EXPECT_NE(manager->getActionByTag(3, b), nullptr);
    manager->removeAction(p1);
    manager->removeAction(p1); // no longer running
    manager->removeAction(nullptr);
    EXPECT_EQ(manager->getActionByTag(1, a), nullptr);

    manager->removeAllActionsFromTarget(a);
    manager->removeAllActionsFromTarget(c);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->getActionByTag(2, a), nullptr);
    // Once `a`'s actions are all removed, its entry no longer holds it, while `b`'s entry still
    // holds `b`.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    drainPool();
    // Actions "1", "2" and "2b" were released by the manager, and the drain drops their last
    // reference. Only "3" on `b` remains.
    EXPECT_EQ(Probe::alive, 1);
}

// Pausing affects only a target that already has an entry. Start is logged as soon as an action is
// added, even when its entry is paused, but paused entries take no steps.
TEST_F(ActionManagerTest, PausedFlagAppliesWhenTheEntryIsMade) {
    manager->pauseTarget(a); // no entry yet: not remembered
    run(1.0f, "A", a);
    Probe* paused = probe(1.0f, "B");
    manager->addAction(paused, b, true);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"A start", "B start", "A 0.0000"}));

    log.clear();
    manager->pauseTarget(a);
    // Adding to a paused entry starts the action without stepping it. After `b` is resumed, its
    // probe takes its first step (0) in this pass.
    manager->addAction(probe(1.0f, "A2"), a, false); // an existing entry stays paused
    manager->resumeTarget(b);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"A2 start", "B 0.0000"}));

    log.clear();
    manager->resumeTarget(a);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"A 0.1000", "A2 0.0000", "B 0.1000"}));
}

// Adding an action that is already running is refused, for any target, and so is a null action or
// a null target. The probe's reference count and target stay the same, and `b` never gets an
// entry. "Q" is freed when the pool is destroyed in TearDown.
TEST_F(ActionManagerTest, SameActionAddedTwiceIsRefused) {
    Probe* p = run(1.0f, "P", a);
    unsigned int count = p->getReferenceCount();
    manager->addAction(p, a, false);
    manager->addAction(p, b, false);
    manager->addAction(nullptr, a, false);
    manager->addAction(probe(1.0f, "Q"), nullptr, false);
    EXPECT_EQ(p->getReferenceCount(), count);
    EXPECT_EQ(p->getTarget(), a);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"P start", "P 0.0000"}));
}

// Actions that change the manager from inside their own step.
TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStep) {
    Probe* self = run(1.0f, "S", a);
    run(1.0f, "T", a);
    // On its first step, S removes itself from inside that same step.
    self->onUpdate = [this, self] { manager->removeAction(self); };
    drainPool();
    manager->update(0.1f);
    manager->update(0.1f);
    // No stop for the removed action, and the next one is neither skipped nor stepped twice.
    EXPECT_EQ(log, (Log{"S start", "T start", "S 0.0000", "T 0.0000", "T 0.1000"}));
    EXPECT_EQ(Probe::alive, 1);
}

// During the second action's first step it removes, by tag, an earlier action, itself or a later
// action. Stopping an earlier action leaves later ones stepped once, a removed action gets no
// "stop" line, and a later action that is removed before its turn never steps.
TEST_F(ActionManagerTest, StopByTagDuringAPassKeepsTheIndexRight) {
    struct Case {
        const char* name;
        int removedTag; // tag of the action that the second one stops in its first step
        Log expected;
    };
    const Case cases[] = {
        {"earlier action", 1, {"1 0.0000", "2 0.0000", "3 0.0000", "2 0.1000", "3 0.1000"}},
        {"itself", 2, {"1 0.0000", "2 0.0000", "3 0.0000", "1 0.1000", "3 0.1000"}},
        {"later action", 3, {"1 0.0000", "2 0.0000", "1 0.1000", "2 0.1000"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run(1.0f, "1", a, 1);
        Probe* second = run(1.0f, "2", a, 2);
        run(1.0f, "3", a, 3);
        bool fired = false;
        second->onUpdate = [this, &k, &fired] {
            if (!fired) {
                fired = true;
                manager->removeActionByTag(k.removedTag, a);
            }
        };
        // Clearing the log here drops the start lines, so the expected logs list only steps.
        log.clear();
        manager->update(0.1f);
        manager->update(0.1f);
        EXPECT_EQ(log, k.expected);
        // Removing everything empties `a`'s entry, so each case starts fresh.
        manager->removeAllActionsFromTarget(a);
    }
}

// The expected log shows that "a+" waits for the next pass, because `a` was already visited. "b+"
// starts and steps in the same pass as the call, and "d+" steps after "C" in that pass.
TEST_F(ActionManagerTest, ActionsAddedDuringAPass) {
    // a's entry is older than b's and c's: a callback on b adds to a (already visited), to b (itself)
    // and to c (visited later).
    run(1.0f, "A", a);
    runCall(b, [this] {
        manager->addAction(probe(1.0f, "a+"), a, false);
        manager->addAction(probe(1.0f, "b+"), b, false);
        manager->addAction(probe(1.0f, "d+"), c, false);
    });
    run(1.0f, "C", c);
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"A 0.0000", "a+ start", "b+ start", "d+ start", "b+ 0.0000", "C 0.0000", "d+ 0.0000"}));
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ(log, (Log{"A 0.1000", "a+ 0.0000", "b+ 0.1000", "C 0.1000", "d+ 0.1000"}));
}

// The child's own reference is autoreleased, so after the drain only the parent and the manager's
// entry hold it. The call removes the child from its parent and clears every action on it,
// including the call itself, so "after" never runs.
TEST_F(ActionManagerTest, NodeRemovingItselfWithCleanup) {
    Node* parent = retained(TestNode::create());
    Node* child = TestNode::create();
    parent->addChild(child);
    run(1.0f, "before", child);
    // What a remove-self with clean-up does to the node: it leaves its parent and loses every action,
    // the running one included.
    runCall(child, [this, child] {
        child->removeFromParent();
        manager->removeAllActionsFromTarget(child);
        manager->addAction(probe(1.0f, "late"), b, false); // a node whose entry is newer
    });
    run(1.0f, "after", child);
    drainPool();
    // Two references: the parent's and the manager entry's.
    EXPECT_EQ(child->getReferenceCount(), 2u);

    log.clear();
    manager->update(0.1f);
    // `b` had no entry before this pass. Its new entry, made during the pass, is stepped in the
    // same pass.
    EXPECT_EQ(log, (Log{"before 0.0000", "late start", "late 0.0000"}));
    // The node's last reference was the manager's: it went with the entry at the end of the pass.
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // Only "late" is left. "before" and "after" were released along with the child's entry.
    EXPECT_EQ(Probe::alive, 1);
    manager->removeAllActionsFromTarget(b);
    parent->release();
}

// Releasing the manager frees every action and lets go of every node. A fresh manager is put in
// its place so that TearDown still has one to release.
TEST_F(ActionManagerTest, DestructorReleasesEverything) {
    run(1.0f, "A", a);
    runCall(b, nullptr);
    drainPool();
    manager->release();
    manager = new ActionManager();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

// A cloned Place moves `b` just as the original moves `a`. On the first update, even with dt 0,
// RemoveSelf(false) detaches `c` from its parent.
TEST_F(ActionManagerTest, PlaceAndRemoveSelfActOnTheirTarget) {
    Place* place = Place::create(Vec2(1.0f, 2.0f));
    manager->addAction(place, a, false);
    manager->addAction(place->clone(), b, false);
    Node* parent = retained(TestNode::create());
    parent->addChild(c);
    manager->addAction(RemoveSelf::create(false), c, false);
    manager->update(0.0f);
    EXPECT_EQ(a->getPosition(), Vec2(1.0f, 2.0f));
    EXPECT_EQ(b->getPosition(), Vec2(1.0f, 2.0f));
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
}

} // namespace
} // namespace gale
