/*
 * Tests how the event dispatcher orders, filters and delivers keyboard, touch and custom events to
 * listeners bound to nodes or to fixed priorities. The fixture runs an empty scene through one
 * frame, so nodes added to it are running, and enables the dispatcher. Its helpers register
 * listeners that write their names into a shared trace; press and touches each dispatch one event
 * and take the trace, leaving it empty for the next check. Later tests cover changes made from
 * inside callbacks, listeners following their nodes' lifecycle, and the events the director posts
 * each frame.
 */
#include "scene/EventDispatcher.h"

#include "Recording.h"
#include "scene/Event.h"
#include "scene/EventListener.h"
#include "scene/Touch.h"
#include "support/FrameDriver.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gale {
namespace {

using test::FrameDriver;
using test::RecordingNode;
using test::SceneFixture;
using test::Trace;
using Code = EventTouch::EventCode;
using KeyCode = EventKeyboard::KeyCode;

// A running scene, a dispatcher enabled as the GL view would, and listeners that write into `trace`.
class EventDispatcherTest : public SceneFixture {
protected:
    // The frame step lets the new scene start running, so listeners bound to its nodes begin
    // unpaused.
    void SetUp() override {
        SceneFixture::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        driver.step();
        dispatcher()->setEnabled(true);
    }

    Director* director() { return Director::getInstance(); }
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }
    // Returns the trace and resets it, so each check sees only the calls of one dispatch.
    Trace take() { return std::exchange(trace, {}); }

    Node* addNode(Node* parent, int localZ) {
        Node* node = RecordingNode::create("node", nullptr);
        parent->addChild(node, localZ);
        return node;
    }

    // A key listener that records its name on key-down and, when asked, stops the event.
    EventListenerKeyboard* keyListener(const std::string& name, bool stops = false) {
        EventListenerKeyboard* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this, name, stops](KeyCode, Event* event) {
            trace.push_back(name);
            if (stops) {
                event->stopPropagation();
            }
        };
        return listener;
    }
    EventListenerKeyboard* bindKey(const std::string& name, Node* node) {
        EventListenerKeyboard* listener = keyListener(name);
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    Trace press() {
        // The true flag makes this a key-down, so only onKeyPressed callbacks are reached.
        EventKeyboard event(KeyCode::KEY_BACK, true);
        dispatcher()->dispatchEvent(&event);
        return take();
    }

    // A single-touch listener on `node` recording "<name>:<phase><touch id>"; it claims the touches
    // for which `claims` answers true.
    EventListenerTouchOneByOne* single(
        const std::string& name, Node* node, bool swallow,
        std::function<bool(Touch*)> claims = [](Touch*) { return true; }) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            trace.push_back(name + ":began" + std::to_string(touch->getID()));
            // The answer decides the claim: a listener that returns false gets no later phase of
            // that touch.
            return claims(touch);
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) {
            trace.push_back(name + ":moved" + std::to_string(touch->getID()));
        };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) {
            trace.push_back(name + ":ended" + std::to_string(touch->getID()));
        };
        listener->setSwallowTouches(swallow);
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    // A multi-touch listener recording "M:<phase>[ids]".
    EventListenerTouchAllAtOnce* multi(Node* node) {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        auto record = [this](const char* phase) {
            // Ids are joined without separators, so touches 0 and 1 record as "M:began[01]".
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string ids;
                for (Touch* touch : touches) {
                    ids += std::to_string(touch->getID());
                }
                trace.push_back(std::string("M:") + phase + "[" + ids + "]");
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    // The touches stay owned by the caller and must outlive the dispatch.
    Trace touches(Code code, std::vector<Touch*> list) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher()->dispatchEvent(&event);
        return take();
    }

    FrameDriver driver;
    Scene* scene = nullptr;
};

