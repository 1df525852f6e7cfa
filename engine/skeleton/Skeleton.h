// Skeleton - one posed instance of a skeleton data: bones, slots, draw order and IK constraints, and the
// update order that lets each IK constraint bend its chain before the chain's descendants are placed.
// The data is borrowed and must outlive the skeleton. No allocation happens per frame.
#pragma once

namespace skel {

struct skAttachment;
struct skBone;
struct skIkConstraint;
struct skSkeletonData;
struct skSkin;
struct skSlot;

struct skSkeleton {
    skSkeletonData* data; // not owned
    int bonesCount;
    skBone** bones;
    skBone* root; // bones[0]
    int slotsCount;
    skSlot** slots;
    skSlot** drawOrder; // back to front; the slots are those of slots
    int ikConstraintsCount;
    skIkConstraint** ikConstraints;
    skSkin* skin; // not owned; may be null
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;
    // Update order: list k is placed before constraint k is applied; the last list after the last one.
    int boneCacheCount;
    int* boneCacheCounts;
    skBone*** boneCache;
};

/// A skeleton in its setup pose; null for data without bones. data is borrowed.
skSkeleton* skSkeleton_create(skSkeletonData* data);
void skSkeleton_dispose(skSkeleton* self);
/// Rebuilds the update order; called by create.
void skSkeleton_updateCache(skSkeleton* self);
/// Every bone's world transform, applying the IK constraints in order.
void skSkeleton_updateWorldTransform(const skSkeleton* self);
/// Borrowed; null when there is no such bone.
skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName);
/// From the chosen skin, then the default skin; null for slot index -1 or when neither has it.
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex, const char* name);
/// Adds delta (seconds) to time.
void skSkeleton_update(skSkeleton* self, float delta);

} // namespace skel
