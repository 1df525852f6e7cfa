/*
 * Builds a posed instance from skeleton data, mirroring its bones, slots and IK constraints by
 * index, and derives an update order that interleaves bone placement with constraint application.
 * updateCache assigns each bone to the constraint whose chain holds it or its nearest such
 * ancestor, and splits the bones into one list per constraint plus a final list.
 * updateWorldTransform then places list k and applies constraint k in turn. create builds bones
 * and constraints before deriving the cache, since the order is read from constraint chains and
 * bone parents.
 */
#include "skeleton/Skeleton.h"

#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/IkConstraint.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Skin.h"
#include "skeleton/Slot.h"
#include "skeleton/internal/Util.h"

#include <cstring>

namespace skel {

using detail::newArray;

namespace {

// Linear search by pointer; -1 when the bone data is not in the list.
int indexOfBoneData(const skSkeletonData* data, const skBoneData* boneData) {
    for (int i = 0; i < data->bonesCount; ++i)
        if (data->bones[i] == boneData) return i;
    return -1;
}

// Leaves the pointers null and the count 0, so a later call frees nothing twice.
void freeCache(skSkeleton* self) {
    for (int i = 0; i < self->boneCacheCount; ++i) skFree(self->boneCache[i]);
    skFree(self->boneCache);
    skFree(self->boneCacheCounts);
    self->boneCache = nullptr;
    self->boneCacheCounts = nullptr;
    self->boneCacheCount = 0;
}

// The constraint whose chain holds bone (its last bone, or a bone reached from there through parents
// up to its first bone); -1 for none. A chain without bones holds nothing, and the walk ends at the root.
bool onChain(const skIkConstraint* constraint, const skBone* bone) {
    if (constraint->bonesCount <= 0) return false;
    const skBone* first = constraint->bones[0];
    for (const skBone* b = constraint->bones[constraint->bonesCount - 1]; b; b = b->parent) {
        if (b == bone) return true;
        if (b == first) break;
    }
    return false;
}

// Walks up from the bone through its parents and returns the constraint of the first bone on any
// chain; for one bone the lowest constraint index wins. A bone below a chain of constraint 2 thus
// gets 2.
int constraintOf(const skSkeleton* self, const skBone* bone) {
    for (const skBone* walked = bone; walked; walked = walked->parent)
        for (int k = 0; k < self->ikConstraintsCount; ++k)
            if (onChain(self->ikConstraints[k], walked)) return k;
    return -1;
}

} // namespace

skSkeleton* skSkeleton_create(skSkeletonData* data) {
    if (!data || data->bonesCount <= 0) return nullptr;
    skSkeleton* self = detail::newZeroed<skSkeleton>();
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = newArray<skBone*>(self->bonesCount);
    for (int i = 0; i < self->bonesCount; ++i) {
        skBoneData* boneData = data->bones[i];
        skBone* parent = nullptr;
        if (boneData->parent) {
            int parentIndex = indexOfBoneData(data, boneData->parent);
            // A parent always precedes its child in well-formed data; anything else is made a root.
            if (parentIndex >= 0 && parentIndex < i) parent = self->bones[parentIndex];
        }
        self->bones[i] = skBone_create(boneData, self, parent);
    }
    self->root = self->bones[0];

    self->slotsCount = data->slotsCount;
    self->slots = newArray<skSlot*>(self->slotsCount);
    for (int i = 0; i < self->slotsCount; ++i) {
        int boneIndex = indexOfBoneData(data, data->slots[i]->boneData);
        // A slot whose bone is not in the data's bone list is attached to the first bone.
        self->slots[i] = skSlot_create(data->slots[i], self->bones[boneIndex < 0 ? 0 : boneIndex]);
    }
    self->drawOrder = newArray<skSlot*>(self->slotsCount);
    if (self->slotsCount > 0)
        std::memcpy(self->drawOrder, self->slots, sizeof(skSlot*) * static_cast<std::size_t>(self->slotsCount));
    self->r = self->g = self->b = self->a = 1;

    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = newArray<skIkConstraint*>(self->ikConstraintsCount);
    for (int i = 0; i < self->ikConstraintsCount; ++i)
        self->ikConstraints[i] = skIkConstraint_create(data->ikConstraints[i], self);

    skSkeleton_updateCache(self);
    return self;
}

void skSkeleton_dispose(skSkeleton* self) {
    if (!self) return;
    freeCache(self);
    for (int i = 0; i < self->bonesCount; ++i) skBone_dispose(self->bones[i]);
    skFree(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) skSlot_dispose(self->slots[i]);
    skFree(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) skIkConstraint_dispose(self->ikConstraints[i]);
    skFree(self->ikConstraints);
    skFree(self->drawOrder);
    skFree(self);
}

void skSkeleton_updateCache(skSkeleton* self) {
    freeCache(self);
    // One list before each constraint and one after the last: 2 constraints give 3 lists.
    int listCount = self->ikConstraintsCount + 1;
    self->boneCacheCount = listCount;
    self->boneCacheCounts = newArray<int>(listCount);
    self->boneCache = newArray<skBone**>(listCount);
    int* owner = newArray<int>(self->bonesCount);
    for (int i = 0; i < self->bonesCount; ++i) {
        int k = constraintOf(self, self->bones[i]);
        owner[i] = k;
        // Bones no constraint reaches go only into list 0, placed before any constraint runs. A
        // bone of constraint k goes into list k, placed before k bends its chain, and into list
        // k+1, placed again afterwards so it takes up the bent pose; with 2 constraints, a bone of
        // constraint 1 is in lists 1 and 2.
        if (k < 0) {
            ++self->boneCacheCounts[0];
        } else {
            ++self->boneCacheCounts[k];
            ++self->boneCacheCounts[k + 1];
        }
    }
    for (int k = 0; k < listCount; ++k) self->boneCache[k] = newArray<skBone*>(self->boneCacheCounts[k]);
    int* filled = newArray<int>(listCount);
    // Filled in the skeleton's bone order, so within each list parents stay ahead of children.
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone* bone = self->bones[i];
        int k = owner[i];
        if (k < 0) {
            self->boneCache[0][filled[0]++] = bone;
        } else {
            self->boneCache[k][filled[k]++] = bone;
            self->boneCache[k + 1][filled[k + 1]++] = bone;
        }
    }
    skFree(filled);
    skFree(owner);
}

