/*
 * Checks how scene nodes order, find, add and remove their children, run their enter, exit and
 * cleanup steps, pause and resume their updates and actions, and build their transforms. Recording
 * nodes append labelled events to the fixture's shared trace, so one trace can show the order of
 * steps across a whole subtree. The transform checks compare each node's own matrices with
 * composedInFull, a step-by-step reference matrix, including after moves that let a built node
 * rebuild only part of its matrix. The model-view checks drive visit with a null renderer and
 * compare against parent matrices multiplied by those references.
 */
#include "scene/Node.h"

#include "Recording.h"
#include "core/MathBase.h"
#include "core/Scheduler.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionManager.h"
#include "support/FrameDriver.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gale {
namespace {

using test::RecordingNode;
using test::RecordingScene;
using test::SceneFixture;
using test::Trace;

// Fixture helpers shared by every case below; the trace they use belongs to SceneFixture, so
// events from all nodes made here land in one list.
class NodeTest : public SceneFixture {
protected:
    // Every node made here logs into the same trace under its label, which is how cross-node
    // orders such as "child:enter" before "grandchild:enter" can be compared.
    RecordingNode* make(const std::string& label) { return RecordingNode::create(label, &trace); }

    // Gives the labels of root's subtree in the order they draw, for comparing against an expected
    // Trace.
    Trace drawOrder(Node* root) { return test::drawOrder(root, trace); }

    // The 1e-3 tolerance absorbs float error from sines, cosines and matrix products; each axis is
    // reported on its own on failure.
    void expectNear(const Vec2& actual, const Vec2& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << "x";
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << "y";
    }
};

// The point gets w = 1 so the matrix's translation applies; z and w are dropped afterwards with no
// perspective divide, so this suits affine matrices only.
Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec4 v(p.x, p.y, 0.0f, 1.0f);
    m.transformVector(&v);
    return {v.x, v.y};
}

// ---- Tree and ordering ----

TEST_F(NodeTest, ChildrenDrawByLocalZThenArrivalAroundTheParent) {
    // Children with negative Z draw before the parent and the rest after it, ascending by Z; equal
    // Z keeps the order of adding. Here b (-1) comes first, then root, then c and d (both 0, in
    // arrival order), then a (1).
    RecordingNode* root = make("root");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    RecordingNode* c = make("c");
    RecordingNode* d = make("d");
    root->addChild(a, 1);
    root->addChild(b, -1);
    root->addChild(c, 0);
    root->addChild(d, 0);
    EXPECT_EQ(drawOrder(root), (Trace{"b", "root", "c", "d", "a"}));

    // Reordering to the same Z moves the child behind its equal-Z siblings.
    root->reorderChild(c, 0);
    // c was added before d with the same Z, so only the reorder can explain d now drawing first.
    EXPECT_EQ(drawOrder(root), (Trace{"b", "root", "d", "c", "a"}));

    // setLocalZOrder goes through the parent; an unchanged value changes nothing.
    a->setLocalZOrder(-5);
    c->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(root), (Trace{"a", "b", "root", "d", "c"}));
}

// Each addChild form overwrites only what it takes as arguments. Plain addChild keeps the child's
// own Z, name and tag; the Z-and-tag form replaces the tag but keeps the name; the Z-and-name form
// replaces the name but keeps the tag.
TEST_F(NodeTest, AddChildFormsKeepWhatTheyDoNotSet) {
    RecordingNode* root = make("root");
    RecordingNode* own = make("own");
    own->setLocalZOrder(7);
    own->setName("kept");
    own->setTag(3);
    root->addChild(own);
    EXPECT_EQ(own->getLocalZOrder(), 7);
    EXPECT_EQ(own->getName(), "kept");
    EXPECT_EQ(own->getTag(), 3);

    RecordingNode* tagged = make("tagged");
    tagged->setName("name");
    root->addChild(tagged, 2, 11);
    EXPECT_EQ(tagged->getName(), "name");
    EXPECT_EQ(tagged->getTag(), 11);

    RecordingNode* named = make("named");
    named->setTag(4);
    root->addChild(named, 1, std::string("label"));
    EXPECT_EQ(named->getTag(), 4);
    EXPECT_EQ(named->getName(), "label");
    EXPECT_EQ(named->getParent(), root);
    EXPECT_EQ(named->getLocalZOrder(), 1);
}