TEST_F(EventDispatcherTest, DeliveryFollowsFixedPrioritiesAndDrawingOrder) {
    // scene -> top (global Z 10), parent -> {neg (z -1), zero (z 0), pos (z 1)}; added out of order.
    Node* top = addNode(scene, 0);
    top->setGlobalZOrder(10.0f);
    Node* parent = addNode(scene, 0);
    Node* pos = addNode(parent, 1);
    Node* zero = addNode(parent, 0);
    Node* neg = addNode(parent, -1);
    bindKey("zero", zero);
    bindKey("parent", parent);
    bindKey("neg", neg);
    bindKey("pos", pos);
    bindKey("top", top);
    // Negative fixed priorities run before every scene-graph listener and positive ones after.
    // Each group runs in ascending order, and ties keep the order in which they were added.
    dispatcher()->addEventListenerWithFixedPriority(keyListener("+2"), 2);
    dispatcher()->addEventListenerWithFixedPriority(keyListener("-1"), -1);
    dispatcher()->addEventListenerWithFixedPriority(keyListener("+1a"), 1);
    dispatcher()->addEventListenerWithFixedPriority(keyListener("-2"), -2);
    dispatcher()->addEventListenerWithFixedPriority(keyListener("+1b"), 1);

    // Scene-graph listeners run in reverse drawing order. top comes first because of its global Z
    // of 10. Inside parent the order is the positive local Z child, then the zero one, then parent
    // itself, then the negative one.
    EXPECT_EQ(press(), (Trace{"-2", "-1", "top", "pos", "zero", "parent", "neg", "+1a", "+1b", "+2"}));

    // Drawing-order changes re-sort at the next dispatch.
    neg->setGlobalZOrder(20.0f);
    pos->setLocalZOrder(-5);
    // neg now has global Z 20 and leads. pos, at local Z -5, is drawn before parent and so is
    // heard after it.
    EXPECT_EQ(press(), (Trace{"-2", "-1", "neg", "top", "zero", "parent", "pos", "+1a", "+1b", "+2"}));
}

TEST_F(EventDispatcherTest, RecursivePauseResumeAndRemovalReachTheWholeSubtree) {
    Node* parent = addNode(scene, 0);
    Node* child = addNode(parent, 0);
    Node* grandchild = addNode(child, 0);
    Node* other = addNode(scene, 0);
    EventListener* listeners[] = {bindKey("parent", parent), bindKey("child", child), bindKey("grand", grandchild)};
    bindKey("other", other);
    // other is added last at the same Z, so it draws after the parent subtree and is heard first.
    // Within the subtree the deepest node is heard first.
    const Trace all{"other", "grand", "child", "parent"};
    EXPECT_EQ(press(), all);

    // The true flag extends the pause to every descendant, so only the unrelated node still hears
    // the press.
    dispatcher()->pauseEventListenersForTarget(parent, true);
    EXPECT_EQ(press(), (Trace{"other"}));
    dispatcher()->resumeEventListenersForTarget(parent, true);
    EXPECT_EQ(press(), all);

    dispatcher()->removeEventListenersForTarget(parent, true);
    EXPECT_EQ(press(), (Trace{"other"}));
    // Recursive removal also unregisters each listener and detaches it from its node.
    for (EventListener* listener : listeners) {
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    }
}

TEST_F(EventDispatcherTest, StoppedEventReachesNoFurtherListener) {
    Node* node = addNode(scene, 0);
    bindKey("after", node);
    // With priority -1 the stopper runs before the scene-graph listener, and stopping the event
    // ends the walk there.
    dispatcher()->addEventListenerWithFixedPriority(keyListener("stopper", true), -1);
    EXPECT_EQ(press(), (Trace{"stopper"}));
}

TEST_F(EventDispatcherTest, DisabledDispatcherDropsEvents) {
    dispatcher()->addEventListenerWithFixedPriority(keyListener("k"), 1);
    dispatcher()->setEnabled(false);
    // While disabled, dispatchEvent calls no listener at all.
    EXPECT_TRUE(press().empty());
    dispatcher()->setEnabled(true);
    EXPECT_EQ(press(), (Trace{"k"}));
}