void skSkeleton_updateWorldTransform(const skSkeleton* self) {
    // Each update restarts rotationIK from rotation, so values left by an earlier update are
    // discarded before any list is placed.
    for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->rotationIK = self->bones[i]->rotation;
    int last = self->boneCacheCount - 1;
    for (int k = 0; k <= last; ++k) {
        skBone** bones = self->boneCache[k];
        for (int i = 0, n = self->boneCacheCounts[k]; i < n; ++i) skBone_updateWorldTransform(bones[i]);
        // The last list has no constraint after it.
        if (k == last) break;
        skIkConstraint_apply(self->ikConstraints[k]);
    }
}

skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName) {
    if (!boneName) return nullptr;
    for (int i = 0; i < self->bonesCount; ++i)
        if (std::strcmp(self->data->bones[i]->name, boneName) == 0) return self->bones[i];
    return nullptr;
}

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex, const char* name) {
    if (slotIndex == -1) return nullptr;
    if (self->skin) {
        skAttachment* attachment = skSkin_getAttachment(self->skin, slotIndex, name);
        if (attachment) return attachment;
    }
    if (self->data->defaultSkin) return skSkin_getAttachment(self->data->defaultSkin, slotIndex, name);
    return nullptr;
}

void skSkeleton_update(skSkeleton* self, float delta) {
    // Only the clock advances; no bone or slot changes here.
    self->time += delta;
}

} // namespace skel
