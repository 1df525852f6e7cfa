/*
 * Tests Ref counting together with autorelease pools: when pooled objects die, in what order, what
 * happens to objects autoreleased during a clear, and how nested pools and manager teardown
 * behave. Tracked appends its tag to a shared list as it is destroyed, so each test checks both
 * which objects died and in what order. TearDown destroys the pool manager singleton so every test
 * starts with a fresh default pool.
 */
#include "core/Ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

// Records its own destruction, and can autorelease another object while it dies.
class Tracked : public Ref {
public:
    Tracked(std::vector<int>* deaths, int tag) : _deaths(deaths), _tag(tag) {}
    // Death is recorded before the optional spawn, so a parent's tag always appears before its
    // child's.
    ~Tracked() override {
        _deaths->push_back(_tag);
        if (_spawnOnDeath) {
            (new Tracked(_deaths, _tag * 10))->autorelease();
        }
    }
    bool _spawnOnDeath = false;

private:
    std::vector<int>* _deaths;
    int _tag;
};

class RefTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::destroyInstance(); }
    std::vector<int> deaths;
};

TEST_F(RefTest, ObjectLivesUntilPoolClear) {
    auto* object = new Tracked(&deaths, 1);
    object->autorelease();
    // Autoreleasing adds no reference: the count stays 1 until the pool releases it.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(deaths.empty());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST_F(RefTest, RetainedObjectSurvivesClear) {
    auto* object = new Tracked(&deaths, 1);
    object->autorelease();
    object->retain(); // a container keeps it
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(deaths, std::vector<int>{1});
}

// Retain brings the count to 2, and each autorelease adds one pool entry, so a single clear
// releases twice and the object dies.
TEST_F(RefTest, DoubleAutoreleaseReleasesTwice) {
    auto* object = new Tracked(&deaths, 1);
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(AutoreleasePoolManager::getInstance()->getCurrentPool()->size(), 2u);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST_F(RefTest, ClearReleasesInOrderOfAddition) {
    for (int tag = 1; tag <= 3; ++tag) {
        (new Tracked(&deaths, tag))->autorelease();
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(deaths, (std::vector<int>{1, 2, 3}));
}

// The child made while clearing must wait for the next clear rather than being released in the
// same pass.
TEST_F(RefTest, ObjectsAutoreleasedDuringClearAreKeptForTheNextClear) {
    auto* parent = new Tracked(&deaths, 2);
    parent->_spawnOnDeath = true;
    parent->autorelease();
    AutoreleasePool* pool = AutoreleasePoolManager::getInstance()->getCurrentPool();
    pool->clear();
    EXPECT_EQ(deaths, std::vector<int>{2});
    EXPECT_EQ(pool->size(), 1u);
    pool->clear();
    EXPECT_EQ(deaths, (std::vector<int>{2, 20}));
}

TEST_F(RefTest, NestedPoolReceivesObjectsWhileItIsCurrent) {
    AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance();
    AutoreleasePool* outer = manager->getCurrentPool();
    EXPECT_EQ(outer->getName(), "gale autorelease pool");
    auto* early = new Tracked(&deaths, 1);
    early->autorelease();
    {
        // A pool becomes current when constructed; its destructor clears it and hands the current
        // pool back to the outer one.
        AutoreleasePool inner("inner");
        EXPECT_EQ(manager->getCurrentPool(), &inner);
        (new Tracked(&deaths, 2))->autorelease();
    } // inner clears and pops itself
    EXPECT_EQ(deaths, std::vector<int>{2});
    EXPECT_EQ(manager->getCurrentPool(), outer);
    EXPECT_TRUE(manager->isObjectInPools(early));
    outer->clear();
    EXPECT_EQ(deaths, (std::vector<int>{2, 1}));
}

TEST_F(RefTest, DestroyInstanceReleasesPendingObjectsAndToleratesNoInstance) {
    (new Tracked(&deaths, 7))->autorelease();
    AutoreleasePoolManager::destroyInstance();
    EXPECT_EQ(deaths, std::vector<int>{7});
    // A second destroy with no instance must be harmless.
    AutoreleasePoolManager::destroyInstance(); // never created now: only clears the pointer
    ScriptEngineManager::destroyInstance();
    // A fresh script engine manager has no engine, so sending a node event reports false.
    EXPECT_EQ(ScriptEngineManager::makeInstance()->getScriptEngine(), nullptr);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(nullptr, 0));
    ScriptEngineManager::destroyInstance();
}

TEST_F(RefTest, ObjectIdsIncreaseInCreationOrder) {
    auto* a = new Tracked(&deaths, 1);
    auto* b = new Tracked(&deaths, 2);
    EXPECT_GT(a->getObjectID(), 0u);
    // Object IDs are handed out consecutively, so the next object gets the next number.
    EXPECT_EQ(b->getObjectID(), a->getObjectID() + 1);
    EXPECT_EQ(a->getScriptID(), 0);
    EXPECT_EQ(a->getScriptObject(), nullptr);
    // Neither object was pooled, so this single release brings each count from 1 to 0 and frees
    // it.
    a->release();
    b->release();
    EXPECT_STREQ(galeVersion(), "gale 1.0");
}

} // namespace
} // namespace gale