TEST_F(EventDispatcherTest, CustomEventsReachTheirListenersByName) {
    void* seen = nullptr;
    // The pointer starts non-null, so the later null check proves the callback stored the current
    // target. A listener without a node sees a null target.
    Node* target = reinterpret_cast<Node*>(1);
    dispatcher()->addCustomEventListener("a", [&](EventCustom* event) {
        trace.push_back("a:" + event->getEventName());
        seen = event->getUserData();
        target = event->getCurrentTarget();
    });
    dispatcher()->addCustomEventListener("b", [&](EventCustom*) { trace.push_back("b"); });
    int payload = 7;
    EventCustom event("a");
    event.setUserData(&payload);
    dispatcher()->dispatchEvent(&event);
    // Only the listener for "a" runs, and it receives the user-data pointer unchanged.
    EXPECT_EQ(take(), (Trace{"a:a"}));
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(target, nullptr);

    EventCustom nobody("c");
    dispatcher()->dispatchEvent(&nobody);
    EXPECT_TRUE(take().empty());

    // An unavailable listener is handed back unadded.
    EventListenerCustom* empty = dispatcher()->addCustomEventListener("a", nullptr);
    // A listener object is returned even when it is not added.
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isRegistered());
}

TEST_F(EventDispatcherTest, UnavailableOrRepeatedListenersAreNotAdded) {
    Node* node = addNode(scene, 0);
    EventListenerTouchOneByOne* noBegan = EventListenerTouchOneByOne::create();
    noBegan->onTouchEnded = [](Touch*, Event*) {};
    dispatcher()->addEventListenerWithSceneGraphPriority(noBegan, node);
    // A one-by-one touch listener without onTouchBegan is unavailable. A count of 1 shows the
    // dispatcher took no reference to it.
    EXPECT_FALSE(noBegan->isRegistered());
    EXPECT_EQ(noBegan->getReferenceCount(), 1u);

    EventListenerKeyboard* key = bindKey("k", node);
    EXPECT_TRUE(key->isRegistered());
    EXPECT_FALSE(key->isPaused()); // its node runs
    // Adding an already registered listener again, by either route, changes nothing: it is still
    // called once and holds no extra reference.
    dispatcher()->addEventListenerWithSceneGraphPriority(key, node);
    dispatcher()->addEventListenerWithFixedPriority(key, 3);
    EXPECT_EQ(press(), (Trace{"k"}));
    EXPECT_EQ(key->getReferenceCount(), 2u); // the pool's and the dispatcher's one
}

// ---- Touches ----

TEST_F(EventDispatcherTest, ClaimedTouchesFollowTheirClaimerAndSwallowedOnesSkipEveryoneAfter) {
    Node* lower = addNode(scene, 0);
    Node* upper = addNode(scene, 1);
    multi(lower);
    single("B", lower, false);
    EventListenerTouchOneByOne* a = single("A", upper, true, [](Touch* t) { return t->getID() == 0; });
    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);

    // A, on the upper node, is asked about each touch first. It claims and swallows touch 0 and
    // refuses touch 1, so B and then the multi-touch listener see only touch 1. One-by-one
    // listeners go touch by touch before the multi-touch listener gets what remains.
    EXPECT_EQ(touches(Code::BEGAN, {&t0, &t1}), (Trace{"A:began0", "A:began1", "B:began1", "M:began[1]"}));
    EXPECT_EQ(a->getClaimedTouches(), (std::vector<Touch*>{&t0}));
    // Later phases go only to the listener that claimed each touch.
    EXPECT_EQ(touches(Code::MOVED, {&t0, &t1}), (Trace{"A:moved0", "B:moved1", "M:moved[1]"}));
    EXPECT_EQ(touches(Code::ENDED, {&t0, &t1}), (Trace{"A:ended0", "B:ended1", "M:ended[1]"}));
    // The ended phase releases the claim.
    EXPECT_TRUE(a->getClaimedTouches().empty());

    // Every touch swallowed: the multi-touch listener is not called at all.
    EXPECT_EQ(touches(Code::BEGAN, {&t0}), (Trace{"A:began0"}));
    EXPECT_EQ(touches(Code::ENDED, {&t0}), (Trace{"A:ended0"}));
}

