// SkeletonData - the setup data one skeleton file describes: bones, slots, skins, events, IK
// constraints and animations. Read once (SkeletonJson) and never changed afterwards; skeleton instances
// point into it, so it must outlive them. Plain structures: each create returns a zero-filled owned
// object, each dispose frees it and all it owns. Depends on the runtime's allocation hooks only.
#pragma once

namespace skel {

struct skAnimation;
struct skSkin;

struct skBoneData {
    char* name;
    skBoneData* parent; // not owned; null for the root
    float length, x, y, rotation, scaleX, scaleY;
    int flipX, flipY;
    int inheritScale, inheritRotation;
};

struct skSlotData {
    char* name;
    skBoneData* boneData; // not owned
    char* attachmentName; // the attachment of the setup pose, may be null
    float r, g, b, a;
    int additiveBlending;
};

struct skIkConstraintData {
    char* name;
    int bonesCount;
    skBoneData** bones; // array owned, bones not; one or two are meaningful, parent first
    skBoneData* target; // not owned
    int bendDirection;  // +1 or -1
    float mix;
};

struct skEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue; // may be null
};

/// One fired occurrence of an event, owned by the event timeline that keys it.
struct skEvent {
    skEventData* data; // not owned
    int intValue;
    float floatValue;
    char* stringValue; // may be null
};

struct skSkeletonData {
    char* version; // may be null
    char* hash;    // may be null
    float width, height;
    int bonesCount;
    skBoneData** bones; // a parent always precedes its children; bones[0] is the root
    int slotsCount;
    skSlotData** slots; // setup draw order, back to front
    int skinsCount;
    skSkin** skins;
    skSkin* defaultSkin; // not owned: the skin named "default", may be null
    int eventsCount;
    skEventData** events;
    int animationsCount;
    skAnimation** animations;
    int ikConstraintsCount;
    skIkConstraintData** ikConstraints;
};

skSkeletonData* skSkeletonData_create();
/// Frees the data with everything it owns: bones, slots, skins and their attachments, events,
/// animations and IK constraint data.
void skSkeletonData_dispose(skSkeletonData* self);
// Lookups are linear, exact and case-sensitive; the first match wins.
skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* boneName);
/// -1 when there is no such bone.
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* boneName);
/// -1 when there is no such slot.
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* slotName);
skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* skinName);
skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* eventName);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* animationName);
skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* constraintName);

/// Scale 1, inherit flags 1; parent is borrowed.
skBoneData* skBoneData_create(const char* name, skBoneData* parent);
void skBoneData_dispose(skBoneData* self);

/// Colour white, no attachment name; boneData is borrowed.
skSlotData* skSlotData_create(const char* name, skBoneData* boneData);
void skSlotData_dispose(skSlotData* self);
/// Stores a copy of attachmentName (null clears it).
void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName);

/// bendDirection +1, mix 1.
skIkConstraintData* skIkConstraintData_create(const char* name);
void skIkConstraintData_dispose(skIkConstraintData* self);

skEventData* skEventData_create(const char* name);
void skEventData_dispose(skEventData* self);

skEvent* skEvent_create(skEventData* data);
void skEvent_dispose(skEvent* self);

} // namespace skel
