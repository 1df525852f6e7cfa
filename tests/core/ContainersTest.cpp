/*
 * Checks that Vector and Map hold exactly one Ref reference per stored element and give it back on
 * removal, replacement, clearing, assignment and destruction. Probe counts its live instances, and
 * its factory hands objects to the autorelease pool the way a create function does. Tests drain
 * the pool whenever a count should show the containers' references alone, and TearDown destroys
 * the pool manager and then requires that no Probe survives.
 */
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace gale {
namespace {

// Counts live instances, so a missing release shows as a survivor and an extra one as a sanitizer report.
class Probe : public Ref {
public:
    // The count starts at one from new; create hands that reference to the current autorelease
    // pool, which holds it until the pool is cleared.
    explicit Probe(int tag = 0) : tag(tag) { ++alive; }
    ~Probe() override { --alive; }
    static Probe* create(int tag = 0) {
        auto* probe = new Probe(tag);
        probe->autorelease();
        return probe;
    }
    // Shared by every test; SetUp resets it so a leak in one test cannot pass or fail another.
    static inline int alive = 0;
    int tag;
};

class ContainersTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::alive = 0; }
    // Destroying the manager drops what the pool still holds, so a Probe alive after this was kept
    // by a reference some container never released.
    void TearDown() override {
        AutoreleasePoolManager::destroyInstance();
        EXPECT_EQ(Probe::alive, 0);
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ContainersTest, VectorHoldsOneReferencePerElement) {
    Probe* probe = Probe::create();
    {
        // The constructor argument sets capacity only: the vector is still empty, and at() returns
        // nullptr for any index outside the elements, negative ones included.
        Vector<Probe*> list(4);
        EXPECT_EQ(list.capacity(), 4);
        list.clear(); // empty: nothing happens
        list.pushBack(probe);
        EXPECT_EQ(probe->getReferenceCount(), 2u); // the pool's and the vector's
        drainPool();
        EXPECT_EQ(probe->getReferenceCount(), 1u);
        EXPECT_EQ(list.at(0), probe);
        EXPECT_EQ(list.at(1), nullptr);
        EXPECT_EQ(list.at(-1), nullptr);
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(Probe::alive, 0); // destruction released it
}

TEST_F(ContainersTest, VectorRemovalReleases) {
    Vector<Probe*> list;
    Probe* kept = Probe::create(0);
    for (int tag = 0; tag < 4; ++tag) {
        list.pushBack(tag == 0 ? kept : Probe::create(tag));
    }
    list.pushBack(kept); // twice: two references
    drainPool();
    EXPECT_EQ(kept->getReferenceCount(), 2u);

    EXPECT_EQ(list.erase(99), list.end());
    list.erase(1);
    EXPECT_EQ(Probe::alive, 3);
    EXPECT_EQ(list.at(1)->tag, 2);

    // popBack drops the second kept (count 2 to 1), and eraseObject then frees it, leaving tags 2
    // and 3.
    list.popBack();
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    list.eraseObject(kept);
    EXPECT_EQ(Probe::alive, 2);
    EXPECT_EQ(list.getIndex(kept), -1);

    std::ptrdiff_t capacity = list.capacity();
    list.clear();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), capacity);
}

TEST_F(ContainersTest, VectorCopyAndMove) {
    Vector<Probe*> list;
    list.pushBack(Probe::create(1));
    list.pushBack(Probe::create(2));
    drainPool();
    Probe* first = list.at(0);

    Vector<Probe*> copy(list);
    EXPECT_EQ(first->getReferenceCount(), 2u);

    Vector<Probe*> assigned;
    assigned.pushBack(Probe::create(3));
    drainPool();
    // first is held by list, copy and now assigned, so 3; the self-assignment through an alias
    // must neither drop nor add a reference.
    assigned = copy; // releases probe 3, retains 1 and 2
    EXPECT_EQ(Probe::alive, 2);
    EXPECT_EQ(first->getReferenceCount(), 3u);
    Vector<Probe*>& alias = assigned;
    assigned = alias;
    EXPECT_EQ(first->getReferenceCount(), 3u);

    Vector<Probe*> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(first->getReferenceCount(), 3u);
    // Move assignment releases assigned's own references to 1 and 2 and takes moved's without
    // retaining, so first falls from 3 to 2.
    assigned = std::move(moved);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(assigned.size(), 2);

    // Reordering through the iterators keeps the counts.
    std::sort(list.begin(), list.end(), [](Probe* a, Probe* b) { return a->tag > b->tag; });
    EXPECT_EQ(list.front()->tag, 2);
    EXPECT_EQ(first->getReferenceCount(), 2u);
}

TEST_F(ContainersTest, NullIsRefused) {
    Vector<Probe*> list;
    list.pushBack(nullptr);
    EXPECT_TRUE(list.empty());
    Map<std::string, Probe*> map;
    map.insert("k", nullptr);
    EXPECT_TRUE(map.empty());
}

TEST_F(ContainersTest, MapInsertReplaceErase) {
    Map<std::string, Probe*> map;
    Probe* first = Probe::create(1);
    map.insert("a", first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    drainPool();

    // The count stays at 1, so inserting an object already stored under its key adds no second
    // reference.
    map.insert("a", first); // re-inserting the only holder's object must not free it
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(map.at("a"), first);

    // Probe 2 still has its pool reference here, which the drainPool before erase removes so that
    // erase frees it.
    map.insert("a", Probe::create(2)); // replaces and releases the first
    EXPECT_EQ(Probe::alive, 1);
    EXPECT_EQ(map.at("a")->tag, 2);
    EXPECT_EQ(map.at("missing"), nullptr);
    EXPECT_EQ(map.size(), 1);

    EXPECT_FALSE(map.erase("missing"));
    drainPool();
    EXPECT_TRUE(map.erase("a"));
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_TRUE(map.empty());
}

TEST_F(ContainersTest, MapClearCopyMoveAndDestruction) {
    Map<int, Probe*> map;
    for (int key = 0; key < 3; ++key) {
        map.insert(key, Probe::create(key));
    }
    drainPool();
    Probe* zero = map.at(0);
    EXPECT_EQ(map.keys().size(), 3u);
    {
        Map<int, Probe*> copy(map);
        EXPECT_EQ(zero->getReferenceCount(), 2u);
        Map<int, Probe*> assigned;
        assigned.insert(9, Probe::create(9));
        drainPool();
        // Probe 9 is freed by the assignment, leaving the three shared probes, and zero is held by
        // map, copy and assigned.
        assigned = copy;
        EXPECT_EQ(Probe::alive, 3);
        EXPECT_EQ(zero->getReferenceCount(), 3u);
        Map<int, Probe*> moved(std::move(assigned));
        EXPECT_TRUE(assigned.empty());
        EXPECT_EQ(zero->getReferenceCount(), 3u);
    }
    // Leaving the block destroys copy and moved (assigned is empty), giving back two references.
    EXPECT_EQ(zero->getReferenceCount(), 1u);

    map.clear();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_TRUE(map.empty());

    {
        Map<std::string, Probe*> scoped;
        scoped.insert("x", Probe::create());
        drainPool();
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(Probe::alive, 0);
}

} // namespace
} // namespace gale
