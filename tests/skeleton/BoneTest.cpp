// World transforms, the update order and IK: the fixture posed at set-up and in "walk", each checked
// against values worked out by hand; IK cases on a small chain built in code; world vertices.
#include "skeleton/Animation.h"
#include "skeleton/Attachment.h"
#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/IkConstraint.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Skin.h"
#include "skeleton/Slot.h"

#include "Stubs.h"

#include <gtest/gtest.h>

using namespace skel;

namespace {

constexpr float kTolerance = 1e-4f;

struct Pose {
    const char* bone;
    float m00, m01, m10, m11, worldX, worldY;
};

void expectPose(const skSkeleton* skeleton, const Pose& p) {
    SCOPED_TRACE(p.bone);
    skBone* bone = skSkeleton_findBone(skeleton, p.bone);
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->m00, p.m00, kTolerance);
    EXPECT_NEAR(bone->m01, p.m01, kTolerance);
    EXPECT_NEAR(bone->m10, p.m10, kTolerance);
    EXPECT_NEAR(bone->m11, p.m11, kTolerance);
    EXPECT_NEAR(bone->worldX, p.worldX, kTolerance);
    EXPECT_NEAR(bone->worldY, p.worldY, kTolerance);
}

// cos and sin of the angles the fixture uses.
constexpr float kC15 = 0.9659258f, kS15 = 0.2588190f;
constexpr float kC22 = 0.9238795f, kS22 = 0.3826834f; // 22.5 degrees; 67.5 swaps them

// root, upper (length 10), lower (at x 10, length lowerLength), target; one IK chain upper -> lower.
struct Chain {
    skSkeletonData* data;
    skSkeleton* skeleton;
    skBone* upper;
    skBone* lower;
    skBone* target;
    skIkConstraint* ik;

    explicit Chain(float lowerLength, int chainBones = 2) {
        data = skSkeletonData_create();
        data->bones = static_cast<skBoneData**>(skCalloc(4, sizeof(skBoneData*)));
        skBoneData* root = data->bones[0] = skBoneData_create("root", nullptr);
        skBoneData* upperData = data->bones[1] = skBoneData_create("upper", root);
        upperData->length = 10;
        skBoneData* lowerData = data->bones[2] = skBoneData_create("lower", upperData);
        lowerData->x = 10;
        lowerData->length = lowerLength;
        data->bones[3] = skBoneData_create("target", root);
        data->bonesCount = 4;
        data->ikConstraints = static_cast<skIkConstraintData**>(skCalloc(1, sizeof(skIkConstraintData*)));
        skIkConstraintData* ikData = data->ikConstraints[0] = skIkConstraintData_create("ik");
        ikData->bonesCount = chainBones;
        ikData->bones = static_cast<skBoneData**>(skCalloc(2, sizeof(skBoneData*)));
        ikData->bones[0] = chainBones == 2 ? upperData : lowerData;
        ikData->bones[1] = lowerData;
        ikData->target = data->bones[3];
        data->ikConstraintsCount = 1;
        skeleton = skSkeleton_create(data);
        upper = skeleton->bones[1];
        lower = skeleton->bones[2];
        target = skeleton->bones[3];
        ik = skeleton->ikConstraints[0];
    }
    ~Chain() {
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(data);
    }
};

} // namespace

TEST(BoneTest, FixtureSetupPose) {
    skel::test::FixtureSkeleton fixture;
    ASSERT_NE(fixture.skeleton, nullptr);
    skSkeleton_updateWorldTransform(fixture.skeleton);
    const Pose poses[] = {
        {"root", 1, 0, 0, 1, 0, 0},
        {"hip", 0, -1, 1, 0, 10, 20},
        {"thigh", -kS15, -kC15, kC15, -kS15, 10, 25}, // 90 + 15 inherited
        {"norot", kC15, -kS15, kS15, kC15, 10, 25},   // 15 only
        {"scaled", 2, 0, 0, 1, -10, 0},
        {"noscale", 1, 0, 0, 1, 0, 0}, // at 5 * 2 - 10, its own scale
        {"flipper", -1, 0, 0, 1, 0, -10},
        // Two-bone IK, bend negative, target (10, 10): the upper arm up, the lower arm across to it.
        {"upper", 0, -1, 1, 0, 0, 0},
        {"lower", 1, 0, 0, 1, 0, 10},
        {"target", 1, 0, 0, 1, 10, 10},
        // One-bone IK at mix 0.5 towards 45 degrees.
        {"aimer", kC22, -kS22, kS22, kC22, 0, 0},
    };
    for (const Pose& p : poses) expectPose(fixture.skeleton, p);
}

