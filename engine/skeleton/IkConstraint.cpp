/*
 * Bends one or two bones so a chain reaches a target bone, writing each bone's rotationIK blended
 * by mix. At creation, the constraint data's bones are looked up by name in the skeleton instance.
 * apply reads the target's current world position, so the target must already be updated. The new
 * angles show only after the bones' world transforms are recomputed, since
 * skBone_updateWorldTransform reads rotationIK. apply1 aims a single bone; apply2 solves a
 * parent-child pair with the law of cosines.
 */
#include "skeleton/IkConstraint.h"

#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/internal/Util.h"

#include <cmath>

namespace skel {

namespace {
constexpr float kRadDeg = 57.295776f;

bool flippedY(const skBone* bone) {
    return (bone->worldFlipY != 0) != (skBone_isYDown() != 0);
}
} // namespace

skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton) {
    skIkConstraint* self = detail::newZeroed<skIkConstraint>();
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    // A bone missing from the data or from the skeleton stays null, and apply then skips the
    // chain.
    self->bones = detail::newArray<skBone*>(data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i)
        self->bones[i] = data->bones[i] ? skSkeleton_findBone(skeleton, data->bones[i]->name) : nullptr;
    self->target = data->target ? skSkeleton_findBone(skeleton, data->target->name) : nullptr;
    return self;
}

void skIkConstraint_dispose(skIkConstraint* self) {
    if (!self) return;
    skFree(self->bones);
    skFree(self);
}

void skIkConstraint_apply(skIkConstraint* self) {
    const skBone* target = self->target;
    if (!target) return;
    // Only chains of one or two bones are solved; any other count does nothing. apply2 also needs
    // the child's parent, because it reads that bone's world rotation.
    if (self->bonesCount == 1 && self->bones[0]) {
        skIkConstraint_apply1(self->bones[0], target->worldX, target->worldY, self->mix);
    } else if (self->bonesCount == 2 && self->bones[0] && self->bones[1] && self->bones[1]->parent) {
        skIkConstraint_apply2(self->bones[0], self->bones[1], target->worldX, target->worldY, self->bendDirection,
                              self->mix);
    }
}

void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha) {
    float parentRotation = (bone->data->inheritRotation && bone->parent) ? bone->parent->worldRotation : 0;
    float rotation = bone->rotation;
    // Example: a bone at (0, 0) with the target at (0, 10) gives 90. With a parent world rotation
    // of 30 this becomes 60, and with rotation 0 and alpha 0.5 the result is 30.
    float rotationIK = std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadDeg;
    if ((bone->worldFlipX != 0) != flippedY(bone)) rotationIK = -rotationIK;
    rotationIK -= parentRotation;
    bone->rotationIK = rotation + (rotationIK - rotation) * alpha;
}

void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
    float childRotation = child->rotation, parentRotation = parent->rotation;
    // With a zero mix, both bones are restored to their local rotations without solving.
    if (alpha == 0) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    float positionX, positionY;
    const skBone* parentParent = parent->parent;
    if (parentParent) {
        // The target is moved into the parent's parent space, made relative to the parent's
        // position and scaled by that space's world scale.
        skBone_worldToLocal(parentParent, targetX, targetY, &positionX, &positionY);
        targetX = (positionX - parent->x) * parentParent->worldScaleX;
        targetY = (positionY - parent->y) * parentParent->worldScaleY;
    } else {
        targetX -= parent->x;
        targetY -= parent->y;
    }
    if (child->parent == parent) {
        positionX = child->x;
        positionY = child->y;
    } else {
        // When the child hangs from a different bone, its position reaches the parent's space by
        // way of world space.
        skBone_localToWorld(child->parent, child->x, child->y, &positionX, &positionY);
        skBone_worldToLocal(parent, positionX, positionY, &positionX, &positionY);
    }
    float childX = positionX * parent->worldScaleX, childY = positionY * parent->worldScaleY;
    float offset = std::atan2(childY, childX);
    float len1 = std::sqrt(childX * childX + childY * childY);
    float len2 = child->data->length * child->worldScaleX;
    float cosDenom = 2 * len1 * len2;
    // If either bone length is about zero the triangle is degenerate, so only the child is turned
    // toward the target.
    if (cosDenom < 0.0001f) {
        child->rotationIK =
            childRotation + (std::atan2(targetY, targetX) * kRadDeg - parentRotation - childRotation) * alpha;
        return;
    }
    // Law of cosines for the child's bend. Clamping keeps acos defined for an unreachable target.
    // Example: len1 = len2 = 10 with target distance 20 gives (400 - 100 - 100) / 200 = 1, so the
    // chain is straight.
    float cosine = (targetX * targetX + targetY * targetY - len1 * len1 - len2 * len2) / cosDenom;
    if (cosine < -1) cosine = -1;
    else if (cosine > 1) cosine = 1;
    float childAngle = std::acos(cosine) * bendDirection;
    float adjacent = len1 + len2 * cosine, opposite = len2 * std::sin(childAngle);
    float parentAngle = std::atan2(targetY * adjacent - targetX * opposite, targetX * adjacent + targetY * opposite);
    float rotation = (parentAngle - offset) * kRadDeg - parentRotation;
    // Wrapping into [-180, 180] makes the mix blend toward the nearer direction.
    if (rotation > 180) rotation -= 360;
    else if (rotation < -180) rotation += 360;
    parent->rotationIK = parentRotation + rotation * alpha;
    rotation = (childAngle + offset) * kRadDeg - childRotation;
    if (rotation > 180) rotation -= 360;
    else if (rotation < -180) rotation += 360;
    // The extra term accounts for the rotation between the parent and the child's actual parent,
    // and is zero when they are the same bone.
    child->rotationIK = childRotation + (rotation + parent->worldRotation - child->parent->worldRotation) * alpha;
}

} // namespace skel
