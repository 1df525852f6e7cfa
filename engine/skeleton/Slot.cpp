/*
 * Creates, frees and updates a skeleton instance's slots. A slot starts in its setup pose from its
 * slot data. Setting an attachment stamps the skeleton's current time and clears any mesh
 * deformation. The setup pose looks up the default attachment by the slot data's position among
 * the skeleton data's slots.
 */
#include "skeleton/Slot.h"

#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/internal/Util.h"

namespace skel {

skSlot* skSlot_create(skSlotData* data, skBone* bone) {
    skSlot* self = detail::newZeroed<skSlot>();
    self->data = data;
    self->bone = bone;
    // The setup pose reads bone->skeleton, so the bone must already belong to a skeleton when a
    // slot is created.
    skSlot_setToSetupPose(self);
    return self;
}

void skSlot_dispose(skSlot* self) {
    if (!self) return;
    skFree(self->attachmentVertices);
    skFree(self);
}

void skSlot_setAttachment(skSlot* self, skAttachment* attachment) {
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    // Only the count is reset. The deformation buffer and its capacity stay for reuse by the next
    // deform.
    self->attachmentVerticesCount = 0;
}

void skSlot_setToSetupPose(skSlot* self) {
    self->r = self->data->r;
    self->g = self->data->g;
    self->b = self->data->b;
    self->a = self->data->a;
    skAttachment* attachment = nullptr;
    if (self->data->attachmentName) {
        const skSkeleton* skeleton = self->bone->skeleton;
        // The slot's index is found by comparing pointers with the skeleton data's slot array. If
        // no entry matches, -1 is passed on.
        int index = -1;
        for (int i = 0; i < skeleton->data->slotsCount; ++i) {
            if (skeleton->data->slots[i] == self->data) {
                index = i;
                break;
            }
        }
        attachment = skSkeleton_getAttachmentForSlotIndex(skeleton, index, self->data->attachmentName);
    }
    skSlot_setAttachment(self, attachment);
}

} // namespace skel
