/*
 * Poses a skeleton from keyed timelines. Each kind of timeline keeps its keys in a flat float
 * array of (time, values...) records; its *_create installs that kind's apply and dispose function
 * pointers, and its *_setFrame fills one key. skAnimation_mix wraps both times into the duration
 * when looping, then calls every timeline's apply with lastTime, time and alpha. Rotate,
 * translate, scale, colour, IK and deform timelines find the keys on either side of time, shape
 * the fraction through that span's curve, and blend their target toward the result by alpha.
 * Attachment, flip and event timelines act on keys passed since lastTime, and a lastTime greater
 * than time means the loop wrapped; draw-order timelines use the key in effect at time.
 */
#include "skeleton/Animation.h"

#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/IkConstraint.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Slot.h"
#include "skeleton/internal/Util.h"

#include <cmath>
#include <cstring>

namespace skel {

using detail::newArray;
using detail::newZeroed;

namespace {

// Frame layouts (floats per key and each value's place in the key).
constexpr int kRotateEntries = 2, kRotateAngle = 1;
constexpr int kTranslateEntries = 3, kTranslateX = 1, kTranslateY = 2;
constexpr int kColorEntries = 5, kColorR = 1, kColorG = 2, kColorB = 3, kColorA = 4;
constexpr int kIkEntries = 3, kIkMix = 1, kIkBend = 2;
// Flip keys store the flip value as a float, and flipApply casts it back to int.
constexpr int kFlipEntries = 2, kFlipValue = 1;
// Past the last key of any timeline: "play to the end" when a looping animation wrapped.
constexpr float kEndOfTime = 2147483648.0f;

// Index (in floats) of the first key after time, searching keys 1 to the last; step floats per key.
int binarySearch(const float* values, int valuesLength, float target, int step) {
    // low and high are key indexes offset by one, so key 0 is never tested. Trace with times
    // [0,1,2,3], step 1, target 1.5: high is 2 and current is 1; key 2 (time 2) is not at or below
    // 1.5, so high becomes 1; current 0 tests key 1 (time 1), so low becomes 1; low equals high,
    // and the result is 2. Every caller first makes sure target is at or after the first key and
    // before the last, so the result names a real key and result - step is the key before it.
    int low = 0;
    int high = valuesLength / step - 2;
    // Hit only with one or two keys. With two keys, key 1 is the last, and it is the only key that
    // can come after a target lying before it.
    if (high <= 0) return step;
    int current = high / 2;
    while (true) {
        // A key exactly at target does not count as after it: for target 1.0 in the trace above,
        // the result is still key 2.
        if (values[(current + 1) * step] <= target) low = current + 1;
        else high = current;
        if (low == high) return (low + 1) * step;
        current = (low + high) / 2;
    }
}

int binarySearch1(const float* values, int valuesLength, float target) {
    return binarySearch(values, valuesLength, target, 1);
}

// The fraction of the way from prevTime to nextTime, clamped to 0..1. Example: prevTime 1,
// nextTime 3, time 1.5 gives 1 - (-1.5 / -2) = 0.25.
float percentBetween(float time, float prevTime, float nextTime) {
    float percent = 1 - (time - nextTime) / (prevTime - nextTime);
    return percent < 0 ? 0 : (percent > 1 ? 1 : percent);
}

void initTimeline(skTimeline* self, skTimelineType type,
                  void (*apply)(const skTimeline*, skSkeleton*, float, float, skEventQueue*, float),
                  void (*dispose)(skTimeline*)) {
    self->type = type;
    self->apply = apply;
    self->dispose = dispose;
}

void initCurveTimeline(skCurveTimeline* self, skTimelineType type, int keyCount,
                       void (*apply)(const skTimeline*, skSkeleton*, float, float, skEventQueue*, float),
                       void (*dispose)(skTimeline*)) {
    initTimeline(&self->super, type, apply, dispose);
    // One curve per span between neighbouring keys, so keyCount - 1 tables of kCurveSize floats
    // each.
    self->curves = newArray<float>((keyCount - 1) * kCurveSize);
}

// ---- rotate, translate, scale, colour, IK

void disposeBase(skTimeline* timeline) {
    // Each timeline struct starts with its super, so the timeline pointer is also the address of
    // the full struct.
    auto* self = reinterpret_cast<skBaseTimeline*>(timeline);
    skFree(self->super.curves);
    skFree(self->frames);
    skFree(self);
}

skBaseTimeline* createBase(int keyCount, int entries, skTimelineType type,
                           void (*apply)(const skTimeline*, skSkeleton*, float, float, skEventQueue*, float)) {
    // A non-positive key count gives null rather than an empty timeline; every *_create below does
    // the same.
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skBaseTimeline>();
    initCurveTimeline(&self->super, type, keyCount, apply, disposeBase);
    // Counted in floats, not keys: 4 rotate keys give 8.
    self->framesCount = keyCount * entries;
    self->frames = newArray<float>(self->framesCount);
    return self;
}

const skBaseTimeline* asBase(const skTimeline* timeline) {
    return reinterpret_cast<const skBaseTimeline*>(timeline);
}

void rotateApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float alpha) {
    const skBaseTimeline* self = asBase(timeline);
    const float* frames = self->frames;
    // Before the first key the bone is left as it is.
    if (self->framesCount <= 0 || time < frames[0]) return;
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    // At or past the last key, the last angle holds.
    if (time >= frames[self->framesCount - kRotateEntries]) {
        // Key angles are offsets from the setup rotation. Wrapping the gap to the current rotation
        // means a partial alpha turns the bone the short way, never more than half a turn.
        float amount = skWrapAngle(bone->data->rotation + frames[self->framesCount - 1] - bone->rotation);
        bone->rotation += amount * alpha;
        return;
    }
    int frameIndex = binarySearch(frames, self->framesCount, time, kRotateEntries);
    // frameIndex is the time of the next key, so frameIndex - 1 is the angle of the previous key.
    float prevAngle = frames[frameIndex - 1];
    float frameTime = frames[frameIndex];
    float percent = percentBetween(time, frames[frameIndex - kRotateEntries], frameTime);
    // The curve belongs to the previous key: frameIndex 4 is key 2, so curve 1 is used.
    percent = skCurveTimeline_getCurvePercent(&self->super, frameIndex / kRotateEntries - 1, percent);
    // Wrapping the gap between keys makes 170 to -170 a 20-degree step through 180 rather than
    // -340. At percent 0.5 that gives 180.
    float amount = skWrapAngle(frames[frameIndex + kRotateAngle] - prevAngle);
    amount = skWrapAngle(bone->data->rotation + (prevAngle + amount * percent) - bone->rotation);
    bone->rotation += amount * alpha;
}

// Translate and scale: the value (x, y) in effect at time.
bool sampleXY(const skBaseTimeline* self, float time, float* x, float* y) {
    const float* frames = self->frames;
    // Before the first key there is no value, and the callers then leave the bone untouched.
    if (self->framesCount <= 0 || time < frames[0]) return false;
    if (time >= frames[self->framesCount - kTranslateEntries]) {
        *x = frames[self->framesCount - 2];
        *y = frames[self->framesCount - 1];
        return true;
    }
    int frameIndex = binarySearch(frames, self->framesCount, time, kTranslateEntries);
    float prevX = frames[frameIndex - 2], prevY = frames[frameIndex - 1];
    float percent = percentBetween(time, frames[frameIndex - kTranslateEntries], frames[frameIndex]);
    percent = skCurveTimeline_getCurvePercent(&self->super, frameIndex / kTranslateEntries - 1, percent);
    *x = prevX + (frames[frameIndex + kTranslateX] - prevX) * percent;
    *y = prevY + (frames[frameIndex + kTranslateY] - prevY) * percent;
    return true;
}

void translateApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*,
                    float alpha) {
    const skBaseTimeline* self = asBase(timeline);
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount) return;
    float x, y;
    if (!sampleXY(self, time, &x, &y)) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    // Translate values are offsets added to the setup position.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

void scaleApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float alpha) {
    const skBaseTimeline* self = asBase(timeline);
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount) return;
    float x, y;
    if (!sampleXY(self, time, &x, &y)) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    // Scale values multiply the setup scale, so a key of 2 doubles it.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

void colorApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float alpha) {
    const skBaseTimeline* self = asBase(timeline);
    const float* frames = self->frames;
    if (self->framesCount <= 0 || time < frames[0]) return;
    // Here boneIndex is a slot index, so it is checked against slotsCount.
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->slotsCount) return;
    float r, g, b, a;
    if (time >= frames[self->framesCount - kColorEntries]) {
        int i = self->framesCount - kColorEntries;
        r = frames[i + kColorR];
        g = frames[i + kColorG];
        b = frames[i + kColorB];
        a = frames[i + kColorA];
    } else {
        int frameIndex = binarySearch(frames, self->framesCount, time, kColorEntries);
        int prev = frameIndex - kColorEntries;
        float percent = percentBetween(time, frames[prev], frames[frameIndex]);
        percent = skCurveTimeline_getCurvePercent(&self->super, frameIndex / kColorEntries - 1, percent);
        r = frames[prev + kColorR] + (frames[frameIndex + kColorR] - frames[prev + kColorR]) * percent;
        g = frames[prev + kColorG] + (frames[frameIndex + kColorG] - frames[prev + kColorG]) * percent;
        b = frames[prev + kColorB] + (frames[frameIndex + kColorB] - frames[prev + kColorB]) * percent;
        a = frames[prev + kColorA] + (frames[frameIndex + kColorA] - frames[prev + kColorA]) * percent;
    }
    skSlot* slot = skeleton->slots[self->boneIndex];
    // Colour keys are absolute, not relative to the setup colour. Full weight assigns them
    // outright; a lower alpha blends from the current colour.
    if (alpha < 1) {
        slot->r += (r - slot->r) * alpha;
        slot->g += (g - slot->g) * alpha;
        slot->b += (b - slot->b) * alpha;
        slot->a += (a - slot->a) * alpha;
    } else {
        slot->r = r;
        slot->g = g;
        slot->b = b;
        slot->a = a;
    }
}

void ikApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float alpha) {
    const skBaseTimeline* self = asBase(timeline);
    const float* frames = self->frames;
    if (self->framesCount <= 0 || time < frames[0]) return;
    // Here boneIndex indexes the skeleton's IK constraints.
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->ikConstraintsCount) return;
    skIkConstraint* constraint = skeleton->ikConstraints[self->boneIndex];
    float mix, bend;
    if (time >= frames[self->framesCount - kIkEntries]) {
        mix = frames[self->framesCount - 2];
        bend = frames[self->framesCount - 1];
    } else {
        int frameIndex = binarySearch(frames, self->framesCount, time, kIkEntries);
        float prevMix = frames[frameIndex - 2];
        float percent = percentBetween(time, frames[frameIndex - kIkEntries], frames[frameIndex]);
        percent = skCurveTimeline_getCurvePercent(&self->super, frameIndex / kIkEntries - 1, percent);
        mix = prevMix + (frames[frameIndex + kIkMix] - prevMix) * percent;
        // Bend is taken from the previous key (frameIndex - kIkEntries + kIkBend) and never
        // interpolated, so it changes only when a key is reached.
        bend = frames[frameIndex - 1];
    }
    constraint->mix += (mix - constraint->mix) * alpha;
    // Only mix is blended by alpha; the bend direction is set outright whatever the weight.
    constraint->bendDirection = static_cast<int>(bend);
}

// ---- attachment and flip: the key in effect, when one was passed since lastTime; -1 for none.

