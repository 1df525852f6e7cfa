/*
 * Checks that classes registered by name through static `TInfo` objects can be created by the
 * singleton factory. The first registration of a name wins, and unknown, empty or failing names
 * give null. Registrations survive the factory being destroyed and made again.
 */
#include "scene/ObjectFactory.h"

#include "Recording.h"
#include "core/Services.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

// This and `OtherNode` differ only in type, so a `dynamic_cast` on the result shows which
// registered create function the factory called.
class FactoryNode : public Node {
public:
    static Ref* create() {
        auto* node = new FactoryNode();
        node->autorelease();
        return node;
    }
};

class OtherNode : public Node {
public:
    static Ref* create() {
        auto* node = new OtherNode();
        node->autorelease();
        return node;
    }
};

// A creator that yields null, so `createObject("FailingNode")` has nothing to return but null.
Ref* failingCreate() {
    return nullptr;
}

// Registered during static initialisation, as the engine's classes do.
const ObjectFactory::TInfo kFactoryNode("FactoryNode", &FactoryNode::create);
// A second registration of the name loses to the first.
const ObjectFactory::TInfo kDuplicate("FactoryNode", &OtherNode::create);
const ObjectFactory::TInfo kFunctor("FunctorNode", ObjectFactory::InstanceFunc([] { return OtherNode::create(); }));
const ObjectFactory::TInfo kFailing("FailingNode", &failingCreate);

using ObjectFactoryTest = test::SceneFixture;

TEST_F(ObjectFactoryTest, ClassesRegisteredAtStartAreCreatedByName) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory, ObjectFactory::getInstance());
    EXPECT_TRUE(factory->isRegistered("FactoryNode"));

    Ref* made = factory->createObject("FactoryNode");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<FactoryNode*>(made), nullptr) << "the first registration wins";
    EXPECT_NE(dynamic_cast<OtherNode*>(factory->createObject("FunctorNode")), nullptr);

    EXPECT_EQ(factory->createObject("NoSuchClass"), nullptr);
    EXPECT_EQ(factory->createObject(""), nullptr);
    EXPECT_EQ(factory->createObject("FailingNode"), nullptr);

    // An empty name is not registered.
    const std::size_t count = factory->getRegisteredCount();
    // A local `TInfo` with an empty name must not change the registered count.
    ObjectFactory::TInfo unnamed("", &FactoryNode::create);
    EXPECT_EQ(factory->getRegisteredCount(), count);
}

TEST_F(ObjectFactoryTest, ClassesRegisteredAtStartOutliveTheFactory) {
    // The services end (a stage ends in the same process) and the factory is made again.
    Service<ObjectFactory>::destroy();
    // The static `TInfo` objects ran only once, so finding their classes in the remade factory
    // shows the registrations outlived the destroyed one.
    ObjectFactory* factory = ObjectFactory::makeInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(dynamic_cast<FactoryNode*>(factory->createObject("FactoryNode")), nullptr);
    EXPECT_NE(dynamic_cast<OtherNode*>(factory->createObject("FunctorNode")), nullptr);
    EXPECT_FALSE(factory->isRegistered(""));
}

} // namespace
} // namespace gale
