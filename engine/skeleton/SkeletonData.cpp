/*
 * Creates, frees and searches the setup-data structures. Every create starts from newZeroed, then
 * stores a copied name and sets its non-zero defaults. Every dispose accepts null and frees the
 * strings and the object it owns. skSkeletonData_dispose walks each owned array up to its count,
 * disposing the elements and then the array, and finally frees version, hash and the data itself.
 * Lookups compare names with same, so a null name on either side is never a match.
 */
#include "skeleton/SkeletonData.h"

#include "skeleton/Animation.h"
#include "skeleton/Extension.h"
#include "skeleton/Skin.h"
#include "skeleton/internal/Util.h"

#include <cstring>

namespace skel {

using detail::copyText;
using detail::newZeroed;

skSkeletonData* skSkeletonData_create() {
    return newZeroed<skSkeletonData>();
}

void skSkeletonData_dispose(skSkeletonData* self) {
    if (!self) return;
    // Only the first count entries of each array are disposed, so an array that a failed read
    // filled only partly is freed without touching its unset slots.
    for (int i = 0; i < self->bonesCount; ++i) skBoneData_dispose(self->bones[i]);
    skFree(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) skSlotData_dispose(self->slots[i]);
    skFree(self->slots);
    for (int i = 0; i < self->skinsCount; ++i) skSkin_dispose(self->skins[i]);
    skFree(self->skins);
    for (int i = 0; i < self->eventsCount; ++i) skEventData_dispose(self->events[i]);
    skFree(self->events);
    for (int i = 0; i < self->animationsCount; ++i) skAnimation_dispose(self->animations[i]);
    skFree(self->animations);
    for (int i = 0; i < self->ikConstraintsCount; ++i) skIkConstraintData_dispose(self->ikConstraints[i]);
    skFree(self->ikConstraints);
    skFree(self->hash);
    skFree(self->version);
    skFree(self);
}

namespace {
// Null on either side never matches, so a lookup with a null name finds nothing instead of passing
// null to strcmp.
bool same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}
} // namespace

skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* boneName) {
    // Shares the search with findBoneIndex and turns -1 into null.
    int i = skSkeletonData_findBoneIndex(self, boneName);
    return i < 0 ? nullptr : self->bones[i];
}

// Returns the first index whose name matches, so with duplicate names the later bones are never
// found.
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* boneName) {
    for (int i = 0; i < self->bonesCount; ++i)
        if (same(self->bones[i]->name, boneName)) return i;
    return -1;
}

int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* slotName) {
    for (int i = 0; i < self->slotsCount; ++i)
        if (same(self->slots[i]->name, slotName)) return i;
    return -1;
}

skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* skinName) {
    for (int i = 0; i < self->skinsCount; ++i)
        if (same(self->skins[i]->name, skinName)) return self->skins[i];
    return nullptr;
}

skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* eventName) {
    for (int i = 0; i < self->eventsCount; ++i)
        if (same(self->events[i]->name, eventName)) return self->events[i];
    return nullptr;
}

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* animationName) {
    for (int i = 0; i < self->animationsCount; ++i)
        if (same(self->animations[i]->name, animationName)) return self->animations[i];
    return nullptr;
}

skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* constraintName) {
    for (int i = 0; i < self->ikConstraintsCount; ++i)
        if (same(self->ikConstraints[i]->name, constraintName)) return self->ikConstraints[i];
    return nullptr;
}

skBoneData* skBoneData_create(const char* name, skBoneData* parent) {
    skBoneData* self = newZeroed<skBoneData>();
    // The name is copied, so the caller's string need not outlive the bone.
    self->name = copyText(name);
    self->parent = parent;
    // Only scale and the inherit flags get non-zero defaults; length, position, rotation and the
    // flips stay at the zero left by newZeroed.
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritScale = 1;
    self->inheritRotation = 1;
    return self;
}

void skBoneData_dispose(skBoneData* self) {
    if (!self) return;
    skFree(self->name);
    skFree(self);
}

skSlotData* skSlotData_create(const char* name, skBoneData* boneData) {
    skSlotData* self = newZeroed<skSlotData>();
    self->name = copyText(name);
    self->boneData = boneData;
    // Opaque white, so a slot without a colour key does not tint what it draws.
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void skSlotData_dispose(skSlotData* self) {
    if (!self) return;
    skFree(self->name);
    // attachmentName may be null when the setup pose has no attachment.
    skFree(self->attachmentName);
    skFree(self);
}

void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName) {
    detail::setText(&self->attachmentName, attachmentName);
}

skIkConstraintData* skIkConstraintData_create(const char* name) {
    skIkConstraintData* self = newZeroed<skIkConstraintData>();
    self->name = copyText(name);
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

void skIkConstraintData_dispose(skIkConstraintData* self) {
    if (!self) return;
    skFree(self->name);
    skFree(self->bones);
    skFree(self);
}

skEventData* skEventData_create(const char* name) {
    skEventData* self = newZeroed<skEventData>();
    self->name = copyText(name);
    return self;
}

void skEventData_dispose(skEventData* self) {
    if (!self) return;
    // The event data owns its default string along with its name.
    skFree(self->stringValue);
    skFree(self->name);
    skFree(self);
}

skEvent* skEvent_create(skEventData* data) {
    skEvent* self = newZeroed<skEvent>();
    // data is borrowed, so skEvent_dispose frees only the event's own string and the event.
    self->data = data;
    return self;
}

void skEvent_dispose(skEvent* self) {
    if (!self) return;
    skFree(self->stringValue);
    skFree(self);
}

} // namespace skel
