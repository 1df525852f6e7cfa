/*
 * Tests `ProtectedNode`'s second child list, which stays apart from `getChildren`. It checks draw
 * order against ordinary children, lifecycle calls, refusal of the same inputs `addChild` refuses,
 * opacity and colour cascades, and the clearing of parent pointers when the node dies. Recording
 * nodes write `label:event` lines into the fixture's trace, and `drawOrder` keeps only the labels
 * of `:draw` lines.
 */
#include "scene/ProtectedNode.h"

#include "Recording.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::RecordingNode;
using test::RecordingScene;
using test::SceneFixture;
using test::Trace;

using RecordingProtected = test::Recording<ProtectedNode>;

class ProtectedNodeTest : public SceneFixture {
protected:
    // Made nodes are autoreleased, so they live until the pool is cleared unless something retains
    // them.
    RecordingNode* make(const std::string& label) { return RecordingNode::create(label, &trace); }

    Trace drawOrder(Node* root) { return test::drawOrder(root, trace); }
};

TEST_F(ProtectedNodeTest, BothListsDrawInterleavedByLocalZ) {
    RecordingProtected* node = RecordingProtected::create("self", &trace);
    node->addChild(make("o+1"), 1);
    node->addChild(make("o-1"), -1);
    node->addChild(make("o0"), 0);
    RecordingNode* p0a = make("p0a");
    node->addProtectedChild(p0a, 0);
    node->addProtectedChild(make("p-1"), -1);
    node->addProtectedChild(make("p0b"), 0);
    node->addProtectedChild(make("p-2"), -2);
    // The trace runs in this order: ordinary negatives, then protected negatives by Z, then the
    // node itself, then protected non-negatives, then ordinary non-negatives. So `o-1` (Z -1)
    // draws before `p-2` (Z -2), and the equal-Z `p0a` and `p0b` keep their insertion order.
    EXPECT_EQ(drawOrder(node), (Trace{"o-1", "p-2", "p-1", "self", "p0a", "p0b", "o0", "o+1"}));
    EXPECT_EQ(node->getChildrenCount(), 3) << "protected children stay out of the ordinary list";

    // Reordering to the same Z moves the child behind its equal-Z protected siblings.
    node->reorderProtectedChild(p0a, 0);
    // Re-setting `p0a` to its own Z moves it after `p0b`.
    EXPECT_EQ(drawOrder(node), (Trace{"o-1", "p-2", "p-1", "self", "p0b", "p0a", "o0", "o+1"}));

    // Invisible: neither list is visited.
    node->setVisible(false);
    EXPECT_TRUE(drawOrder(node).empty());
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheLifecycle) {
    RecordingScene* scene = RecordingScene::create("scene", nullptr);
    RecordingProtected* node = RecordingProtected::create("node", &trace);
    node->retain();
    RecordingNode* early = make("early");
    node->addProtectedChild(early, 0, 7);
    scene->addChild(node);
    Director::getInstance()->runWithScene(scene);
    trace.clear();
    Director::getInstance()->mainLoop();
    // The parent's enter and finish each precede its protected child's, and both draw in the first
    // frame.
    EXPECT_EQ(trace, (Trace{"node:enter", "early:enter", "node:finish", "early:finish", "node:draw", "early:draw"}));

    // Added to a running node: entered at once. Removal exits and cleans up.
    trace.clear();
    RecordingNode* late = make("late");
    // Shares tag 7 with `early`; the node is already running, so `late` enters and finishes at
    // once.
    node->addProtectedChild(late, 1, 7);
    EXPECT_EQ(node->getProtectedChildByTag(7), early) << "the earlier of two with the tag";
    // A node that is not a protected child: no calls appear in the trace.
    node->removeProtectedChild(make("stranger"), true);
    node->removeChild(late); // not an ordinary child: nothing happens
    EXPECT_EQ(late->getParent(), node);
    // Removes only the first child with tag 7. `early`'s destructor appears at once, so the
    // protected list held its last reference.
    node->removeProtectedChildByTag(7, true);
    EXPECT_EQ(node->getProtectedChildByTag(7), late);
    EXPECT_EQ(trace,
              (Trace{"late:enter", "late:finish", "early:exitStart", "early:exit", "early:cleanup", "early:dtor"}));

    trace.clear();
    scene->removeChild(node);
    // Leaving the scene cascades exit and cleanup to the protected child, interleaved with the
    // parent's own calls.
    EXPECT_EQ(trace,
              (Trace{"node:exitStart", "late:exitStart", "node:exit", "late:exit", "node:cleanup", "late:cleanup"}));

    trace.clear();
    // With cleanup false on an already-exited node, the parents are cleared and no call is
    // recorded.
    node->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_TRUE(trace.empty()) << "already exited, and no cleanup asked";
    node->release();
}

