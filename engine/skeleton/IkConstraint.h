// IkConstraint - bends a one- or two-bone chain of a skeleton instance towards a target bone, blended by
// mix. Applied between the bone lists of the skeleton's update order.
#pragma once

namespace skel {

struct skBone;
struct skIkConstraintData;
struct skSkeleton;

struct skIkConstraint {
    skIkConstraintData* data; // not owned
    int bonesCount;
    skBone** bones; // array owned, bones not; may hold nulls only when the data names missing bones
    skBone* target; // not owned; may be null
    int bendDirection;
    float mix;
};

/// Bones and target resolved by name in skeleton.
skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton);
void skIkConstraint_dispose(skIkConstraint* self);
/// One bone: apply1; two: apply2; otherwise (or without a target) nothing.
void skIkConstraint_apply(skIkConstraint* self);
void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha);
void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

} // namespace skel
