// Slot - one slot of a skeleton instance: its bone, colour, current attachment (owned by a skin) and
// the mesh deformation deform timelines write.
#pragma once

namespace skel {

struct skAttachment;
struct skBone;
struct skSlotData;

struct skSlot {
    skSlotData* data;         // not owned
    skBone* bone;             // not owned
    float r, g, b, a;
    skAttachment* attachment; // not owned (a skin's); may be null
    int attachmentVerticesCapacity;
    int attachmentVerticesCount; // 0: no deformation
    float* attachmentVertices;   // owned
    float attachmentTime;        // skeleton time when the attachment was last set
};

/// Made in its setup pose; data and bone are borrowed (bone->skeleton must be set).
skSlot* skSlot_create(skSlotData* data, skBone* bone);
void skSlot_dispose(skSlot* self);
/// Stores attachment (may be null), stamps the time and drops any deformation (the buffer stays).
void skSlot_setAttachment(skSlot* self, skAttachment* attachment);
/// Colour and attachment of the setup pose.
void skSlot_setToSetupPose(skSlot* self);

} // namespace skel