TEST(BoneTest, FixtureInWalkAtHalfASecond) {
    skel::test::FixtureSkeleton fixture;
    skAnimation* walk = skSkeletonData_findAnimation(fixture.data, "walk");
    skAnimation_apply(walk, fixture.skeleton, 0, 0.5f, 1, nullptr);
    skSkeleton_updateWorldTransform(fixture.skeleton);
    const Pose poses[] = {
        // 170 to -170 through 180: half way is 180 on top of the set-up 90.
        {"hip", 0, 1, -1, 0, 10, 20},
        {"thigh", kS15, kC15, -kC15, kS15, 10, 15},
        {"scaled", 2.5f, 0, 0, 1, -10, 0}, // scale key 1 -> 2 over 2 s, times the set-up 2
        {"noscale", 1, 0, 0, 1, 2.5f, 0},
        {"flipper", 1, 0, 0, 1, 0, -10}, // the flip key at 0 clears the set-up flip
        // IK mix 0.75 (1 -> 0 over 2 s): 67.5 and -67.5.
        {"upper", kS22, -kC22, kC22, kS22, 0, 0},
        {"lower", 1, 0, 0, 1, 10 * kS22, 10 * kC22},
        {"aimer", kC22, -kS22, kS22, kC22, 0, 0},
    };
    for (const Pose& p : poses) expectPose(fixture.skeleton, p);
}

TEST(BoneTest, UpdateOrderPlacesChainsAroundTheirConstraints) {
    skel::test::FixtureSkeleton fixture;
    const skSkeleton* s = fixture.skeleton;
    ASSERT_EQ(s->boneCacheCount, 3);
    EXPECT_EQ(s->boneCacheCounts[0], 10); // every bone but the aimer
    ASSERT_EQ(s->boneCacheCounts[1], 3);  // arm chain, then the aimer before its constraint
    EXPECT_STREQ(s->boneCache[1][0]->data->name, "upper");
    EXPECT_STREQ(s->boneCache[1][2]->data->name, "aimer");
    ASSERT_EQ(s->boneCacheCounts[2], 1);

    // Without constraints one list holds every bone in order.
    Chain chain(10);
    chain.skeleton->ikConstraintsCount = 0;
    skSkeleton_updateCache(chain.skeleton);
    ASSERT_EQ(chain.skeleton->boneCacheCount, 1);
    EXPECT_EQ(chain.skeleton->boneCacheCounts[0], 4);
    chain.skeleton->ikConstraintsCount = 1;
    skSkeleton_updateCache(chain.skeleton);
}

TEST(BoneTest, ChainsThatNameNoBonesOrNoAncestorMatchNothing) {
    Chain chain(10);
    // A constraint without bones, and one whose first bone is not above its second.
    chain.ik->bonesCount = 0;
    skSkeleton_updateCache(chain.skeleton);
    EXPECT_EQ(chain.skeleton->boneCacheCounts[0], 4);
    chain.ik->bonesCount = 2;
    chain.ik->bones[0] = chain.target;
    skSkeleton_updateCache(chain.skeleton);
    skSkeleton_updateWorldTransform(chain.skeleton);
    // The walk up from the last bone ends at the root, so the whole tree counts as the chain.
    EXPECT_EQ(chain.skeleton->boneCacheCounts[0], 4);
    EXPECT_EQ(chain.skeleton->boneCacheCounts[1], 4);
}

