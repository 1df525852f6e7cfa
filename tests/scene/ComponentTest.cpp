/*
 * Tests components attached to nodes: adding them, looking them up by name, removing them,
 * updating them through their node's per-frame update, and detaching them when the node dies.
 * RecordingComponent and Host append "name:event" entries to the fixture's shared Trace, so each
 * test checks the order of lifecycle calls by comparing that trace. Every object starts
 * autoreleased. A test retains whatever it must still inspect after a removal or a pool clear, and
 * releases it at the end.
 */
#include "scene/Component.h"

#include "Recording.h"
#include "scene/Node.h"
#include "support/FrameDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace gale {
namespace {

using test::RecordingScene;
using test::SceneFixture;
using test::Trace;

// Each lifecycle hook appends "<name>:<event>" to the shared trace. onUpdate runs after the update
// has been recorded, which lets a test act from inside a component's update.
class RecordingComponent : public Component {
public:
    // After init and autorelease the current pool holds the component's only reference until a
    // node adds it.
    static RecordingComponent* create(const std::string& name, Trace* trace) {
        auto* component = new RecordingComponent(name, trace);
        component->init();
        component->autorelease();
        return component;
    }
    void onEnter() override { _trace->push_back(_name + ":enter"); }
    void onExit() override { _trace->push_back(_name + ":exit"); }
    void update(float) override {
        _trace->push_back(_name + ":update");
        if (onUpdate) {
            onUpdate();
        }
    }
    std::function<void()> onUpdate;

private:
    // _name is inherited from Component, so it is assigned in the body; a base-class member cannot
    // go in this initializer list.
    RecordingComponent(const std::string& name, Trace* trace) : _trace(trace) { _name = name; }
    Trace* _trace;
};

// A node whose per-frame update passes on to its components, as game classes do.
class Host : public Node {
public:
    static Host* create(Trace* trace) {
        auto* node = new Host(trace);
        node->autorelease();
        return node;
    }
    // Records its own entry before passing on to Node::update, so each "host:update" comes before
    // the updates of its components.
    void update(float dt) override {
        _trace->push_back("host:update");
        Node::update(dt);
    }

private:
    explicit Host(Trace* trace) : _trace(trace) {}
    Trace* _trace;
};

class ComponentTest : public SceneFixture {
protected:
    // Every component made here writes into the fixture's trace.
    RecordingComponent* make(const std::string& name) { return RecordingComponent::create(name, &trace); }
};

TEST_F(ComponentTest, AddLookUpAndRemove) {
    Host* node = Host::create(&trace);
    EXPECT_FALSE(node->removeComponent("a")) << "no container yet";
    EXPECT_FALSE(node->removeComponent(make("x")));
    EXPECT_EQ(node->getComponent("a"), nullptr);

    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(node->getComponent("a"), a);

    // A taken name is refused; the first stays attached.
    RecordingComponent* second = make("a");
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("a"), a);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_FALSE(node->addComponent(nullptr));

    // Unknown names and components are failures, not successes.
    EXPECT_FALSE(node->removeComponent("zzz"));
    EXPECT_FALSE(node->removeComponent(second));

    // After the removal the count is 2: this retain plus the pool reference from create. The
    // node's reference went with the removal.
    a->retain();
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u); // the test's and the pool's
    EXPECT_TRUE(node->removeComponent(b));
    // Each enter is recorded at add and each exit at removal, in call order, even though the node
    // is not in a running scene.
    EXPECT_EQ(trace, (Trace{"a:enter", "b:enter", "a:exit", "b:exit"}));
    a->release();
}

TEST_F(ComponentTest, ComponentsUpdateWithTheirNodeUntilAllAreRemoved) {
    test::FrameDriver driver(0.1f);
    RecordingScene* scene = RecordingScene::create("scene", nullptr);
    Director::getInstance()->runWithScene(scene);
    Host* node = Host::create(&trace);
    scene->addChild(node);
    driver.step(); // the scene enters
    RecordingComponent* a = make("a");
    a->setEnabled(false); // disabled components are updated too
    node->addComponent(a);
    node->scheduleUpdate();
    trace.clear();
    // Two frames give two host/component pairs, even though a is disabled.
    driver.step(2);
    EXPECT_EQ(trace, (Trace{"host:update", "a:update", "host:update", "a:update"}));

    // removeAll exits each component and unschedules the node's update.
    a->retain();
    trace.clear();
    node->removeAllComponents();
    driver.step(2);
    EXPECT_EQ(trace, (Trace{"a:exit"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("a"), nullptr);

    // A later add makes a fresh table that works as before.
    EXPECT_TRUE(node->addComponent(a));
    node->scheduleUpdate();
    trace.clear();
    driver.step();
    EXPECT_EQ(trace, (Trace{"host:update", "a:update"}));
    a->release();
}

TEST_F(ComponentTest, AnUpdateMayRemoveComponentsIncludingItself) {
    Host* node = Host::create(&trace);
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    node->addComponent(a);
    node->addComponent(b);
    // Whichever runs first removes both; the other is not updated after its removal.
    auto removeBoth = [node] {
        node->removeComponent("a");
        node->removeComponent("b");
    };
    a->onUpdate = removeBoth;
    b->onUpdate = removeBoth;
    node->retain();
    // After the clear, the table holds the only references to the components, so a removal drops
    // the last reference to a component that may still be inside its own update.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); // the table holds the only references
    trace.clear();
    node->update(0.1f);
    // Four entries: the host, exactly one component update, then both exits in removal order.
    // Whichever component runs second is never reached.
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0], "host:update");
    EXPECT_TRUE(trace[1] == "a:update" || trace[1] == "b:update");
    EXPECT_EQ(trace[2], "a:exit");
    EXPECT_EQ(trace[3], "b:exit");
    node->release();
}

TEST_F(ComponentTest, ADestroyedNodeExitsAndDetachesItsComponents) {
    Host* node = Host::create(&trace);
    RecordingComponent* a = make("a");
    a->retain();
    node->addComponent(a);
    // The node had only the pool's reference, so it dies here. a survives with the test's retain
    // alone, which is why its count is 1 and its owner is null.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); // the node dies here
    EXPECT_EQ(trace, (Trace{"a:enter", "a:exit"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

} // namespace
} // namespace gale