int passedKey(const float* frames, int keyCount, int step, float lastTime, float time) {
    // Returns a key index, not a float index.
    if (keyCount <= 0) return -1;
    if (time < frames[0]) {
        // Example: keys at 0.2 and 0.8, lastTime 0.9, time 0.1. The loop wrapped, so time is
        // pushed past every key, and the last key fires only if it lies at or after lastTime (0.8
        // does not).
        if (lastTime > time) time = kEndOfTime; // wrapped: play the keys after lastTime
        else return -1;
    }
    // After a wrap with time at or past the first key, every key up to time counts as passed.
    if (lastTime > time) lastTime = -1;
    int frameIndex = time >= frames[(keyCount - 1) * step]
                         ? keyCount - 1
                         : binarySearch(frames, keyCount * step, time, step) / step - 1;
    // The key in effect counts only if it was reached since lastTime: with lastTime 1.2 in the
    // example above, key 1 (time 1) gives -1. A key exactly at lastTime still counts.
    if (frames[frameIndex * step] < lastTime) return -1;
    return frameIndex;
}

void disposeAttachmentTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skAttachmentTimeline*>(timeline);
    // Here framesCount counts keys, one owned name each.
    for (int i = 0; i < self->framesCount; ++i) skFree(self->attachmentNames[i]);
    skFree(self->attachmentNames);
    skFree(self->frames);
    skFree(self);
}

void attachmentApply(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time, skEventQueue*,
                     float) {
    auto* self = reinterpret_cast<const skAttachmentTimeline*>(timeline);
    if (self->slotIndex < 0 || self->slotIndex >= skeleton->slotsCount) return;
    int key = passedKey(self->frames, self->framesCount, 1, lastTime, time);
    if (key < 0) return;
    const char* name = self->attachmentNames[key];
    // A null name clears the slot's attachment. A name is looked up through the skeleton on each
    // apply.
    skSlot_setAttachment(skeleton->slots[self->slotIndex],
                         name ? skSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void disposeFlip(skTimeline* timeline) {
    auto* self = reinterpret_cast<skFlipTimeline*>(timeline);
    skFree(self->frames);
    skFree(self);
}

void flipApply(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time, skEventQueue*, float) {
    auto* self = reinterpret_cast<const skFlipTimeline*>(timeline);
    if (self->boneIndex < 0 || self->boneIndex >= skeleton->bonesCount) return;
    // framesCount holds floats, so halving it gives the key count that passedKey expects.
    int key = passedKey(self->frames, self->framesCount / kFlipEntries, kFlipEntries, lastTime, time);
    if (key < 0) return;
    skBone* bone = skeleton->bones[self->boneIndex];
    int flip = static_cast<int>(self->frames[key * kFlipEntries + kFlipValue]);
    if (self->x) bone->flipX = flip;
    else bone->flipY = flip;
}

// ---- events

void disposeEventTimeline(skTimeline* timeline) {
    auto* self = reinterpret_cast<skEventTimeline*>(timeline);
    // The timeline owns each key's event; the queue only receives these pointers.
    for (int i = 0; i < self->framesCount; ++i) skEvent_dispose(self->events[i]);
    skFree(self->events);
    skFree(self->frames);
    skFree(self);
}

void eventApply(const skTimeline* timeline, skSkeleton* skeleton, float lastTime, float time, skEventQueue* events,
                float alpha) {
    auto* self = reinterpret_cast<const skEventTimeline*>(timeline);
    if (!events || self->framesCount <= 0) return;
    const float* frames = self->frames;
    int count = self->framesCount;
    // A wrap fires in two passes: first the keys after lastTime up to the end, then the keys from
    // the start up to time. With keys at 0.2 and 0.8, lastTime 0.5 and time 0.3, the event at 0.8
    // fires and then the one at 0.2.
    if (lastTime > time) {
        eventApply(timeline, skeleton, lastTime, kEndOfTime, events, alpha);
        lastTime = -1;
    } else if (lastTime >= frames[count - 1]) {
        return;
    }
    if (time < frames[0]) return;
    int frameIndex;
    // Events fire for key times in (lastTime, time]. The start is the first key after lastTime, or
    // key 0 when lastTime is before every key.
    if (lastTime < frames[0]) {
        frameIndex = 0;
    } else {
        frameIndex = binarySearch1(frames, count, lastTime);
        float frameTime = frames[frameIndex];
        while (frameIndex > 0 && frames[frameIndex - 1] == frameTime) --frameIndex;
    }
    for (; frameIndex < count && time >= frames[frameIndex]; ++frameIndex) {
        // The queue stores the timeline's own pointers, so they stay valid only until this
        // timeline is disposed.
        if (events->count < events->capacity) events->events[events->count++] = self->events[frameIndex];
    }
}

// ---- draw order

void disposeDrawOrder(skTimeline* timeline) {
    auto* self = reinterpret_cast<skDrawOrderTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) skFree(self->drawOrders[i]);
    skFree(self->drawOrders);
    skFree(self->frames);
    skFree(self);
}

void drawOrderApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float) {
    auto* self = reinterpret_cast<const skDrawOrderTimeline*>(timeline);
    const float* frames = self->frames;
    if (self->framesCount <= 0 || time < frames[0]) return;
    if (self->slotsCount != skeleton->slotsCount) return; // keyed for another skeleton
    // The key in effect at time: the last key, or the one before the first key after time.
    int frameIndex = time >= frames[self->framesCount - 1] ? self->framesCount - 1
                                                           : binarySearch1(frames, self->framesCount, time) - 1;
    const int* order = self->drawOrders[frameIndex];
    if (!order) {
        // A null key restores setup order, which is the slots array in its own order.
        if (skeleton->slotsCount > 0)
            std::memcpy(skeleton->drawOrder, skeleton->slots,
                        sizeof(skSlot*) * static_cast<std::size_t>(skeleton->slotsCount));
        return;
    }
    // Each order entry is a setup slot index, used without a range check.
    for (int i = 0; i < self->slotsCount; ++i) skeleton->drawOrder[i] = skeleton->slots[order[i]];
}