// The untagged child is added with the name form, so it keeps the default tag and is what a lookup
// by INVALID_TAG finds. Name lookup is by the whole name: "her" does not find "hero".
TEST_F(NodeTest, LookupsByTagAndName) {
    RecordingNode* root = make("root");
    RecordingNode* untagged = make("u");
    RecordingNode* tagged = make("t");
    root->addChild(tagged, 0, 5);
    root->addChild(untagged, 0, std::string("hero"));
    EXPECT_EQ(root->getChildByTag(5), tagged);
    EXPECT_EQ(root->getChildByTag(Node::INVALID_TAG), untagged); // -1 is the default tag
    EXPECT_EQ(root->getChildByTag(6), nullptr);
    EXPECT_EQ(root->getChildByName("hero"), untagged);
    EXPECT_EQ(root->getChildByName("her"), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 2);
}

TEST_F(NodeTest, EnumerateChildrenPatterns) {
    // root
    //   a (x1, b (b), c)
    //   x12 (b)
    //   b
    RecordingNode* root = make("root");
    // Adds a child whose name equals its label, so every node here can be found by name.
    auto named = [&](Node* parent, const char* name) {
        RecordingNode* node = make(name);
        parent->addChild(node, 0, std::string(name));
        return node;
    };
    Node* a = named(root, "a");
    named(a, "x1");
    Node* ab = named(a, "b");
    named(ab, "b");
    named(a, "c");
    Node* x12 = named(root, "x12");
    named(x12, "b");
    named(root, "b");

    // Builds each match's path relative to root by prefixing parent names until root is reached.
    // The callback returns false so enumeration goes on to every match.
    auto collect = [&](const std::string& pattern) {
        std::vector<std::string> found;
        root->enumerateChildren(pattern, [&](Node* node) {
            std::string path = node->getName();
            // The walk stops before root, so root's own name never appears in a path, and a direct
            // child of root shows just its name.
            for (Node* p = node->getParent(); p && p != root; p = p->getParent()) {
                path = p->getName() + "/" + path;
            }
            found.push_back(path);
            return false;
        });
        return found;
    };
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // A plain pattern matches direct children of root only, "a/b" goes one level down through a,
    // and a leading "//" searches every depth. Under "//b" the order shows a match listed before
    // the matches below it.
    const Case cases[] = {
        {"b", {"b"}},
        {"a/b", {"a/b"}},
        {"[a-z][0-9]", {}}, // whole names only: x12 has two digits
        {"//[a-z][0-9]", {"a/x1"}},
        {"//b", {"b", "a/b", "a/b/b", "x12/b"}}, // each match before the matches below it
        {"b/..", {"a/b", "x12/b"}},
        {"(", {}}, // an invalid expression matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(collect(c.pattern), c.expected);
    }

    // A true return stops the walk: the second call returns true, so calls stays at 2 although
    // "//b" has four matches.
    int calls = 0;
    root->enumerateChildren("//b", [&](Node*) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

// Each refused call must leave the tree untouched: a child that already has a parent, a null
// child, a node added to itself, and an ancestor added below its descendant.
TEST_F(NodeTest, AddChildRefusesNullParentedSelfAndAncestors) {
    RecordingNode* root = make("root");
    RecordingNode* child = make("child");
    RecordingNode* other = make("other");
    root->addChild(child);
    other->addChild(child); // already has a parent
    root->addChild(nullptr);
    child->addChild(child);
    child->addChild(root); // its own ancestor
    EXPECT_EQ(child->getParent(), root);
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(child->getChildrenCount(), 0);
    EXPECT_EQ(root->getParent(), nullptr);
}

// root is entered and its transition finished, so it counts as running before the child arrives.
TEST_F(NodeTest, AddingToARunningParentEntersTheSubtreeAtOnce) {
    RecordingNode* root = make("root");
    root->onEnter();
    root->onEnterTransitionDidFinish();
    RecordingNode* child = make("child");
    RecordingNode* grandchild = make("grandchild");
    child->addChild(grandchild);
    trace.clear();
    // Adding under a running parent runs each phase over the whole subtree before the next: both
    // enters, then both finish callbacks, parent before child in each.
    root->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(grandchild->isRunning());
    EXPECT_EQ(trace, (Trace{"child:enter", "grandchild:enter", "child:finish", "grandchild:finish"}));

    trace.clear();
    // Removal with cleanup runs exitStart, exit and cleanup each over the subtree in turn, again
    // parent before child.
    root->removeChild(child, true);
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(trace, (Trace{"child:exitStart", "grandchild:exitStart", "child:exit", "grandchild:exit",
                            "child:cleanup", "grandchild:cleanup"}));
    root->onExit();
}

TEST_F(NodeTest, RemovalByTagNameAndAllReleasesChildren) {
    // root is retained so it outlives the pool clear below; after the clear, the children are held
    // only by root, so a removal destroys them at once and "dtor" shows up in the trace.
    RecordingNode* root = make("root");
    root->retain();
    root->addChild(make("t"), 0, 1);
    root->addChild(make("n"), 0, std::string("n"));
    root->addChild(make("x"));
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    trace.clear();
    // Removal by tag cleans up by default, giving "t:cleanup" before "t:dtor"; removal by name
    // with false skips cleanup, so only "n:dtor" appears; a missing name records nothing.
    root->removeChildByTag(1);
    root->removeChildByName("n", false);
    root->removeChildByName("missing");
    EXPECT_EQ(trace, (Trace{"t:cleanup", "t:dtor", "n:dtor"}));
    trace.clear();
    // removeAllChildren cleans up x before destroying it.
    root->removeAllChildren();
    EXPECT_EQ(trace, (Trace{"x:cleanup", "x:dtor"}));
    EXPECT_EQ(root->getChildrenCount(), 0);
    root->release();
}

// Exit callbacks change the child list while the parent's onExit walks it: first removes second,
// and third removes itself. Only first remains, and it still got its exit, so it is no longer
// running.
TEST_F(NodeTest, ExitCallbacksMayRemoveSiblingsAndThemselves) {
    RecordingNode* root = make("root");
    RecordingNode* first = make("first");
    RecordingNode* second = make("second");
    RecordingNode* third = make("third");
    root->addChild(first);
    root->addChild(second);
    root->addChild(third);
    root->onEnter();
    first->setOnExitCallback([&] { root->removeChild(second, true); });
    third->setOnExitCallback([&] { third->removeFromParent(); });
    root->onExit();
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0), first);
    EXPECT_FALSE(first->isRunning());

    root->onEnter();
    // This time removeAllChildren drives the exits, and first's exit callback adds a new child to
    // root during the removal.
    first->setOnExitCallback([&] { root->addChild(make("late")); });
    root->removeAllChildren();
    EXPECT_EQ(root->getChildrenCount(), 1); // the child added during the removal stays
    root->onExit();
}