TEST_F(EventDispatcherTest, RefusedTouchSeesNoLaterPhaseAndSharedClaimsSeeAll) {
    Node* lower = addNode(scene, 0);
    Node* upper = addNode(scene, 1);
    single("refuser", upper, false, [](Touch*) { return false; });
    single("X", upper, false);
    single("Y", lower, false);
    Touch t;
    t.setTouchInfo(0, 0, 0);
    // Touches that are not swallowed keep flowing: after the refuser declines, both X and Y claim
    // the touch.
    EXPECT_EQ(touches(Code::BEGAN, {&t}), (Trace{"refuser:began0", "X:began0", "Y:began0"}));
    // The refuser sees no moved or ended for the touch it declined, and both claimants do.
    EXPECT_EQ(touches(Code::MOVED, {&t}), (Trace{"X:moved0", "Y:moved0"}));
    EXPECT_EQ(touches(Code::ENDED, {&t}), (Trace{"X:ended0", "Y:ended0"}));
}

TEST_F(EventDispatcherTest, StoppingATouchEventEndsDeliveryOfItsRemainingTouches) {
    Node* node = addNode(scene, 0);
    multi(node);
    EventListenerTouchOneByOne* stopper = single("S", node, false);
    // The callback is replaced so that S stops the event on the first touch it sees.
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        trace.push_back("S:began" + std::to_string(touch->getID()));
        event->stopPropagation();
        return true;
    };
    Touch t0, t1;
    t0.setTouchInfo(0, 0, 0);
    t1.setTouchInfo(1, 0, 0);
    // Stopping during touch 0 skips touch 1 and the multi-touch listener altogether.
    EXPECT_EQ(touches(Code::BEGAN, {&t0, &t1}), (Trace{"S:began0"}));
}

TEST_F(EventDispatcherTest, StoppingAndRemovingInsideAClaimCleansUpAfterTheWalk) {
    Node* node = addNode(scene, 0);
    EventListenerTouchOneByOne* second = nullptr;
    EventListenerTouchOneByOne* first = single("F", node, false);
    first->onTouchBegan = [&](Touch*, Event* event) {
        trace.push_back("F");
        dispatcher()->removeEventListener(first);
        second = single("late", node, false);
        event->stopPropagation();
        return true;
    };
    // The extra reference keeps first alive after the dispatcher lets go, so its count can still
    // be read.
    first->retain();
    Touch t;
    t.setTouchInfo(0, 0, 0);
    EXPECT_EQ(touches(Code::BEGAN, {&t}), (Trace{"F"}));
    // The two references left are the pool's and the test's.
    EXPECT_EQ(first->getReferenceCount(), 2u); // the dispatcher let go once the walk was over
    ASSERT_NE(second, nullptr);
    // A listener added during the walk is registered once the walk ends.
    EXPECT_TRUE(second->isRegistered());
    // first was removed, so only late hears the next began.
    EXPECT_EQ(touches(Code::BEGAN, {&t}), (Trace{"late:began0"}));
    first->release();
}

// ---- Changes made inside callbacks ----

TEST_F(EventDispatcherTest, ListenerAddedInACallbackHearsFromTheNextDispatchOn) {
    Node* node = addNode(scene, 0);
    EventListenerKeyboard* adder = bindKey("adder", node);
    bool added = false;
    adder->onKeyPressed = [&](KeyCode, Event*) {
        trace.push_back("adder");
        if (!added) {
            added = true;
            // Added during a dispatch, the new listener is queued and does not join the walk
            // already running.
            dispatcher()->addEventListenerWithFixedPriority(keyListener("new"), 1);
        }
    };
    EXPECT_EQ(press(), (Trace{"adder"}));
    EXPECT_EQ(press(), (Trace{"adder", "new"}));
}