// ---- deform

void disposeFFD(skTimeline* timeline) {
    auto* self = reinterpret_cast<skFFDTimeline*>(timeline);
    for (int i = 0; i < self->framesCount; ++i) skFree(self->frameVertices[i]);
    skFree(self->frameVertices);
    skFree(self->frames);
    skFree(self->super.curves);
    skFree(self);
}

void ffdApply(const skTimeline* timeline, skSkeleton* skeleton, float, float time, skEventQueue*, float alpha) {
    auto* self = reinterpret_cast<const skFFDTimeline*>(timeline);
    if (self->slotIndex < 0 || self->slotIndex >= skeleton->slotsCount) return;
    skSlot* slot = skeleton->slots[self->slotIndex];
    // Acts only while the slot shows the attachment this timeline was keyed for.
    if (slot->attachment != self->attachment) return;
    const float* frames = self->frames;
    if (self->framesCount <= 0 || time < frames[0]) return;
    int vertexCount = self->frameVerticesCount;
    // Grows only when the capacity is short. The old vertices are freed, not copied; that does no
    // harm, because the count then differs and alpha is forced to 1 below.
    if (slot->attachmentVerticesCount < vertexCount && slot->attachmentVerticesCapacity < vertexCount) {
        float* grown = newArray<float>(vertexCount);
        // If the allocation fails, the slot keeps its buffer and count unchanged.
        if (!grown) return;
        skFree(slot->attachmentVertices);
        slot->attachmentVertices = grown;
        slot->attachmentVerticesCapacity = vertexCount;
    }
    // A buffer of another length holds nothing to blend from, so it is overwritten at full weight.
    if (slot->attachmentVerticesCount != vertexCount) alpha = 1;
    slot->attachmentVerticesCount = vertexCount;
    float* vertices = slot->attachmentVertices;
    if (time >= frames[self->framesCount - 1]) {
        const float* last = self->frameVertices[self->framesCount - 1];
        if (alpha < 1) {
            for (int i = 0; i < vertexCount; ++i) vertices[i] += (last[i] - vertices[i]) * alpha;
        } else if (vertexCount > 0) {
            std::memcpy(vertices, last, sizeof(float) * static_cast<std::size_t>(vertexCount));
        }
        return;
    }
    // Deform frames hold one time per key, so the step is 1, and frameIndex - 1 is both the
    // previous key and its curve.
    int frameIndex = binarySearch1(frames, self->framesCount, time);
    float percent = percentBetween(time, frames[frameIndex - 1], frames[frameIndex]);
    percent = skCurveTimeline_getCurvePercent(&self->super, frameIndex - 1, percent);
    const float* prev = self->frameVertices[frameIndex - 1];
    const float* next = self->frameVertices[frameIndex];
    if (alpha < 1) {
        for (int i = 0; i < vertexCount; ++i) {
            float target = prev[i] + (next[i] - prev[i]) * percent;
            vertices[i] += (target - vertices[i]) * alpha;
        }
    } else {
        for (int i = 0; i < vertexCount; ++i) vertices[i] = prev[i] + (next[i] - prev[i]) * percent;
    }
}

} // namespace