// getScene returns the nearest Scene above the node, not the node itself, so the scene gets
// nullptr and the grandchild gets the scene; a tree with no Scene above it gives nullptr.
TEST_F(NodeTest, GetSceneWalksToARootScene) {
    RecordingScene* scene = RecordingScene::create("scene", &trace);
    RecordingNode* child = make("child");
    RecordingNode* grandchild = make("grandchild");
    scene->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(grandchild->getScene(), scene);
    RecordingNode* loose = make("loose");
    RecordingNode* looseChild = make("looseChild");
    loose->addChild(looseChild);
    EXPECT_EQ(looseChild->getScene(), nullptr);
    EXPECT_EQ(loose->getDescription(), "<Node | Tag = -1");
    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
}

// Creation leaves a count of 1; setUserObject retains once, setting the same object again does not
// retain a second time, and clearing it with nullptr releases it back to 1.
TEST_F(NodeTest, UserObjectIsRetained) {
    RecordingNode* node = make("node");
    RecordingNode* object = make("object");
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

// ---- Scheduling and actions follow the lifecycle ----

TEST_F(NodeTest, ExitPausesAndCleanupStopsUpdatesAndActions) {
    // Each driver step advances the frame by 0.1 s; one step after runWithScene lets the scene and
    // node enter before anything is scheduled.
    test::FrameDriver driver(0.1f);
    RecordingScene* scene = RecordingScene::create("scene", &trace);
    RecordingNode* node = make("node");
    scene->addChild(node);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    driver.step();

    int fired = 0;
    // The node is running here, so both the update and the action are registered unpaused.
    node->getScheduler()->scheduleUpdate(node, 0, !node->isRunning());
    // The call fires once the 0.25 s delay has passed, so fired counts how far the action has run.
    Action* delayed = Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++fired; }));
    delayed->setTag(9);
    director->getActionManager()->addAction(delayed, node, !node->isRunning());
    // One step gives one update of 0.1 s.
    driver.step();
    EXPECT_EQ(node->updates, (std::vector<float>{0.1f}));

    // Removed without cleanup: paused, still registered.
    node->retain();
    scene->removeChild(node, false);
    // Five steps while removed without cleanup add no updates and do not fire the call, yet the
    // tagged action is still registered, so both are only paused.
    driver.step(5);
    EXPECT_EQ(node->updates.size(), 1u);
    EXPECT_EQ(fired, 0);
    EXPECT_NE(director->getActionManager()->getActionByTag(9, node), nullptr);

    // Entered again: both resume where they were.
    scene->addChild(node);
    // After re-entry, three more steps give updates 2 to 4 and push the action's elapsed time past
    // 0.25 s, firing the call once.
    driver.step(3);
    EXPECT_EQ(node->updates.size(), 4u);
    EXPECT_EQ(fired, 1);

    // Cleanup drops them for good.
    director->getActionManager()->addAction(DelayTime::create(5.0f), node, false);
    scene->removeChild(node, true);
    // Re-adding after cleanup does not bring back the update, so two steps leave the count at 4.
    scene->addChild(node);
    driver.step(2);
    EXPECT_EQ(node->updates.size(), 4u);
    EXPECT_EQ(director->getActionManager()->getActionByTag(-1, node), nullptr);
    node->release();
}

