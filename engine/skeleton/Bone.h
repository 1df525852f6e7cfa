// Bone - one bone of a skeleton instance: its local pose (set by animations) and its world transform,
// computed from the parent's (or the skeleton's for the root). World coordinates have y up; the
// skeleton's x and y are added only to attachment vertices.
#pragma once

namespace skel {

struct skBoneData;
struct skSkeleton;

struct skBone {
    skBoneData* data;     // not owned
    skSkeleton* skeleton; // not owned
    skBone* parent;       // not owned; null for the root
    float x, y, rotation, rotationIK, scaleX, scaleY;
    int flipX, flipY;
    float m00, m01, worldX; // world matrix: (x*m00 + y*m01 + worldX, x*m10 + y*m11 + worldY)
    float m10, m11, worldY;
    float worldRotation, worldScaleX, worldScaleY;
    int worldFlipX, worldFlipY;
};

/// The process-wide y-down flag; always false here.
int skBone_isYDown();

/// Local pose copied from data; data, skeleton and parent are borrowed.
skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent);
void skBone_dispose(skBone* self);
void skBone_updateWorldTransform(skBone* self);
void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY);
void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY);

} // namespace skel