TEST(BoneTest, IkCases) {
    struct Case {
        const char* name;
        float lowerLength;
        float targetX, targetY;
        int bend;
        float mix;
        float upperRotation, lowerRotation; // rotationIK after the update
    };
    const Case cases[] = {
        {"bend negative", 10, 10, 10, -1, 1, 90, -90},
        {"bend positive bends the other way", 10, 10, 10, 1, 1, 0, 90},
        {"out of reach straightens towards the target", 10, 0, 30, 1, 1, 90, 0},
        {"half mix", 10, 10, 10, -1, 0.5f, 45, -45},
        {"mix 0 keeps the animated rotations", 10, 10, 10, -1, 0, 0, 0},
        {"zero-length second bone only turns the child", 0, 10, 10, 1, 1, 0, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.lowerLength);
        chain.target->x = c.targetX;
        chain.target->y = c.targetY;
        chain.ik->bendDirection = c.bend;
        chain.ik->mix = c.mix;
        skSkeleton_updateWorldTransform(chain.skeleton);
        EXPECT_NEAR(chain.upper->rotationIK, c.upperRotation, kTolerance);
        EXPECT_NEAR(chain.lower->rotationIK, c.lowerRotation, kTolerance);
    }

    // One bone: the root-level bone at the origin towards (0, 10).
    Chain single(10, 1);
    single.target->x = 0;
    single.target->y = 10;
    single.lower->x = 0; // the chain's bone sits at the origin of the upper bone
    single.ik->bones[0] = single.upper;
    skSkeleton_updateCache(single.skeleton);
    skSkeleton_updateWorldTransform(single.skeleton);
    EXPECT_NEAR(single.upper->rotationIK, 90, kTolerance);
    single.ik->mix = 0.5f;
    skSkeleton_updateWorldTransform(single.skeleton);
    EXPECT_NEAR(single.upper->rotationIK, 45, kTolerance);
}

TEST(BoneTest, RootTakesTheSkeletonFlips) {
    Chain chain(10);
    skBone* root = chain.skeleton->root;
    root->x = 10;
    root->y = 20;
    chain.skeleton->flipX = 1;
    skBone_updateWorldTransform(root);
    EXPECT_EQ(root->worldX, -10);
    EXPECT_EQ(root->worldY, 20);
    EXPECT_EQ(root->m00, -1);
    chain.skeleton->flipX = 0;
    chain.skeleton->flipY = 1;
    skBone_updateWorldTransform(root);
    EXPECT_EQ(root->worldY, -20);
    EXPECT_EQ(root->m11, -1);

    float x, y;
    skBone_localToWorld(root, 1, 2, &x, &y);
    EXPECT_FLOAT_EQ(x, 11);
    EXPECT_FLOAT_EQ(y, -22);
    skBone_worldToLocal(root, x, y, &x, &y);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 2);
}

TEST(BoneTest, AttachmentWorldVertices) {
    skel::test::FixtureSkeleton fixture;
    skSkeleton* skeleton = fixture.skeleton;
    skeleton->x = 100;
    skeleton->y = 200;
    skSkeleton_updateWorldTransform(skeleton);

    // The 20x10 region at (1, 2) turned 90 degrees on the hip (itself turned 90 at (10, 20)).
    skSlot* red = skeleton->slots[0];
    float corners[8];
    skRegionAttachment_computeWorldVertices(reinterpret_cast<skRegionAttachment*>(red->attachment), red->bone,
                                            corners);
    const float expectedCorners[] = {118, 226, 118, 216, 98, 216, 98, 226};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expectedCorners[i], kTolerance) << i;

    // Skinned: each vertex the weighted sum over the arm bones posed by IK.
    skSlot* skinSlot = skeleton->slots[4];
    auto* skinned = reinterpret_cast<skSkinnedMeshAttachment*>(skinSlot->attachment);
    float skinnedVertices[8];
    skSkinnedMeshAttachment_computeWorldVertices(skinned, skinSlot, skinnedVertices);
    const float expectedSkinned[] = {95.5f, 204.5f, 100.5f, 209.5f, 110, 211, 99, 200};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(skinnedVertices[i], expectedSkinned[i], kTolerance) << i;

    // A deformation of another length is not this mesh's: the set-up vertices are drawn.
    skSlot* meshSlot = skeleton->slots[3];
    auto* mesh = reinterpret_cast<skMeshAttachment*>(meshSlot->attachment);
    float deformation[2] = {50, 50};
    meshSlot->attachmentVertices = deformation;
    meshSlot->attachmentVerticesCount = 2;
    float meshVertices[8];
    skMeshAttachment_computeWorldVertices(mesh, meshSlot, meshVertices);
    EXPECT_EQ(meshVertices[2], 110);
    EXPECT_EQ(meshVertices[3], 200);
    // The same holds for the skinned mesh, whose deformation has two floats per influence.
    skinSlot->attachmentVertices = deformation;
    skinSlot->attachmentVerticesCount = 2;
    skSkinnedMeshAttachment_computeWorldVertices(skinned, skinSlot, skinnedVertices);
    EXPECT_NEAR(skinnedVertices[0], 95.5f, kTolerance);
    meshSlot->attachmentVertices = nullptr;
    meshSlot->attachmentVerticesCount = 0;
    skinSlot->attachmentVertices = nullptr;
    skinSlot->attachmentVerticesCount = 0;
}