// ---- Transforms ----

TEST_F(NodeTest, NodeToParentTransformCases) {
    struct Case {
        const char* name;
        void (*setUp)(Node*);
        Vec2 local;
        Vec2 expected;
    };
    // Sine and cosine of 30 degrees, the values a 30-degree turn moves the unit axes to.
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    // A 20 by 10 box anchored at its centre, scaled by 2 and placed at (100, 50). The anchor in
    // points is (10, 5), which lands on the position; the corner (0, 0) lands at 100 - 10·2, 50 -
    // 5·2 = (80, 40).
    auto placed = [](Node* n) {
        n->setPosition(100, 50);
        n->setAnchorPoint({0.5f, 0.5f});
        n->setContentSize({20, 10});
        n->setScale(2);
    };
    // With skew X at 45 degrees, tan 45 = 1, so x gains y and (0, 1) goes to (1, 1). A positive
    // rotation turns clockwise: the x axis goes to (c30, -s30) and the y axis to (s30, c30).
    // Rotation skew X turns only the y axis and rotation skew Y only the x axis.
    const Case cases[] = {
        {"anchor maps to position", placed, {10, 5}, {100, 50}},
        {"origin about the anchor", placed, {0, 0}, {80, 40}},
        {"ignore anchor puts the corner at the position",
         [](Node* n) {
             n->setPosition(100, 50);
             n->setAnchorPoint({0.5f, 0.5f});
             n->setContentSize({20, 10});
             n->setIgnoreAnchorPointForPosition(true);
         },
         {0, 0},
         {100, 50}},
        {"skew x shears x by y", [](Node* n) { n->setSkewX(45); }, {0, 1}, {1, 1}},
        {"rotation turns both axes clockwise", [](Node* n) { n->setRotation(30); }, {1, 0}, {c30, -s30}},
        {"rotation y axis", [](Node* n) { n->setRotation(30); }, {0, 1}, {s30, c30}},
        {"rotation skew x keeps the x axis", [](Node* n) { n->setRotationSkewX(30); }, {1, 0}, {1, 0}},
        {"rotation skew x leans the y axis", [](Node* n) { n->setRotationSkewX(30); }, {0, 1}, {s30, c30}},
        {"rotation skew y turns the x axis only", [](Node* n) { n->setRotationSkewY(30); }, {1, 0}, {c30, -s30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNode* node = make("n");
        c.setUp(node);
        // Both the 4x4 matrix and the affine form must map the point the same way.
        expectNear(apply(node->getNodeToParentTransform(), c.local), c.expected);
        expectNear(PointApplyAffineTransform(c.local, node->getNodeToParentAffineTransform()), c.expected);
    }

    RecordingNode* node = make("box");
    placed(node);
    // The box spans from the corner's image (80, 40) with the content size doubled by the scale:
    // 40 by 20.
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 80);
    EXPECT_FLOAT_EQ(box.origin.y, 40);
    EXPECT_FLOAT_EQ(box.size.width, 40);
    EXPECT_FLOAT_EQ(box.size.height, 20);
}

TEST_F(NodeTest, RotationQuaternionRoundTrips) {
    const Vec3 rotations[] = {{0, 0, 30}, {0, 0, 180}, {0, 0, -120}, {20, 0, 0}, {0, 35, 0}, {10, 20, 30}};
    for (const Vec3& r : rotations) {
        RecordingNode* source = make("s");
        // Each rotation goes Euler angles, then quaternion, then Euler angles, then quaternion
        // again; the first and last quaternions must agree.
        source->setRotation3D(r);
        RecordingNode* copy = make("c");
        copy->setRotationQuat(source->getRotationQuat());
        RecordingNode* rebuilt = make("r");
        rebuilt->setRotation3D(copy->getRotation3D());
        const Quaternion a = source->getRotationQuat(), b = rebuilt->getRotationQuat();
        // q and -q are the same rotation.
        const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(a.x, sign * b.x, 1e-4f);
        EXPECT_NEAR(a.y, sign * b.y, 1e-4f);
        EXPECT_NEAR(a.z, sign * b.z, 1e-4f);
        EXPECT_NEAR(a.w, sign * b.w, 1e-4f);
    }
    RecordingNode* halfTurn = make("h");
    RecordingNode* source = make("s");
    source->setRotation(180);
    halfTurn->setRotationQuat(source->getRotationQuat());
    // A half turn may come back as -180 degrees, so only the size of the angle is checked.
    EXPECT_NEAR(std::fabs(halfTurn->getRotation()), 180.0f, 1e-3f);
}

TEST_F(NodeTest, WorldTransformsAndPointConversionsRoundTrip) {
    RecordingNode* root = make("root");
    RecordingNode* child = make("child");
    RecordingNode* leaf = make("leaf");
    root->addChild(child);
    child->addChild(leaf);
    root->setPosition(30, -20);
    root->setRotation(40);
    child->setScale(1.5f, 0.5f);
    child->setPosition(7, 9);
    child->setSkewY(10);
    leaf->setRotation(-75);
    leaf->setAnchorPoint({0.3f, 0.8f});
    leaf->setContentSize({12, 6});
    leaf->setPosition(-4, 2);

    // The world matrix must equal the chain's node-to-parent matrices multiplied from the root
    // down, with the leaf's applied first to a point.
    const Mat4 expected =
        root->getNodeToParentTransform() * child->getNodeToParentTransform() * leaf->getNodeToParentTransform();
    const Mat4 world = leaf->getNodeToWorldTransform();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(world.m[i], expected.m[i], 1e-4f) << i;
    }
    const Vec2 points[] = {{0, 0}, {13.5f, -8}, {-200, 310}};
    for (const Vec2& p : points) {
        // Each point, including ones far outside the leaf, must survive conversion into node space
        // and back, through both the matrix and the affine forms and through the parent-to-node
        // inverse.
        expectNear(leaf->convertToWorldSpace(leaf->convertToNodeSpace(p)), p);
        expectNear(PointApplyAffineTransform(p, leaf->getNodeToWorldAffineTransform()), apply(world, p));
        expectNear(PointApplyAffineTransform(leaf->convertToWorldSpace(p), leaf->getWorldToNodeAffineTransform()), p);
        expectNear(apply(leaf->getParentToNodeTransform(), apply(leaf->getNodeToParentTransform(), p)), p);
    }
}

