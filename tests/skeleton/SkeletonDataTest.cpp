// The data model: lookups, skin precedence, the set-up pose of slots, and the region and mesh geometry
// made at load time.
#include "skeleton/Attachment.h"
#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Skin.h"
#include "skeleton/Slot.h"

#include "Stubs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace skel;

// Checks the skeleton data model built by the shared fixture, which supplies both the data and a
// skeleton made from it, and calls the attachment geometry routines directly. Lookups by name
// return an index or a pointer, and -1 or null when the name is absent. Attachment lookup tries
// the skeleton's skin first and then the data's default skin. The region and mesh tests set only
// the fields their update functions read and compare the arrays those functions write.
TEST(SkeletonDataTest, LookupsAreExactAndCaseSensitive) {
    skel::test::FixtureSkeleton fixture;
    const skSkeletonData* data = fixture.data;
    EXPECT_EQ(skSkeletonData_findBoneIndex(data, "hip"), 1);
    EXPECT_EQ(skSkeletonData_findBoneIndex(data, "Hip"), -1);
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "s_box"), 5);
    EXPECT_EQ(skSkeletonData_findSlotIndex(data, "ghost"), -1);
    EXPECT_NE(skSkeletonData_findSkin(data, "alt"), nullptr);
    EXPECT_EQ(skSkeletonData_findSkin(data, "ALT"), nullptr);
    EXPECT_NE(skSkeletonData_findEvent(data, "step"), nullptr);
    EXPECT_EQ(skSkeletonData_findIkConstraint(data, "leg"), nullptr);
    EXPECT_EQ(skSkeleton_findBone(fixture.skeleton, "aimer"), fixture.skeleton->bones[10]);
    EXPECT_EQ(skSkeleton_findBone(fixture.skeleton, "nobody"), nullptr);
    // A skeleton needs a root bone.
    skSkeletonData* empty = skSkeletonData_create();
    EXPECT_EQ(skSkeleton_create(empty), nullptr);
    skSkeletonData_dispose(empty);
}

TEST(SkeletonDataTest, AttachmentsComeFromTheChosenSkinThenTheDefault) {
    skel::test::FixtureSkeleton fixture;
    skSkeleton* skeleton = fixture.skeleton;
    skAttachment* defaultRed = skSkin_getAttachment(fixture.data->defaultSkin, 0, "red");
    skAttachment* altRed = skSkin_getAttachment(skSkeletonData_findSkin(fixture.data, "alt"), 0, "red");
    ASSERT_NE(altRed, defaultRed);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, 0, "red"), defaultRed);
    skeleton->skin = skSkeletonData_findSkin(fixture.data, "alt");
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, 0, "red"), altRed);
    EXPECT_NE(skSkeleton_getAttachmentForSlotIndex(skeleton, 3, "mesh"), nullptr); // from the default
    // A negative slot index gives null.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, -1, "red"), nullptr);
    skSkin* keep = fixture.data->defaultSkin;
    skeleton->skin = nullptr;
    // With no skeleton skin and no default skin, the lookup has nowhere to search. The default
    // skin is put back afterwards so the fixture still owns and disposes it.
    fixture.data->defaultSkin = nullptr;
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, 0, "red"), nullptr);
    fixture.data->defaultSkin = keep;

    // Within one skin the entry added last wins.
    skSkin* skin = skSkin_create("s");
    skAttachment* first = &skBoundingBoxAttachment_create("a")->super;
    skAttachment* second = &skBoundingBoxAttachment_create("a")->super;
    skSkin_addAttachment(skin, 2, "a", first);
    skSkin_addAttachment(skin, 2, "a", second);
    EXPECT_EQ(skSkin_getAttachment(skin, 2, "a"), second);
    // Entries are keyed by slot index and name together, so the same name under slot 1 is absent.
    EXPECT_EQ(skSkin_getAttachment(skin, 1, "a"), nullptr);
    skSkin_dispose(skin);
}

