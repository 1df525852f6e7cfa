#include "core/RefPtr.h"
#include "core/Ref.h"

#include <gtest/gtest.h>

#include <utility>

namespace gale {
namespace {

// Counts its own destruction; optionally drops a pointer back to it while dying.
class Counted : public Ref {
public:
    explicit Counted(int* deaths) : _deaths(deaths) {}
    ~Counted() override {
        ++*_deaths;
        if (_backPointer) {
            // Whatever the owner's field shows while this object dies.
            *_seenWhileDying = _backPointer->get();
        }
    }
    RefPtr<Counted>* _backPointer = nullptr;
    Counted** _seenWhileDying = nullptr;

private:
    int* _deaths;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

TEST(RefPtrTest, HoldsOneReferenceFromStoreToReset) {
    int deaths = 0;
    auto* object = new Counted(&deaths); // count 1, ours
    {
        RefPtr<Counted> field;
        EXPECT_FALSE(field);
        field = object;
        EXPECT_EQ(object->getReferenceCount(), 2u);
        field = object; // storing the same object again keeps exactly one reference
        EXPECT_EQ(object->getReferenceCount(), 2u);
        EXPECT_TRUE(field == object);
        EXPECT_TRUE(object == field);
        EXPECT_EQ(field.get(), object);
        field.reset();
        EXPECT_EQ(object->getReferenceCount(), 1u);
        field = object;
    } // destruction gives it back
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefPtrTest, CopyRetainsMoveStealsAndReplacingReleasesTheOld) {
    int deaths = 0;
    RefPtr<Counted> first(new Counted(&deaths));
    first->release(); // the pointer's reference is the only one now
    EXPECT_EQ(first->getReferenceCount(), 1u);

    RefPtr<Counted> copy = first;
    EXPECT_EQ(first->getReferenceCount(), 2u);
    RefPtr<Counted> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved->getReferenceCount(), 2u);
    EXPECT_TRUE(moved == first);

    RefPtr<Counted> base = RefPtr<Derived>(new Derived(&deaths)); // converting move keeps one count
    base->release();
    EXPECT_EQ(base->getReferenceCount(), 1u);
    base = first; // the derived object goes
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(first->getReferenceCount(), 3u);

    first = nullptr;
    moved.reset();
    base.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(RefPtrTest, SelfAssignmentKeepsTheObject) {
    int deaths = 0;
    RefPtr<Counted> field(new Counted(&deaths));
    field->release();
    RefPtr<Counted>& alias = field;
    field = alias;
    field = std::move(alias);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
}

TEST(RefPtrTest, FieldIsAlreadyEmptyWhenTheLastReleaseRuns) {
    int deaths = 0;
    Counted* seen = reinterpret_cast<Counted*>(1);
    RefPtr<Counted> field(new Counted(&deaths));
    field->release();
    field->_backPointer = &field;
    field->_seenWhileDying = &seen;
    field.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(seen, nullptr);
}

TEST(RefPtrTest, DetachHandsTheReferenceToTheCaller) {
    int deaths = 0;
    RefPtr<Counted> field(new Counted(&deaths));
    Counted* taken = field.detach();
    EXPECT_FALSE(field);
    EXPECT_EQ(taken->getReferenceCount(), 2u); // the constructor's and the detached one
    taken->release();
    taken->release();
    EXPECT_EQ(deaths, 1);
}

} // namespace
} // namespace gale