TEST_F(EventDispatcherTest, RemovalInsideACallbackMarksAndOnlyTheOutermostDispatchCleansUp) {
    EventListenerKeyboard* victim = keyListener("victim");
    EventListenerKeyboard* remover = keyListener("remover");
    dispatcher()->addEventListenerWithFixedPriority(remover, -1);
    // victim runs after remover, so it is removed before its turn comes.
    dispatcher()->addEventListenerWithFixedPriority(victim, 1);
    victim->retain();
    int depth = 0;
    unsigned int countAfterNested = 0;
    remover->onKeyPressed = [&](KeyCode, Event*) {
        trace.push_back("remover");
        // Only the first call removes both listeners and dispatches again from inside the walk.
        if (depth++ == 0) {
            dispatcher()->removeEventListener(victim);
            dispatcher()->removeEventListener(remover); // itself
            EXPECT_FALSE(victim->isRegistered());
            EventKeyboard nested(KeyCode::KEY_BACK, true);
            dispatcher()->dispatchEvent(&nested); // reaches nobody, and cleans nothing up
            countAfterNested = victim->getReferenceCount();
        }
    };
    EXPECT_EQ(press(), (Trace{"remover"})); // the victim, later in the same walk, is skipped
    // The count is still three after the nested dispatch because only the outermost dispatch
    // releases removed listeners.
    EXPECT_EQ(countAfterNested, 3u);        // pool, test, dispatcher
    // Once the outer dispatch finishes, the dispatcher's reference is gone.
    EXPECT_EQ(victim->getReferenceCount(), 2u);
    EXPECT_TRUE(press().empty());
    victim->release();
}

TEST_F(EventDispatcherTest, RemovingAPendingListenerDropsItUncalled) {
    EventListenerKeyboard* pending = keyListener("pending");
    EventListenerKeyboard* host = keyListener("host");
    host->onKeyPressed = [&](KeyCode, Event*) {
        trace.push_back("host");
        // Added during a dispatch, pending waits in a queue, and removing it drops it before it
        // ever joins.
        dispatcher()->addEventListenerWithFixedPriority(pending, 1);
        dispatcher()->removeEventListener(pending);
        EXPECT_FALSE(pending->isRegistered());
    };
    dispatcher()->addEventListenerWithFixedPriority(host, -1);
    EXPECT_EQ(press(), (Trace{"host"}));
    // Only the pool's reference is left, so the dispatcher keeps none.
    EXPECT_EQ(pending->getReferenceCount(), 1u);
    dispatcher()->removeEventListener(host);
    EXPECT_TRUE(press().empty());
}

