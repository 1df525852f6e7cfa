/*
 * Tests that a WeakRef observes a Ref-counted object without retaining it, and reads null once the
 * object is destroyed, whether by its last release or by a direct destructor call. Watched lets a
 * test see what a weak reference reads from inside the object's own destructor. The cases cover
 * copies, empty and reset references, storage reused for a new object at the same address, many
 * objects released in alternating order over several rounds, and conversion from a derived
 * reference to a base one.
 */
#include "core/WeakRef.h"
#include "core/Ref.h"
#include "core/RefPtr.h"

#include <gtest/gtest.h>

#include <new>

namespace gale {
namespace {

// Reports, from its destructor, what a weak reference to it reads while it dies.
class Watched : public Ref {
public:
    Watched() = default;
    // Reads only when a test has set _watcher, and then writes through _seenWhileDying, so a test
    // must set both fields together.
    ~Watched() override {
        if (_watcher) {
            *_seenWhileDying = _watcher->get();
        }
    }
    WeakRef<Watched>* _watcher = nullptr;
    Watched** _seenWhileDying = nullptr;
};

class Derived : public Watched {};

TEST(WeakRefTest, ReadsTheObjectUntilItsLastReleaseThenNull) {
    auto* object = new Watched();
    WeakRef<Watched> weak(object);
    WeakRef<Watched> copy = weak;
    EXPECT_EQ(object->getReferenceCount(), 1u); // observing does not retain
    EXPECT_EQ(weak.get(), object);
    EXPECT_FALSE(weak.expired());

    // A retain followed by a release brings the count back to 1 without destroying the object, so
    // the weak read must still return it.
    object->retain();
    object->release();
    EXPECT_EQ(weak.get(), object);

    Watched* seen = object;
    object->_watcher = &weak;
    object->_seenWhileDying = &seen;
    // This is the last release: the count drops from 1, the destructor runs and stores what weak
    // reads into seen, which starts non-null so a stale read would show.
    object->release();
    EXPECT_EQ(seen, nullptr) << "the object's own destructor already reads it as gone";
    EXPECT_EQ(weak.get(), nullptr);
    // The copy taken while the object lived reads null too.
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(weak);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weak.refersTo(object)) << "identity survives, for owners clearing by address";
}

TEST(WeakRefTest, EmptyAndResetReferencesAreNullButNotExpired) {
    WeakRef<Watched> empty;
    WeakRef<Watched> fromNull(nullptr);
    EXPECT_EQ(empty.get(), nullptr);
    // Never observing an object differs from observing one that died: empty and null-built
    // references read null yet do not report expired.
    EXPECT_FALSE(empty.expired());
    EXPECT_FALSE(fromNull.expired());

    RefPtr<Watched> owner = RefPtr<Watched>::adopt(new Watched());
    WeakRef<Watched> weak(owner.get());
    // reset drops the observation while the object still lives, so afterwards the reference
    // neither reads nor refers to it.
    weak.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak.expired());
    EXPECT_FALSE(weak.refersTo(owner.get()));
}

TEST(WeakRefTest, AnObjectInTheSameStorageDoesNotReviveAnOldReference) {
    // The same address and, through the free list, the same slot: only the generation tells them apart.
    alignas(Watched) unsigned char storage[sizeof(Watched)];
    auto* first = new (storage) Watched();
    WeakRef<Watched> old(first);
    // The destructor is called directly on placement storage, so no release ever reaches zero; the
    // weak reference must still see the object end.
    first->~Watched(); // destroyed without a last release
    auto* second = new (storage) Watched();
    WeakRef<Watched> fresh(second);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_EQ(old.get(), nullptr);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(fresh.get(), second);
    second->~Watched();
    EXPECT_EQ(fresh.get(), nullptr);
}

TEST(WeakRefTest, ManyObjectsObservedAndReleasedInTurnEachReadTheirOwnState) {
    // Slots are reused in an order unrelated to creation; each reference must follow its own object.
    constexpr int kCount = 8;
    Watched* objects[kCount];
    WeakRef<Watched> weak[kCount];
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kCount; ++i) {
            objects[i] = new Watched();
            // Assigning a raw pointer rebinds the existing reference, whose previous object died
            // in the previous round.
            weak[i] = objects[i];
        }
        // Round 0 releases the even indices first, round 1 the odd ones, round 2 the even again,
        // so freed slots are reused in a shifting order.
        for (int i = round % 2; i < kCount; i += 2) {
            objects[i]->release();
        }
        for (int i = 0; i < kCount; ++i) {
            // For example, round 1 and i = 3 give 1 == 1, so index 3 was released above and must
            // read null.
            const bool released = (i % 2) == (round % 2);
            SCOPED_TRACE(i);
            EXPECT_EQ(weak[i].get(), released ? nullptr : objects[i]);
        }
        // Releases the other half, so every object is gone before the next round allocates again.
        for (int i = 1 - round % 2; i < kCount; i += 2) {
            objects[i]->release();
        }
        for (const WeakRef<Watched>& w : weak) {
            EXPECT_EQ(w.get(), nullptr);
        }
    }
}

TEST(WeakRefTest, ConvertsFromADerivedReference) {
    RefPtr<Derived> owner = RefPtr<Derived>::adopt(new Derived());
    WeakRef<Derived> derived(owner.get());
    WeakRef<Ref> base = derived;
    EXPECT_EQ(base.get(), static_cast<Ref*>(owner.get()));
    // Resetting the only owner destroys the object, and the base reference built from the derived
    // one reads null.
    owner.reset();
    EXPECT_EQ(base.get(), nullptr);
}

} // namespace
} // namespace gale