// The node-to-parent matrix composed in full, step by step: translation, rotation (the two in-plane
// angles applied apart when they differ), anchor, scale, skew. Nodes without 3-D rotation or skew
// build theirs by a shorter way that must give the same matrix.
Mat4 composedInFull(const Node* n) {
    // The anchor in points, that is, the anchor fraction times the content size.
    const Vec2 p = n->getAnchorPointInPoints();
    float x = n->getPositionX(), y = n->getPositionY();
    // With the anchor ignored for position, the translation is pushed out by the anchor so the
    // node's corner, not its anchor, lands at the position.
    if (n->isIgnoreAnchorPointForPosition()) {
        x += p.x;
        y += p.y;
    }
    // Without skew, the scaled anchor is taken off here and added back in the translation below,
    // so the net translation stays at (x, y) and the later shift by -a turns rotation about the
    // anchor. With skew, the anchor is instead corrected after the skew matrix.
    const bool skew = n->getSkewX() != 0 || n->getSkewY() != 0;
    const Vec2 a(p.x * n->getScaleX(), p.y * n->getScaleY());
    if (!skew && !p.equals(Vec2::ZERO)) {
        x -= a.x;
        y -= a.y;
    }
    Mat4 translation, m;
    Mat4::createTranslation(x + a.x, y + a.y, n->getPositionZ(), &translation);
    Mat4::createRotation(n->getRotationQuat(), &m);
    // When the two rotation angles differ, rows 0 and 1 of the x, y and z columns are rebuilt with
    // a 2x2 matrix of cos ry, -sin rx, sin ry and cos rx. The angles are negated because positive
    // angles turn clockwise. For rx = 30, ry = 0, the y axis (0, 1) goes to (-sin(-30), cos(-30))
    // = (s30, c30), matching the rotation skew X case above.
    if (n->getRotationSkewX() != n->getRotationSkewY()) {
        const float rx = -n->getRotationSkewX() * MATH_DEG_TO_RAD, ry = -n->getRotationSkewY() * MATH_DEG_TO_RAD;
        const Mat4 r = m;
        for (int c : {0, 4, 8}) {
            m.m[c] = std::cos(ry) * r.m[c] - std::sin(rx) * r.m[c + 1];
            m.m[c + 1] = std::sin(ry) * r.m[c] + std::cos(rx) * r.m[c + 1];
        }
    }
    // Translation is applied after the rotation, then the scaled anchor is shifted back inside the
    // rotated frame, which puts the anchor on the position.
    m = translation * m;
    m.translate(-a.x, -a.y, 0);
    // Scaling column c by scales[c] is the same as multiplying by a diagonal scale matrix on the
    // right, so the scale applies to a point first.
    const float scales[3] = {n->getScaleX(), n->getScaleY(), n->getScaleZ()};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m.m[4 * c + r] *= scales[c];
        }
    }
    // The skew matrix starts as identity; m[1] (column 0, row 1) adds tan(skewY)·x to y, and m[4]
    // (column 1, row 0) adds tan(skewX)·y to x.
    if (skew) {
        Mat4 k;
        k.m[1] = std::tan(n->getSkewY() * MATH_DEG_TO_RAD);
        k.m[4] = std::tan(n->getSkewX() * MATH_DEG_TO_RAD);
        m = m * k;
        // The translation gains the full matrix's image of -p, so points are measured from the
        // anchor before scale and skew apply.
        if (!p.equals(Vec2::ZERO)) {
            m.m[12] += m.m[0] * -p.x + m.m[4] * -p.y;
            m.m[13] += m.m[1] * -p.x + m.m[5] * -p.y;
        }
    }
    return m;
}