TEST_F(EventDispatcherTest, RemoveAllSparesTheInternalListeners) {
    for (const char* name :
         {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated", "other"}) {
        dispatcher()->addCustomEventListener(name, [this, name](EventCustom*) { trace.push_back(name); });
    }
    Node* node = addNode(scene, 0);
    bindKey("key", node);
    // This removes the key listener and the custom listener named "other", but spares the three
    // internal event names.
    dispatcher()->removeAllEventListeners();
    EXPECT_TRUE(press().empty());
    for (const char* name :
         {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated", "other"}) {
        EventCustom event(name);
        dispatcher()->dispatchEvent(&event);
    }
    EXPECT_EQ(take(), (Trace{"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"}));
}

// ---- Listeners and the life of their nodes ----

TEST_F(EventDispatcherTest, ListenersPauseResumeAndGoWithTheirNodes) {
    Node* node = RecordingNode::create("node", nullptr);
    node->retain();
    EventListenerKeyboard* listener = bindKey("k", node);
    listener->retain();
    // A listener bound to a node that is not running starts paused and hears nothing.
    EXPECT_TRUE(listener->isPaused()); // its node is not running yet
    EXPECT_TRUE(press().empty());

    scene->addChild(node);
    // Entering a running scene resumes the listener at once.
    EXPECT_FALSE(listener->isPaused());
    EXPECT_EQ(press(), (Trace{"k"}));

    node->removeFromParentAndCleanup(false); // exited: paused, still registered
    driver.step();
    EXPECT_TRUE(listener->isPaused());
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_TRUE(press().empty());

    scene->addChild(node);
    driver.step();
    EXPECT_EQ(press(), (Trace{"k"}));

    // The node dies with cleanup: its listener goes with it.
    node->removeFromParent();
    node->release();
    driver.step();
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    // The one reference left is the test's own retain.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_TRUE(press().empty());
    listener->release();
}

TEST_F(EventDispatcherTest, MovingANodeToAnotherDispatcherLeavesItsListenersBehind) {
    Node* node = addNode(scene, 0);
    EventListenerKeyboard* listener = bindKey("k", node);
    EXPECT_EQ(press(), (Trace{"k"}));

    EventDispatcher* other = new EventDispatcher();
    // Changing the dispatcher unregisters the node's listeners from the old one rather than moving
    // them over.
    node->setEventDispatcher(other);
    EXPECT_EQ(node->getEventDispatcher(), other);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_TRUE(press().empty());
    node->setEventDispatcher(nullptr); // refused
    EXPECT_EQ(node->getEventDispatcher(), other);
    // The shared dispatcher is put back before other is released, so the node does not end the
    // test tied to it.
    node->setEventDispatcher(dispatcher());
    other->release();
}

TEST_F(EventDispatcherTest, ListenersOfAPushedOverSceneWaitForItsReturn) {
    Node* node = addNode(scene, 0);
    bindKey("k", node);
    // Pushing a scene stops the old one from running, so its listeners stay paused until popScene
    // brings it back.
    director()->pushScene(Scene::create());
    driver.step();
    EXPECT_TRUE(press().empty());
    director()->popScene();
    driver.step();
    EXPECT_EQ(press(), (Trace{"k"}));
}

// ---- The director's events ----

TEST_F(EventDispatcherTest, DirectorEventsFireEveryFrameAndAStopLastsOneFrame) {
    bool stopNext = true;
    dispatcher()->addCustomEventListener("director_after_update", [&](EventCustom* event) {
        trace.push_back("update");
        EXPECT_EQ(event->getUserData(), director());
        // std::exchange turns the flag off, so only the first after-update event is stopped and
        // later frames reach both listeners.
        if (std::exchange(stopNext, false)) {
            event->stopPropagation();
        }
    });
    dispatcher()->addCustomEventListener("director_after_update", [&](EventCustom*) { trace.push_back("update2"); });
    dispatcher()->addCustomEventListener("director_after_visit", [&](EventCustom*) { trace.push_back("visit"); });
    dispatcher()->addCustomEventListener("director_after_draw", [&](EventCustom*) { trace.push_back("draw"); });

    driver.step();
    // On the first frame the stop keeps update2 from hearing the event. The visit and draw events
    // are separate events and still fire.
    EXPECT_EQ(take(), (Trace{"update", "visit", "draw"}));
    driver.step();
    EXPECT_EQ(take(), (Trace{"update", "update2", "visit", "draw"}));

    // Paused: no update, and so no after-update event.
    director()->pause();
    driver.step();
    // The visit and draw events still fire each frame while the director is paused.
    EXPECT_EQ(take(), (Trace{"visit", "draw"}));
    director()->resume();
}

TEST_F(EventDispatcherTest, DirectorEndRemovesEveryListener) {
    EventListenerKeyboard* listener = keyListener("k");
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listener->retain();
    const unsigned int before = listener->getReferenceCount();
    director()->end();
    driver.step();
    EXPECT_FALSE(listener->isRegistered());
    // Ending drops exactly the dispatcher's reference, and the test's retain keeps the listener
    // alive for these checks.
    EXPECT_EQ(listener->getReferenceCount(), before - 1);
    listener->release();
}

} // namespace
} // namespace gale
