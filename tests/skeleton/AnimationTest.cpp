// Timelines and curves: every curved kind sampled with every curve kind, mixing, looping, and the
// key-passing rules of the attachment, event, deform and draw-order kinds. Timelines are built in code
// over the fixture skeleton.
#include "skeleton/Animation.h"

#include "skeleton/Bone.h"
#include "skeleton/IkConstraint.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Slot.h"

#include "Stubs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace skel;

namespace {

// Absolute tolerance for every float comparison in this file that does not give its own.
constexpr float kTolerance = 1e-4f;
// Fixture slot whose attachment the deform timelines target; each of their keys carries eight
// floats.
constexpr int kMeshSlot = 3;

// One animation holding the given timelines (taken over), disposed with it.
struct AnimationPtr {
    // Owned: the destructor disposes it, together with the timelines placed in it.
    skAnimation* animation;
    // Sizes the animation for exactly timelines.size() entries and appends each in turn through
    // timelinesCount, so the count ends equal to the vector size and the order is the vector's
    // order.
    AnimationPtr(std::vector<skTimeline*> timelines, float duration) {
        animation = skAnimation_create("test", static_cast<int>(timelines.size()));
        for (skTimeline* t : timelines) animation->timelines[animation->timelinesCount++] = t;
        animation->duration = duration;
    }
    ~AnimationPtr() { skAnimation_dispose(animation); }
};

// Linear changes nothing on the timeline, so it relies on a fresh timeline's curve already being
// linear.
enum class Curve { Linear, Stepped, Bezier };

// Curves go on frame 0, the only segment between the two keys these helpers build.
void setCurve(skCurveTimeline* timeline, Curve curve) {
    if (curve == Curve::Stepped) skCurveTimeline_setStepped(timeline, 0);
    // Control points (0.25, 0) and (0.75, 1) give an ease-in-out curve, which starts and ends
    // slower than linear.
    if (curve == Curve::Bezier) skCurveTimeline_setCurve(timeline, 0, 0.25f, 0, 0.75f, 1);
}

// Two keys, from at time 0 and to at time 1, so the time applied equals the linear fraction; the
// base timeline is reached through two levels of super.
skTimeline* rotate(int bone, float from, float to) {
    skRotateTimeline* t = skRotateTimeline_create(2);
    t->boneIndex = bone;
    skRotateTimeline_setFrame(t, 0, 0, from);
    skRotateTimeline_setFrame(t, 1, 1, to);
    return &t->super.super;
}

// The bone moves from (0, 0) at time 0 to (x, y) at time 1.
skTimeline* translate(int bone, float x, float y) {
    skTranslateTimeline* t = skTranslateTimeline_create(2);
    t->boneIndex = bone;
    skTranslateTimeline_setFrame(t, 0, 0, 0, 0);
    skTranslateTimeline_setFrame(t, 1, 1, x, y);
    return &t->super.super;
}

// Every channel starts at 0 on the first key, so a linear sample at time t reads t times the
// target channel value.
skTimeline* colour(int slot, float r, float g, float b, float a) {
    skColorTimeline* t = skColorTimeline_create(2);
    t->boneIndex = slot;
    skColorTimeline_setFrame(t, 0, 0, 0, 0, 0, 0);
    skColorTimeline_setFrame(t, 1, 1, r, g, b, a);
    return &t->super.super;
}

// Each event's intValue is its key index, which is how fired() reports which keys fired and in
// what order.
skEventTimeline* events(const std::vector<float>& times, skEventData* data) {
    skEventTimeline* t = skEventTimeline_create(static_cast<int>(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        skEvent* e = skEvent_create(data);
        e->intValue = static_cast<int>(i);
        skEventTimeline_setFrame(t, static_cast<int>(i), times[i], e);
    }
    return t;
}

// Applies over (lastTime, time] with a queue of the given capacity, then returns the intValue of
// each queued event in queue order.
std::vector<int> fired(const skAnimation* animation, skSkeleton* skeleton, float lastTime, float time, int loop,
                       int capacity = 16) {
    // The queue writes into this buffer; it lives only for the call, so only the values are
    // returned, not the event pointers.
    std::vector<skEvent*> buffer(static_cast<std::size_t>(capacity));
    // The count starts at 0 and capacity bounds how many events the apply may store.
    skEventQueue queue{buffer.data(), 0, capacity};
    skAnimation_apply(animation, skeleton, lastTime, time, loop, &queue);
    std::vector<int> values;
    // Only the first queue.count entries were written; the rest of the buffer stays null.
    for (int i = 0; i < queue.count; ++i) values.push_back(buffer[static_cast<std::size_t>(i)]->intValue);
    return values;
}

} // namespace

TEST(AnimationTest, EveryCurvedKindWithEveryCurve) {
    // f is the curved fraction at a quarter of the way: linear 0.25, stepped 0, and the ease-in-out
    // Bezier (0.25, 0, 0.75, 1) between its samples at t 0.2 (0.176, 0.104) and 0.3 (0.279, 0.216).
    const float bezierQuarter = 0.104f + (0.216f - 0.104f) * (0.25f - 0.176f) / (0.279f - 0.176f);
    // The expected curved fraction at time 0.25 for one curve kind.
    struct CurveCase {
        const char* name;
        Curve curve;
        float f;
    };
    const CurveCase curves[] = {{"linear", Curve::Linear, 0.25f}, {"stepped", Curve::Stepped, 0},
                                {"bezier", Curve::Bezier, bezierQuarter}};
    // make builds a two-key timeline on the given skeleton, read reads back the value it drives,
    // and from and to are that value at key 0 and key 1.
    struct KindCase {
        const char* name;
        std::function<skCurveTimeline*(const skSkeleton*)> make;
        std::function<float(const skSkeleton*)> read;
        float from, to;
    };
    const KindCase kinds[] = {
        {"rotate", [](const skSkeleton*) { return reinterpret_cast<skCurveTimeline*>(rotate(0, 0, 40)); },
         [](const skSkeleton* s) { return s->bones[0]->rotation; }, 0, 40},
        {"translate", [](const skSkeleton*) { return reinterpret_cast<skCurveTimeline*>(translate(0, 8, 4)); },
         [](const skSkeleton* s) { return s->bones[0]->x; }, 0, 8},
        {"scale",
         [](const skSkeleton*) {
             // The translate setter writes the scale frames, so keys (1, 1) at 0 and (3, 2) at 1;
             // read follows scaleX, from 1 to 3.
             skScaleTimeline* t = skScaleTimeline_create(2);
             skTranslateTimeline_setFrame(t, 0, 0, 1, 1);
             skTranslateTimeline_setFrame(t, 1, 1, 3, 2);
             return &t->super;
         },
         [](const skSkeleton* s) { return s->bones[0]->scaleX; }, 1, 3},
        {"colour", [](const skSkeleton*) { return reinterpret_cast<skCurveTimeline*>(colour(0, 1, 0.5f, 0, 1)); },
         [](const skSkeleton* s) { return s->slots[0]->r; }, 0, 1},
        {"IK mix",
         [](const skSkeleton*) {
             // The third setter argument is read back through ikConstraints[0]->mix, so it goes
             // from 1 at time 0 to 0 at time 1.
             skIkConstraintTimeline* t = skIkConstraintTimeline_create(2);
             skIkConstraintTimeline_setFrame(t, 0, 0, 1, 1);
             skIkConstraintTimeline_setFrame(t, 1, 1, 0, -1);
             return &t->super;
         },
         [](const skSkeleton* s) { return s->ikConstraints[0]->mix; }, 1, 0},
        {"deform",
         [](const skSkeleton* s) {
             // The timeline's attachment is set to the slot's current one so that applying it
             // deforms that slot; index 5 of the eight floats is read back.
             skFFDTimeline* t = skFFDTimeline_create(2, 8);
             t->slotIndex = kMeshSlot;
             t->attachment = s->slots[kMeshSlot]->attachment;
             const float zero[8] = {}, eight[8] = {8, 8, 8, 8, 8, 8, 8, 8};
             skFFDTimeline_setFrame(t, 0, 0, zero);
             skFFDTimeline_setFrame(t, 1, 1, eight);
             return &t->super;
         },
         [](const skSkeleton* s) { return s->slots[kMeshSlot]->attachmentVertices[5]; }, 0, 8},
    };
    // Each kind is crossed with each curve, and a fresh fixture per case keeps one case's pose out
    // of the next.
    for (const KindCase& kind : kinds) {
        for (const CurveCase& curve : curves) {
            SCOPED_TRACE(std::string(kind.name) + ", " + curve.name);
            skel::test::FixtureSkeleton fixture;
            skCurveTimeline* timeline = kind.make(fixture.skeleton);
            setCurve(timeline, curve.curve);
            AnimationPtr a({&timeline->super}, 1);
            // No event queue is needed because none of these timelines fires events. For example
            // rotate with Bezier expects 0 + 40 * bezierQuarter; IK mix with linear expects 1 + (0
            // - 1) * 0.25 = 0.75.
            skAnimation_apply(a.animation, fixture.skeleton, 0, 0.25f, 0, nullptr);
            EXPECT_NEAR(kind.read(fixture.skeleton), kind.from + (kind.to - kind.from) * curve.f, kTolerance);
            // At and past the last key every curve gives the last value.
            skAnimation_apply(a.animation, fixture.skeleton, 0, 1.5f, 0, nullptr);
            EXPECT_NEAR(kind.read(fixture.skeleton), kind.to, kTolerance);
        }
    }
}

// Control points (0, 0) and (1, 1) lie on the diagonal, so the sampled Bezier must reproduce
// linear timing.
TEST(AnimationTest, LinearBezierSamplesItsOwnDiagonal) {
    skRotateTimeline* t = skRotateTimeline_create(2);
    skCurveTimeline_setCurve(&t->super, 0, 0, 0, 1, 1);
    // The sample stored at index 1 is checked against a fixed value.
    EXPECT_NEAR(t->super.curves[1], 0.028f, 1e-6);
    // From index 1 the curve data holds x, y pairs; equal pairs mean every sample sits on y = x.
    for (int i = 1; i < kCurveSize; i += 2) EXPECT_NEAR(t->super.curves[i], t->super.curves[i + 1], 1e-6) << i;
    // Percents between and at the ends map to themselves within 1e-5.
    for (float p : {0.0f, 0.1f, 0.5f, 0.93f, 1.0f}) EXPECT_NEAR(skCurveTimeline_getCurvePercent(&t->super, 0, p), p, 1e-5);
    // This timeline was never placed in an animation, so it is disposed through its own dispose
    // function.
    t->super.super.dispose(&t->super.super);
}

TEST(AnimationTest, MixBlendsTowardsTheSecondAnimation) {
    skel::test::FixtureSkeleton fixture;
    AnimationPtr first({rotate(0, 40, 40), translate(0, 8, 0), colour(0, 1, 1, 1, 1)}, 1);
    AnimationPtr second({rotate(0, 80, 80), translate(0, 16, 0), colour(0, 0, 0, 0, 0)}, 1);
    skAnimation_apply(first.animation, fixture.skeleton, 0, 1, 0, nullptr);
    // Mixing at 0.25 moves a quarter of the way from the applied pose: rotation 40 + (80 - 40) *
    // 0.25 = 50, x 8 + (16 - 8) * 0.25 = 10, and red 1 + (0 - 1) * 0.25 = 0.75.
    skAnimation_mix(second.animation, fixture.skeleton, 0, 1, 0, nullptr, 0.25f);
    EXPECT_NEAR(fixture.skeleton->bones[0]->rotation, 50, kTolerance);
    EXPECT_NEAR(fixture.skeleton->bones[0]->x, 10, kTolerance);
    EXPECT_NEAR(fixture.skeleton->slots[0]->r, 0.75f, kTolerance);
}

TEST(AnimationTest, LoopingTakesTheRemainderUnlessTheDurationIsZero) {
    skel::test::FixtureSkeleton fixture;
    skRotateTimeline* t = skRotateTimeline_create(2);
    skRotateTimeline_setFrame(t, 0, 0, 0);
    skRotateTimeline_setFrame(t, 1, 2, 40);
    // The duration is 2 and the keys run from 0 to 2.
    AnimationPtr a({&t->super.super}, 2);
    // Looping takes 5 modulo 2 = 1, half way between the keys, so 0 + 40 * 0.5 = 20.
    skAnimation_apply(a.animation, fixture.skeleton, 0, 5, 1, nullptr);
    EXPECT_NEAR(fixture.skeleton->bones[0]->rotation, 20, kTolerance);
    // With zero duration the time stays at 5, past the last key, so the last value of 40 holds.
    a.animation->duration = 0;
    skAnimation_apply(a.animation, fixture.skeleton, 0, 5, 1, nullptr);
    EXPECT_NEAR(fixture.skeleton->bones[0]->rotation, 40, kTolerance);
}

TEST(AnimationTest, RotationTakesTheShortWayAndWrapsAnyAngle) {
    skel::test::FixtureSkeleton fixture;
    // From 170 to -170 the short way crosses 180, so the halfway point is 180, not the 0 that a
    // plain average would give.
    AnimationPtr a({rotate(0, 170, -170)}, 1);
    skAnimation_apply(a.animation, fixture.skeleton, 0, 0.5f, 0, nullptr);
    EXPECT_NEAR(fixture.skeleton->bones[0]->rotation, 180, kTolerance);

    struct Case {
        float in, out;
    };
    // Each input lands in [-180, 180] by whole turns: 540 to 180, -190 to 170, 181 to -179, 3601
    // to 1, -7200.5 to -0.5.
    const Case cases[] = {{540, 180}, {-190, 170}, {181, -179}, {3601, 1}, {-7200.5f, -0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(skWrapAngle(c.in), c.out, 1e-3) << c.in;
    // Angles no stepping would finish: bounded, inside the range.
    for (float huge : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        float wrapped = skWrapAngle(huge);
        EXPECT_TRUE(wrapped >= -180 && wrapped <= 180) << huge;
    }
    // A key at infinity is applied only to show that the call returns; the resulting rotation is
    // not checked.
    AnimationPtr infinite({rotate(0, 0, std::numeric_limits<float>::infinity())}, 1);
    skAnimation_apply(infinite.animation, fixture.skeleton, 0, 0.5f, 0, nullptr);
}

TEST(AnimationTest, EventsFireOncePerPass) {
    skel::test::FixtureSkeleton fixture;
    skEventData* step = skSkeletonData_findEvent(fixture.data, "step");
    struct Case {
        const char* name;
        std::vector<float> keys;
        float lastTime, time;
        int loop;
        std::vector<int> expected; // key indexes fired, in order
    };
    // Every case runs over a duration of 2. For example, in the wrap with keys {0, 1.95} from 1.9
    // to 0.1, the key at 1.95 fires before the wrap and the key at 0 after it, giving {1, 0}.
    const Case cases[] = {
        {"window after lastTime up to time", {0, 1}, 0.5f, 1, 0, {1}},
        {"key at lastTime does not fire again", {0, 1}, 1, 1.5f, 0, {}},
        {"first apply fires the key at 0", {0, 1}, -1, 0, 0, {0}},
        {"wrapping fires the key at 0 once", {0, 1}, 1.9f, 0.1f, 1, {0}},
        {"wrapping fires the keys after lastTime first", {0, 1.95f}, 1.9f, 0.1f, 1, {1, 0}},
        {"same time both fire in key order", {0.5f, 0.5f}, 0, 1, 0, {0, 1}},
        {"nothing before the first key", {0.5f}, 0, 0.2f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A duration of 2 is what places wrapped times such as 1.9 to 0.1 across the loop point.
        AnimationPtr a({&events(c.keys, step)->super}, 2);
        EXPECT_EQ(fired(a.animation, fixture.skeleton, c.lastTime, c.time, c.loop), c.expected);
    }
    // A full queue drops what does not fit instead of writing past it.
    AnimationPtr many({&events({0.1f, 0.2f, 0.3f}, step)->super}, 1);
    // A capacity of 2 against three keys in (0, 1] keeps the first two and stores nothing beyond
    // the buffer.
    EXPECT_EQ(fired(many.animation, fixture.skeleton, 0, 1, 0, 2), (std::vector<int>{0, 1}));
    // The key count reports all three keys, whatever the queue could hold.
    EXPECT_EQ(skAnimation_getEventKeyCount(many.animation), 3);
}

TEST(AnimationTest, AttachmentKeysApplyOnlyWhenPassed) {
    skel::test::FixtureSkeleton fixture;
    skSlot* slot = fixture.skeleton->slots[0];
    // Key 0 hides the slot with no name and key 1 shows the attachment named "red".
    skAttachmentTimeline* t = skAttachmentTimeline_create(2);
    t->slotIndex = 0;
    skAttachmentTimeline_setFrame(t, 0, 0, nullptr);
    skAttachmentTimeline_setFrame(t, 1, 1, "red");
    AnimationPtr a({&t->super}, 2);
    // Slot 0 shows "red" at set-up; the pointer is kept so the test can restore it and compare
    // against it later.
    skAttachment* red = slot->attachment;
    ASSERT_NE(red, nullptr);

    // Starting at -1 puts the key at 0 inside the window.
    skAnimation_apply(a.animation, fixture.skeleton, -1, 0.5f, 0, nullptr); // passes key 0: hidden
    EXPECT_EQ(slot->attachment, nullptr);
    // Putting red back first shows that the next window, which crosses no key, leaves the slot as
    // it is.
    skSlot_setAttachment(slot, red);
    skAnimation_apply(a.animation, fixture.skeleton, 0.5f, 0.7f, 0, nullptr); // no key passed
    EXPECT_EQ(slot->attachment, red);
    // Clearing the slot first shows that passing key 1 sets it again.
    skSlot_setAttachment(slot, nullptr);
    skAnimation_apply(a.animation, fixture.skeleton, 0.7f, 1.2f, 0, nullptr); // passes key 1
    EXPECT_EQ(slot->attachment, red);
    // Wrapped: the keys after lastTime count.
    skSlot_setAttachment(slot, red);
    // The loop from 1.9 to 0.1 over duration 2 passes the key at 0, which hides the slot.
    skAnimation_apply(a.animation, fixture.skeleton, 1.9f, 0.1f, 1, nullptr);
    EXPECT_EQ(slot->attachment, nullptr);
}

TEST(AnimationTest, FlipDeformAndDrawOrder) {
    skel::test::FixtureSkeleton fixture;
    skSkeleton* skeleton = fixture.skeleton;

    skFlipTimeline* flip = skFlipTimeline_create(1, 0);
    flip->boneIndex = 1;
    // One key at time 0 sets flipY on bone 1.
    skFlipTimeline_setFrame(flip, 0, 0, 1);
    // Seven slots in each key: key 0 reverses the order and key 1, given no order, puts back the
    // set-up order.
    skDrawOrderTimeline* order = skDrawOrderTimeline_create(2, 7);
    const int reversed[] = {6, 5, 4, 3, 2, 1, 0};
    skDrawOrderTimeline_setFrame(order, 0, 0, reversed);
    skDrawOrderTimeline_setFrame(order, 1, 1, nullptr);
    skFFDTimeline* ffd = skFFDTimeline_create(1, 8);
    ffd->slotIndex = kMeshSlot;
    ffd->attachment = skeleton->slots[kMeshSlot]->attachment;
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // A single key at time 0 gives the mesh eight vertex floats of 1.
    skFFDTimeline_setFrame(ffd, 0, 0, ones);
    AnimationPtr a({&flip->super, &order->super, &ffd->super.super}, 1);

    // Starting at -1 passes the keys at 0 of all three timelines.
    skAnimation_apply(a.animation, skeleton, -1, 0.5f, 0, nullptr);
    EXPECT_EQ(skeleton->bones[1]->flipY, 1);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[6]);
    EXPECT_EQ(skeleton->slots[kMeshSlot]->attachmentVerticesCount, 8);
    EXPECT_EQ(skeleton->slots[kMeshSlot]->attachmentVertices[7], 1);
    // This window passes the draw-order key at 1, and slots[0] returns to the front.
    skAnimation_apply(a.animation, skeleton, 0.5f, 1.5f, 0, nullptr);
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);

    // While the slot shows another attachment the deformation is left alone.
    skSlot_setAttachment(skeleton->slots[kMeshSlot], nullptr);
    skAnimation_apply(a.animation, skeleton, 0, 0.5f, 0, nullptr);
    EXPECT_EQ(skeleton->slots[kMeshSlot]->attachmentVerticesCount, 0);
}

TEST(AnimationTest, TimelinesOutsideTheSkeletonDoNothing) {
    skel::test::FixtureSkeleton fixture;
    // Bone 99, bone -1 and slot 7 are indexes the test expects the skeleton not to have; applying
    // them is expected to return with nothing to check.
    AnimationPtr a({rotate(99, 0, 10), translate(-1, 1, 1), colour(7, 1, 1, 1, 1)}, 1);
    skAnimation_apply(a.animation, fixture.skeleton, 0, 0.5f, 0, nullptr);
    // A timeline with zero frames is not created.
    EXPECT_EQ(skRotateTimeline_create(0), nullptr);
}