// Element-wise, with the tolerance of 1e-4 and the failing index reported.
void expectSameMatrix(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << "element " << i;
    }
}

// Each setup exercises a different route through the node's own build, from position only to skew
// and 3-D rotation, and each must equal the reference composition.
TEST_F(NodeTest, PlanarTransformsEqualTheFullComposition) {
    struct Case {
        const char* name;
        void (*setUp)(Node*);
    };
    const Case cases[] = {
        {"position only", [](Node* n) { n->setPosition(30, -12); }},
        {"anchor, scale, rotation",
         [](Node* n) {
             n->setPosition(100, 50);
             n->setContentSize({20, 10});
             n->setAnchorPoint({0.5f, 0.25f});
             n->setScale(2);
             n->setRotation(30);
         }},
        {"ignore anchor, negative rotation",
         [](Node* n) {
             n->setPosition(7, 9);
             n->setContentSize({40, 16});
             n->setAnchorPoint({1, 1});
             n->setIgnoreAnchorPointForPosition(true);
             n->setRotation(-75);
         }},
        {"rotation X unlike Y, uneven scale",
         [](Node* n) {
             n->setPosition(-3, 11);
             n->setContentSize({12, 30});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setRotationSkewX(30);
             n->setRotationSkewY(-50);
             n->setScale(1.5f, -0.5f);
         }},
        {"rotation from a quaternion",
         [](Node* n) {
             const float half = -60.0f * MATH_DEG_TO_RAD; // a turn of 120 degrees about Z
             n->setRotationQuat(Quaternion(0, 0, std::sin(half), std::cos(half)));
             n->setContentSize({8, 8});
             n->setAnchorPoint({0.5f, 0.5f});
         }},
        {"depth and scale Z",
         [](Node* n) {
             n->setPosition3D({5, 6, 7});
             n->setScaleZ(3);
             n->setRotation(45);
         }},
        {"skew", [](Node* n) {
             n->setContentSize({10, 10});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setSkewX(20);
             n->setRotation(10);
         }},
        {"3-D rotation", [](Node* n) { n->setRotation3D({10, 20, 30}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = make(c.name);
        c.setUp(node);
        // Each case makes a fresh node, so no earlier build is cached.
        expectSameMatrix(node->getNodeToParentTransform(), composedInFull(node));
    }
}

TEST_F(NodeTest, AMoveAfterAnyShapeChangeStillGivesTheFullComposition) {
    // A built node rebuilds only its translation after a move; every change of shape must bring the
    // whole matrix back, also when a move follows it before the next build.
    struct Change {
        const char* name;
        void (*apply)(Node*);
    };
    const Change changes[] = {
        {"scale", [](Node* n) { n->setScale(1.5f); }},
        {"scale X", [](Node* n) { n->setScaleX(-2); }},
        {"scale Y", [](Node* n) { n->setScaleY(0.25f); }},
        {"scale Z", [](Node* n) { n->setScaleZ(4); }},
        {"rotation", [](Node* n) { n->setRotation(33); }},
        {"rotation X", [](Node* n) { n->setRotationSkewX(-20); }},
        {"rotation Y", [](Node* n) { n->setRotationSkewY(70); }},
        {"quaternion", [](Node* n) { n->setRotationQuat(Quaternion(0, 0, std::sin(0.4f), std::cos(0.4f))); }},
        {"3-D rotation", [](Node* n) { n->setRotation3D({5, 0, 10}); }},
        {"anchor", [](Node* n) { n->setAnchorPoint({0.25f, 0.75f}); }},
        {"content size", [](Node* n) { n->setContentSize({50, 6}); }},
        {"ignore anchor", [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }},
        {"skew", [](Node* n) { n->setSkewY(15); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Node* node = make(change.name);
        node->setContentSize({20, 10});
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(12, 34);
        // This call builds and caches the full matrix, so the move after it can take the path that
        // rebuilds only the translation.
        node->getNodeToParentTransform();
        node->setPosition(-7.5f, 3.25f);
        expectSameMatrix(node->getNodeToParentTransform(), composedInFull(node));
        // The shape change is followed by a move before any build, then by another move after a
        // build; both results must still equal the full composition.
        change.apply(node);
        node->setPosition(40, -2);
        expectSameMatrix(node->getNodeToParentTransform(), composedInFull(node));
        node->setPosition(41, -3);
        expectSameMatrix(node->getNodeToParentTransform(), composedInFull(node));
    }
}

TEST_F(NodeTest, AMovingChildTakesItsParentsNewRotationAndScale) {
    // A child that only moved recomputes only its translation while its parent's other columns
    // stand; a turned or scaled parent, or a new parent, makes it recompute all of them.
    Node* root = make("root");
    Node* child = make("child");
    root->addChild(child);
    const auto expectProduct = [&](Node* parent) {
        expectSameMatrix(child->getModelViewTransform(),
                         parent->getModelViewTransform() * composedInFull(child));
    };
    root->setPosition(100, 100);
    child->setPosition(5, 5);
    // A null renderer, an identity parent matrix and no flags; only the model-view matrices are
    // checked afterwards.
    root->visit(nullptr, Mat4(), 0);
    expectProduct(root);

    child->setPosition(6, 7);
    root->visit(nullptr, Mat4(), 0);
    expectProduct(root);

    root->setPosition(90, 80); // the parent's translation alone
    child->setPosition(8, 9);
    root->visit(nullptr, Mat4(), 0);
    expectProduct(root);

    // After a 90-degree clockwise turn of the root at (90, 80), the child at (10, 0) maps to (0,
    // -10) + (90, 80) = (90, 70).
    root->setRotation(90);
    root->visit(nullptr, Mat4(), 0);
    child->setPosition(10, 0);
    root->visit(nullptr, Mat4(), 0);
    expectProduct(root);
    expectNear(apply(child->getModelViewTransform(), {0, 0}), {90, 70});

    // A scaled parent must also reach a child that only moved.
    root->setScale(2);
    child->setPosition(11, 0);
    root->visit(nullptr, Mat4(), 0);
    expectProduct(root);

    // A new parent whose columns were computed as often as the old one's: its counts say nothing of
    // the old parent's.
    Node* first = make("first");
    Node* second = make("second");
    Node* moved = make("moved");
    first->addChild(moved);
    second->setRotation(-45);
    first->visit(nullptr, Mat4(), 0); // the first parent's columns: once
    // The extra reference keeps moved alive between removeFromParent and the next addChild.
    moved->retain();
    moved->removeFromParent();
    second->addChild(moved);
    moved->release();
    second->visit(nullptr, Mat4(), 0); // the second's: once too
    expectSameMatrix(moved->getModelViewTransform(), second->getModelViewTransform() * composedInFull(moved));
}

TEST_F(NodeTest, ModelViewOfAChainIsTheProductOfItsMatrices) {
    // A planar chain with one 3-D rotation in the middle, under a parent matrix with perspective
    // terms, so the short planar product meets both kinds of neighbour.
    Node* root = make("root");
    Node* turned = make("turned");
    Node* leaf = make("leaf");
    root->addChild(turned);
    turned->addChild(leaf);
    root->setPosition(40, 20);
    root->setContentSize({10, 10});
    root->setAnchorPoint({0.5f, 0.5f});
    root->setRotation(25);
    turned->setRotation3D({15, -10, 5});
    leaf->setPosition(3, 4);
    leaf->setRotationSkewX(12);
    leaf->setScale(2, 3);
    Mat4 parent;
    // A perspective parent matrix, so entries outside the plane are non-zero when multiplied into
    // the chain.
    Mat4::createPerspective(60, 1.5f, 10, 500, &parent);
    parent.translate(-5, 2, -100);

    // The dirty flag makes the first visit compute every model-view matrix in the chain.
    root->visit(nullptr, parent, Node::FLAGS_TRANSFORM_DIRTY);
    expectSameMatrix(leaf->getModelViewTransform(), parent * composedInFull(root) * composedInFull(turned) *
                                                        composedInFull(leaf));

    // A move of the top reaches the leaf at the next visit.
    root->setPosition(0, -8);
    root->visit(nullptr, parent, 0);
    expectSameMatrix(leaf->getModelViewTransform(), parent * composedInFull(root) * composedInFull(turned) *
                                                        composedInFull(leaf));
}

TEST_F(NodeTest, VisitRefreshesModelViewOnlyWhereSomethingChanged) {
    RecordingNode* root = make("root");
    RecordingNode* child = make("child");
    root->addChild(child);
    root->setPosition(10, 0);
    child->setPosition(0, 5);
    // The director's renderer makes the draw run, which records the stack top the child saw. The
    // child maps to root (10, 0) plus child (0, 5) = (10, 5).
    root->visit(Director::getInstance()->getRenderer(), Mat4(), 0);
    expectNear(apply(child->getModelViewTransform(), {0, 0}), {10, 5});
    // During the draw the model-view top of the renderer's visit state (the director's stack) is the
    // node's own matrix; afterwards it is back.
    EXPECT_EQ(child->stackTopAtDraw, child->getModelViewTransform());
    EXPECT_EQ(Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), Mat4());

    // An unchanged value leaves the node clean; a changed parent reaches the child.
    Mat4 stale;
    // A new parent matrix passed with no flags while nothing is dirty; the child keeps (10, 5), so
    // the earlier result stands.
    stale.translate(1, 2, 3);
    child->setPosition(0, 5);
    root->visit(nullptr, stale, 0);
    expectNear(apply(child->getModelViewTransform(), {0, 0}), {10, 5});
    // Moving the root reaches the child on the next visit: (20, 0) + (0, 5) = (20, 5).
    root->setPosition(20, 0);
    root->visit(nullptr, Mat4(), 0);
    expectNear(apply(child->getModelViewTransform(), {0, 0}), {20, 5});

    // A set transform stays until a setter dirties it.
    Mat4 fixed;
    fixed.translate(3, 4, 0);
    // The fixed (3, 4) translation replaces the child's computed matrix; under the root at (20, 0)
    // the child maps to (23, 4).
    child->setNodeToParentTransform(fixed);
    root->visit(nullptr, Mat4(), 0);
    expectNear(apply(child->getModelViewTransform(), {0, 0}), {23, 4});
    // A setter dirties the node, so the matrix is rebuilt from the new position (1, 1) and no
    // longer holds the fixed one.
    child->setPosition(1, 1);
    expectNear(apply(child->getNodeToParentTransform(), {0, 0}), {1, 1});
}

TEST_F(NodeTest, InvisibleNodesSkipTheirSubtree) {
    RecordingNode* root = make("root");
    RecordingNode* hidden = make("hidden");
    RecordingNode* below = make("below");
    root->addChild(hidden);
    hidden->addChild(below);
    // A hidden node draws neither itself nor anything below it; showing it again brings back both.
    hidden->setVisible(false);
    EXPECT_EQ(drawOrder(root), (Trace{"root"}));
    hidden->setVisible(true);
    EXPECT_EQ(drawOrder(root), (Trace{"root", "hidden", "below"}));
}

TEST_F(NodeTest, NormalizedPositionFollowsTheParentsContentSize) {
    RecordingNode* lone = make("lone");
    lone->setNormalizedPosition({0.5f, 0.5f});
    // The normalized position applies at visit time as a fraction of the parent's content size;
    // with no parent, the position stays at (0, 0).
    lone->visit(nullptr, Mat4(), 0); // no parent: nothing to be a fraction of
    expectNear(lone->getPosition(), {0, 0});

    RecordingNode* parent = make("parent");
    RecordingNode* child = make("child");
    parent->addChild(child);
    parent->setContentSize({100, 40});
    child->setNormalizedPosition({0.5f, 0.25f});
    // (0.5, 0.25) of 100 by 40 gives (50, 10); after resizing to 200 by 80, the next visit gives
    // (100, 20).
    parent->visit(nullptr, Mat4(), 0);
    expectNear(child->getPosition(), {50, 10});
    parent->setContentSize({200, 80});
    parent->visit(nullptr, Mat4(), 0);
    expectNear(child->getPosition(), {100, 20});
    // After a plain position is set, later size changes of the parent no longer move the child.
    child->setPosition(1, 2); // a plain position stops the normalized one
    parent->setContentSize({10, 10});
    parent->visit(nullptr, Mat4(), 0);
    expectNear(child->getPosition(), {1, 2});
}

} // namespace
} // namespace gale