TEST(SkeletonDataTest, SlotsStartInTheSetupPose) {
    skel::test::FixtureSkeleton fixture;
    // Slot 6 names no attachment in the setup pose, so it starts with no attachment and no deform
    // vertices.
    skSlot* empty = fixture.skeleton->slots[6];
    EXPECT_EQ(empty->attachment, nullptr);
    EXPECT_EQ(empty->attachmentVerticesCount, 0);
    skSlot* red = fixture.skeleton->slots[0];
    EXPECT_STREQ(red->attachment->name, "red");
    EXPECT_FLOAT_EQ(red->a, 128 / 255.0f);
    // Draw order starts as slot order.
    EXPECT_EQ(fixture.skeleton->drawOrder[2], fixture.skeleton->slots[2]);
}

TEST(SkeletonDataTest, RegionCornersAndTextureCoordinates) {
    skRegionAttachment* region = skRegionAttachment_create("r");
    skRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 0);
    // With u 0.1, v 0.2, u2 0.3 and v2 0.4, the corners come in the order (u, v2), (u, v), (u2,
    // v), (u2, v2).
    const float plain[8] = {0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], plain[i]) << i;
    skRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 1);
    // Rotated, each corner takes the plain coordinates of the corner before it, and corner 0 takes
    // those of corner 3: (u2, v2), (u, v2), (u, v), (u2, v).
    const float rotated[8] = {0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], rotated[i]) << i;

    // Unstripped: corners at +-width/2, +-height/2.
    region->width = 20;
    region->height = 10;
    region->regionWidth = region->regionOriginalWidth = 32;
    region->regionHeight = region->regionOriginalHeight = 16;
    skRegionAttachment_updateOffset(region);
    // Width 20 and height 10 give corners (-10, -5), (-10, 5), (10, 5), (10, -5), in the same
    // corner order as the texture coordinates.
    const float corners[8] = {-10, -5, -10, 5, 10, 5, 10, -5};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->offset[i], corners[i]) << i;
    // An original size of 0 reads as the packed size instead of dividing by zero.
    region->regionOriginalWidth = region->regionOriginalHeight = 0;
    skRegionAttachment_updateOffset(region);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->offset[i], corners[i]) << i;
    // With every size at 0 there is no meaningful corner, so the test only checks that the offsets
    // stay finite.
    region->regionWidth = region->regionHeight = 0;
    skRegionAttachment_updateOffset(region);
    for (float v : region->offset) EXPECT_TRUE(std::isfinite(v));
    skAttachment_dispose(&region->super);
}

TEST(SkeletonDataTest, MeshTextureCoordinates) {
    skMeshAttachment* mesh = skMeshAttachment_create("m");
    // Two points, (0, 0) and (1, 1). Unrotated, u maps to regionU plus u times (regionU2 -
    // regionU), so 0 gives 0.5 and 1 gives 1. v maps to regionV plus v times (regionV2 - regionV),
    // so 0 gives 0.25 and 1 gives 0.75.
    float regionUVs[4] = {0, 0, 1, 1};
    mesh->regionUVs = static_cast<float*>(skCalloc(4, sizeof(float)));
    for (int i = 0; i < 4; ++i) mesh->regionUVs[i] = regionUVs[i];
    // verticesCount counts floats, not points: 4 floats are the two (u, v) pairs.
    mesh->verticesCount = 4;
    mesh->regionU = 0.5f;
    mesh->regionV = 0.25f;
    mesh->regionU2 = 1;
    mesh->regionV2 = 0.75f;
    skMeshAttachment_updateUVs(mesh);
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 0.25f);
    EXPECT_FLOAT_EQ(mesh->uvs[2], 1);
    EXPECT_FLOAT_EQ(mesh->uvs[3], 0.75f);
    // Rotated: (0, 0) maps to (u, v2) and (1, 1) to (u2, v).
    mesh->regionRotate = 1;
    skMeshAttachment_updateUVs(mesh);
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 0.75f);
    EXPECT_FLOAT_EQ(mesh->uvs[2], 1);
    EXPECT_FLOAT_EQ(mesh->uvs[3], 0.25f);
    skAttachment_dispose(&mesh->super);
}