float skWrapAngle(float degrees) {
    // Example: 190 gives -170, and -540 gives -180. Both 180 and -180 can come out, since neither
    // loop moves them.
    if (!std::isfinite(degrees)) return 0;
    // Whole turns by subtraction for ordinary angles (the same result as stepping), fmod beyond.
    if (degrees > 3600 || degrees < -3600) degrees = std::fmod(degrees, 360.0f);
    while (degrees > 180) degrees -= 360;
    while (degrees < -180) degrees += 360;
    return degrees;
}

skAnimation* skAnimation_create(const char* name, int timelinesCount) {
    skAnimation* self = newZeroed<skAnimation>();
    // The animation keeps its own copy of name.
    self->name = detail::copyText(name);
    // newZeroed leaves timelinesCount at 0; the caller stores timelines and raises the count up to
    // the array's size.
    self->timelines = newArray<skTimeline*>(timelinesCount);
    return self;
}

void skAnimation_dispose(skAnimation* self) {
    if (!self) return;
    // Each timeline frees itself through its own dispose pointer, which also frees what its
    // setFrame copied.
    for (int i = 0; i < self->timelinesCount; ++i) self->timelines[i]->dispose(self->timelines[i]);
    skFree(self->timelines);
    skFree(self->name);
    skFree(self);
}

void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEventQueue* events) {
    skAnimation_mix(self, skeleton, lastTime, time, loop, events, 1);
}

void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEventQueue* events, float alpha) {
    // Example: duration 2, lastTime 1.9 and time 2.1 become 1.9 and 0.1. The resulting lastTime >
    // time is what the event, attachment and flip timelines read as a wrap. A zero duration skips
    // wrapping, which avoids fmod by zero.
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        lastTime = std::fmod(lastTime, self->duration);
    }
    // Timelines run in array order, so a later timeline on the same property blends onto what an
    // earlier one wrote.
    for (int i = 0; i < self->timelinesCount; ++i)
        self->timelines[i]->apply(self->timelines[i], skeleton, lastTime, time, events, alpha);
}

int skAnimation_getEventKeyCount(const skAnimation* self) {
    int count = 0;
    for (int i = 0; i < self->timelinesCount; ++i)
        if (self->timelines[i]->type == SK_TIMELINE_EVENT)
            count += reinterpret_cast<const skEventTimeline*>(self->timelines[i])->framesCount;
    return count;
}

void skCurveTimeline_setStepped(skCurveTimeline* self, int keyIndex) {
    // getCurvePercent then returns 0, so the span holds the earlier key's value until the next key
    // is reached.
    self->curves[keyIndex * kCurveSize] = SK_CURVE_STEPPED;
}

