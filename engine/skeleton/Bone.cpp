/*
 * Builds a bone instance from its setup data and recomputes its world transform. The world
 * transform is a 2x2 matrix plus translation, made from the local pose composed with the parent's
 * transform, or with the skeleton's flips for the root. updateWorldTransform reads the parent's
 * world values, so parents must be updated before their children. worldToLocal and localToWorld
 * convert points with the stored matrix, without the skeleton's position.
 */
#include "skeleton/Bone.h"

#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/internal/Util.h"

#include <cmath>

namespace skel {

namespace {
constexpr float kDegRad = 0.017453292f;
// Fixed at 0, so each y-flip test below reduces to the flip flag alone.
constexpr int kYDown = 0;
} // namespace

int skBone_isYDown() {
    return kYDown;
}

skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent) {
    skBone* self = detail::newZeroed<skBone>();
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    // rotationIK starts at the setup rotation, so the world transform is valid before any IK
    // constraint writes to it.
    self->rotationIK = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->flipX = data->flipX;
    self->flipY = data->flipY;
    return self;
}

void skBone_dispose(skBone* self) {
    skFree(self);
}

void skBone_updateWorldTransform(skBone* self) {
    const skBone* parent = self->parent;
    if (parent) {
        // The local position goes through the parent's full matrix, so the parent's scale,
        // rotation and flips all move the child.
        self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
        self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
        if (self->data->inheritScale) {
            self->worldScaleX = parent->worldScaleX * self->scaleX;
            self->worldScaleY = parent->worldScaleY * self->scaleY;
        } else {
            self->worldScaleX = self->scaleX;
            self->worldScaleY = self->scaleY;
        }
        // rotationIK, not rotation, feeds the world rotation; the IK solver writes rotationIK.
        self->worldRotation = self->data->inheritRotation ? parent->worldRotation + self->rotationIK : self->rotationIK;
        self->worldFlipX = parent->worldFlipX ^ self->flipX;
        self->worldFlipY = parent->worldFlipY ^ self->flipY;
    } else {
        const skSkeleton* skeleton = self->skeleton;
        int skeletonFlipX = skeleton->flipX != 0, skeletonFlipY = skeleton->flipY != 0;
        self->worldX = skeletonFlipX ? -self->x : self->x;
        // With kYDown 0 this negates y exactly when the skeleton is flipped in y.
        self->worldY = skeletonFlipY != kYDown ? -self->y : self->y;
        self->worldScaleX = self->scaleX;
        self->worldScaleY = self->scaleY;
        self->worldRotation = self->rotationIK;
        self->worldFlipX = self->flipX ^ skeletonFlipX;
        self->worldFlipY = self->flipY ^ skeletonFlipY;
    }
    float radians = self->worldRotation * kDegRad;
    float c = std::cos(radians), s = std::sin(radians);
    // Flipping x negates the first matrix row, mirroring world x. Example: rotation 0, scale 1
    // gives the identity, and flipX makes m00 -1.
    if (self->worldFlipX) {
        self->m00 = -c * self->worldScaleX;
        self->m01 = s * self->worldScaleY;
    } else {
        self->m00 = c * self->worldScaleX;
        self->m01 = -s * self->worldScaleY;
    }
    if ((self->worldFlipY != 0) != kYDown) {
        self->m10 = -s * self->worldScaleX;
        self->m11 = -c * self->worldScaleY;
    } else {
        self->m10 = s * self->worldScaleX;
        self->m11 = c * self->worldScaleY;
    }
}

void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY) {
    float dx = worldX - self->worldX, dy = worldY - self->worldY;
    float m00 = self->m00, m11 = self->m11;
    bool flippedY = (self->worldFlipY != 0) != kYDown;
    if ((self->worldFlipX != 0) != flippedY) {
        m00 = -m00;
        m11 = -m11;
    }
    // A zero world scale makes the determinant 0, so the results become infinite or NaN.
    float invDet = 1 / (m00 * m11 - self->m01 * self->m10);
    *localX = dx * m00 * invDet - dy * self->m01 * invDet;
    *localY = dy * m11 * invDet - dx * self->m10 * invDet;
}

// Only the bone's world translation is added; the skeleton position is not.
void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
    *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

} // namespace skel