TEST_F(ProtectedNodeTest, RefusesWhatAddChildRefuses) {
    RecordingProtected* node = RecordingProtected::create("node", nullptr);
    RecordingNode* owned = make("owned");
    node->addChild(owned);
    node->addProtectedChild(nullptr);
    node->addProtectedChild(owned);
    node->addProtectedChild(node);
    RecordingProtected* inner = RecordingProtected::create("inner", nullptr);
    node->addProtectedChild(inner);
    inner->addProtectedChild(node);
    // Only `inner` is accepted. Null, an already-parented child, the node itself, and a cycle back
    // through `inner` are all refused.
    EXPECT_EQ(node->getProtectedChildren().size(), 1);
    EXPECT_TRUE(inner->getProtectedChildren().empty());
}

TEST_F(ProtectedNodeTest, CascadesAlwaysReachProtectedChildren) {
    RecordingProtected* node = RecordingProtected::create("node", nullptr);
    RecordingNode* ordinary = make("o");
    RecordingNode* inner = make("p");
    node->addChild(ordinary);
    node->addProtectedChild(inner);

    // Cascading off: only the protected child takes the parent's value.
    node->updateDisplayedOpacity(128);
    EXPECT_EQ(node->getDisplayedOpacity(), 128);
    EXPECT_EQ(inner->getDisplayedOpacity(), 128);
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    node->updateDisplayedColor({255, 0, 100});
    EXPECT_EQ(inner->getDisplayedColor(), (Color3B{255, 0, 100}));
    EXPECT_EQ(ordinary->getDisplayedColor(), Color3B::WHITE);

    // Cascading on, then off: both lists are given their values, then restored.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    node->setOpacity(100);
    node->setColor({0, 255, 255});
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 100);
    EXPECT_EQ(inner->getDisplayedColor(), (Color3B{0, 255, 255}));
    RecordingNode* late = make("late");
    node->addProtectedChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
    // Turning cascading off resets every child, including one added while it was on, to white and
    // 255.
    node->setCascadeOpacityEnabled(false);
    node->setCascadeColorEnabled(false);
    for (Node* child : {static_cast<Node*>(ordinary), static_cast<Node*>(inner), static_cast<Node*>(late)}) {
        EXPECT_EQ(child->getDisplayedOpacity(), 255);
        EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    }
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeLeavesNoDanglingParent) {
    RecordingProtected* node = RecordingProtected::create("node", &trace);
    RecordingNode* kept = make("kept");
    RecordingNode* ordinary = make("ordinary");
    kept->retain();
    ordinary->retain();
    node->addProtectedChild(kept);
    node->addChild(ordinary);
    // The autorelease reference was the node's only one. `kept` and `ordinary` were retained, so
    // they survive to have their parents checked.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); // the node dies here
    ASSERT_NE(std::find(trace.begin(), trace.end(), "node:dtor"), trace.end());
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(ordinary->getParent(), nullptr);
    // `getScene` climbs parent pointers, so a null parent must give a null scene.
    EXPECT_EQ(kept->getScene(), nullptr); // would walk through the freed node
    kept->release();
    ordinary->release();
}

} // namespace
} // namespace gale