void skCurveTimeline_setCurve(skCurveTimeline* self, int keyIndex, float cx1, float cy1, float cx2, float cy2) {
    // Expands the Bezier with ends 0 and 1 as 3c1*t + 3*tmp1*t^2 + tmp2*t^3, then steps it by
    // forward differences with t growing by 0.1. The 0.3/0.03/0.001 factors are h, h^2 and h^3 for
    // the first difference; 0.06/0.006 and 0.006 are the second and third differences.
    float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * 0.3f + tmp1x * 0.03f + tmp2x * 0.001f;
    float dfy = cy1 * 0.3f + tmp1y * 0.03f + tmp2y * 0.001f;
    float ddfx = tmp1x * 0.06f + tmp2x * 0.006f, ddfy = tmp1y * 0.06f + tmp2y * 0.006f;
    float dddfx = tmp2x * 0.006f, dddfy = tmp2y * 0.006f;
    float* curve = self->curves + keyIndex * kCurveSize;
    curve[0] = SK_CURVE_BEZIER;
    // The loop stores nine points, at t = 0.1 to 0.9. Each pass adds the running differences to
    // get the next point.
    float x = dfx, y = dfy;
    for (int i = 1; i < kCurveSize; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float skCurveTimeline_getCurvePercent(const skCurveTimeline* self, int keyIndex, float percent) {
    const float* curve = self->curves + keyIndex * kCurveSize;
    float type = curve[0];
    // Curve types are stored as floats in slot 0 and compared exactly.
    if (type == SK_CURVE_LINEAR) return percent;
    if (type == SK_CURVE_STEPPED) return 0;
    float x = 0, y = 0;
    for (int i = 1; i < kCurveSize; i += 2) {
        float prevX = x, prevY = y;
        x = curve[i];
        y = curve[i + 1];
        // Linear interpolation between the two samples around percent. With samples (0.45, 0.3)
        // and (0.55, 0.5), percent 0.5 gives 0.3 + 0.2 * 0.05 / 0.1 = 0.4.
        if (x >= percent) {
            if (x == prevX) return y;
            return prevY + (y - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    // Past the last sample, the result is interpolated toward the curve's end at (1, 1).
    if (x >= 1) return y;
    return y + (1 - y) * (percent - x) / (1 - x);
}

skRotateTimeline* skRotateTimeline_create(int keyCount) {
    return createBase(keyCount, kRotateEntries, SK_TIMELINE_ROTATE, rotateApply);
}

void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle) {
    // frameIndex is a key index (0 to keyCount - 1) and becomes a float offset here; every
    // setFrame with several values per key does the same.
    frameIndex *= kRotateEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + kRotateAngle] = angle;
}

skTranslateTimeline* skTranslateTimeline_create(int keyCount) {
    return createBase(keyCount, kTranslateEntries, SK_TIMELINE_TRANSLATE, translateApply);
}

void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x, float y) {
    frameIndex *= kTranslateEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + kTranslateX] = x;
    self->frames[frameIndex + kTranslateY] = y;
}

skScaleTimeline* skScaleTimeline_create(int keyCount) {
    // Scale shares the translate layout (time, x, y), so its keys are set with
    // skTranslateTimeline_setFrame.
    return createBase(keyCount, kTranslateEntries, SK_TIMELINE_SCALE, scaleApply);
}

skColorTimeline* skColorTimeline_create(int keyCount) {
    return createBase(keyCount, kColorEntries, SK_TIMELINE_COLOR, colorApply);
}

void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a) {
    frameIndex *= kColorEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + kColorR] = r;
    self->frames[frameIndex + kColorG] = g;
    self->frames[frameIndex + kColorB] = b;
    self->frames[frameIndex + kColorA] = a;
}

skIkConstraintTimeline* skIkConstraintTimeline_create(int keyCount) {
    return createBase(keyCount, kIkEntries, SK_TIMELINE_IKCONSTRAINT, ikApply);
}

void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    frameIndex *= kIkEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + kIkMix] = mix;
    // The bend is stored as a float, and ikApply casts it back to int.
    self->frames[frameIndex + kIkBend] = static_cast<float>(bendDirection);
}

skAttachmentTimeline* skAttachmentTimeline_create(int keyCount) {
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skAttachmentTimeline>();
    initTimeline(&self->super, SK_TIMELINE_ATTACHMENT, attachmentApply, disposeAttachmentTimeline);
    // Unlike the base timelines, framesCount here counts keys, one time each; the event,
    // draw-order and deform timelines do the same.
    self->framesCount = keyCount;
    self->frames = newArray<float>(keyCount);
    self->attachmentNames = newArray<char*>(keyCount);
    return self;
}

void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName) {
    self->frames[frameIndex] = time;
    // Stores a copy of the name in the key's slot.
    detail::setText(&self->attachmentNames[frameIndex], attachmentName);
}

skEventTimeline* skEventTimeline_create(int keyCount) {
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skEventTimeline>();
    initTimeline(&self->super, SK_TIMELINE_EVENT, eventApply, disposeEventTimeline);
    self->framesCount = keyCount;
    self->frames = newArray<float>(keyCount);
    self->events = newArray<skEvent*>(keyCount);
    return self;
}

void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event) {
    self->frames[frameIndex] = time;
    // Any event already at this key is disposed first, so setting a key twice keeps only the
    // newest event.
    skEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

skDrawOrderTimeline* skDrawOrderTimeline_create(int keyCount, int slotsCount) {
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skDrawOrderTimeline>();
    initTimeline(&self->super, SK_TIMELINE_DRAWORDER, drawOrderApply, disposeDrawOrder);
    self->framesCount = keyCount;
    self->frames = newArray<float>(keyCount);
    self->drawOrders = newArray<int*>(keyCount);
    self->slotsCount = slotsCount;
    return self;
}

void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder) {
    self->frames[frameIndex] = time;
    // The old copy is freed and the key nulled first. A null drawOrder, or a copy that cannot be
    // allocated, leaves the key in setup order.
    skFree(self->drawOrders[frameIndex]);
    self->drawOrders[frameIndex] = nullptr;
    if (!drawOrder) return;
    int* copy = newArray<int>(self->slotsCount);
    if (copy) std::memcpy(copy, drawOrder, sizeof(int) * static_cast<std::size_t>(self->slotsCount));
    self->drawOrders[frameIndex] = copy;
}

skFFDTimeline* skFFDTimeline_create(int keyCount, int frameVerticesCount) {
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skFFDTimeline>();
    initCurveTimeline(&self->super, SK_TIMELINE_FFD, keyCount, ffdApply, disposeFFD);
    // frames holds only one time per key; each key's vertices sit in frameVertices.
    self->framesCount = keyCount;
    self->frames = newArray<float>(keyCount);
    self->frameVertices = newArray<float*>(keyCount);
    self->frameVerticesCount = frameVerticesCount;
    return self;
}

void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices) {
    self->frames[frameIndex] = time;
    skFree(self->frameVertices[frameIndex]);
    // Every key holds frameVerticesCount floats, so apply can read any key whole.
    float* copy = newArray<float>(self->frameVerticesCount > 0 ? self->frameVerticesCount : 1);
    if (copy && vertices && self->frameVerticesCount > 0)
        std::memcpy(copy, vertices, sizeof(float) * static_cast<std::size_t>(self->frameVerticesCount));
    self->frameVertices[frameIndex] = copy;
}

skFlipTimeline* skFlipTimeline_create(int keyCount, int x) {
    if (keyCount <= 0) return nullptr;
    auto* self = newZeroed<skFlipTimeline>();
    // x picks both the type (FLIPX or FLIPY) and which bone flag flipApply sets.
    initTimeline(&self->super, x ? SK_TIMELINE_FLIPX : SK_TIMELINE_FLIPY, flipApply, disposeFlip);
    self->x = x;
    // Two floats per key: time and flip value.
    self->framesCount = keyCount * kFlipEntries;
    self->frames = newArray<float>(self->framesCount);
    return self;
}

void skFlipTimeline_setFrame(skFlipTimeline* self, int frameIndex, float time, int flip) {
    // Key index to float offset: key 3 starts at frames[6].
    frameIndex *= kFlipEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + kFlipValue] = static_cast<float>(flip);
}

} // namespace skel
