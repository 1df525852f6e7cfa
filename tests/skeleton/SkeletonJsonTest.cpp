// The skeleton reader: the fixture's contents, scale, and the error text of every failure, including
// files whose counts and indexes would reach outside what they describe.
#include "skeleton/SkeletonJson.h"

#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Skin.h"

#include "Stubs.h"

#include <gtest/gtest.h>

#include <string>

using namespace skel;
using skel::test::skeletonFixture;
using skel::test::StubTextures;

namespace {

// Reads skeleton JSON through skSkeletonJson, using a fixture atlas whose page images resolve to
// stub textures, and checks either the resulting data or the reader's error text. Each test owns
// one atlas, one reader and at most one result. read() disposes the previous result before parsing
// and TearDown disposes the last one, so a test may call read() many times. The helpers build
// small documents around a fixed base, so each case writes only the part under test. Structural
// errors make the read return null. An error inside one animation drops only that animation, and
// the error text is still left on the reader.
class SkeletonJsonTest : public ::testing::Test {
protected:
    // The stub textures are a member, so they exist before SetUp loads the atlas that names their
    // images.
    void SetUp() override {
        atlas = skAtlas_createFromFile(skeletonFixture("fixture.atlas").c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        json = skSkeletonJson_create(atlas);
    }
    void TearDown() override {
        // The result and the reader are disposed before the atlas they were built from. The result
        // may be null after a failed read.
        skSkeletonData_dispose(data);
        skSkeletonJson_dispose(json);
        skAtlas_dispose(atlas);
    }
    // The scale goes on the reader before the read, because it is applied while values are parsed.
    skSkeletonData* readFixture(float scale = 1) {
        json->scale = scale;
        data = skSkeletonJson_readSkeletonDataFile(json, skeletonFixture("fixture.json").c_str());
        return data;
    }
    // Reads text; the result is disposed with the test.
    skSkeletonData* read(const std::string& text) {
        skSkeletonData_dispose(data);
        data = skSkeletonJson_readSkeletonData(json, text.c_str());
        return data;
    }

    // Sizes of the atlas's two page images, keyed by file name.
    StubTextures textures{{{"fixture.png", {64, 64}}, {"fixture2.png", {16, 16}}}};
    skAtlas* atlas = nullptr;
    skSkeletonJson* json = nullptr;
    skSkeletonData* data = nullptr;
};

// The inside of an object, without braces: bones root and b, slots s0 and s1 on root and s2 on b,
// and one event e. The slot indexes are therefore 0, 1 and 2, which the draw order cases rely on.
const char* const kBase = R"("bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
    "slots": [{"name": "s0", "bone": "root"}, {"name": "s1", "bone": "root"}, {"name": "s2", "bone": "b"}],
    "events": {"e": {}})";

std::string withBase(const std::string& rest) {
    // rest is added after a comma only when it is not empty. withBase("") gives {base}, and
    // withBase("\"x\": 1") gives {base, "x": 1}.
    return std::string("{") + kBase + (rest.empty() ? "" : ", " + rest) + "}";
}

std::string withAnimation(const std::string& body) {
    // Wraps body as the only animation, "a". The closing brace added here closes "animations", and
    // withBase closes the root.
    return withBase(R"("animations": {"a": )" + body + "}");
}

std::string withMesh(const std::string& attachment) {
    // Puts the attachment under key m of slot s0 in the default skin, so the attachment's error
    // messages end in ": m".
    return withBase(R"("skins": {"default": {"s0": {"m": )" + attachment + "}}}");
}

} // namespace

TEST_F(SkeletonJsonTest, ReadsTheFixture) {
    // A successful read can still leave an error set. If the read fails, the message shows the
    // error.
    ASSERT_NE(readFixture(), nullptr) << json->error;
    // "broken" names a missing bone: it is left out and the error says why.
    ASSERT_NE(json->error, nullptr);
    EXPECT_STREQ(json->error, "Bone not found: nobone");
    EXPECT_STREQ(data->hash, "fixturehash");
    EXPECT_STREQ(data->version, "2.1.27");
    EXPECT_EQ(data->width, 64);
    EXPECT_EQ(data->bonesCount, 11);
    EXPECT_EQ(data->slotsCount, 7);
    EXPECT_EQ(data->ikConstraintsCount, 2);
    EXPECT_EQ(data->skinsCount, 2);
    // The skin named default is stored first and is also the default skin.
    EXPECT_EQ(data->defaultSkin, data->skins[0]);
    EXPECT_EQ(data->eventsCount, 1);
    ASSERT_EQ(data->animationsCount, 3);
    EXPECT_STREQ(data->animations[0]->name, "walk");
    EXPECT_STREQ(data->animations[1]->name, "jump");
    EXPECT_STREQ(data->animations[2]->name, "empty");
    EXPECT_EQ(skSkeletonData_findAnimation(data, "broken"), nullptr);

    // Bones and their defaults.
    skBoneData* norot = skSkeletonData_findBone(data, "norot");
    EXPECT_EQ(norot->parent, skSkeletonData_findBone(data, "hip"));
    EXPECT_FALSE(norot->inheritRotation);
    EXPECT_TRUE(norot->inheritScale);
    EXPECT_TRUE(skSkeletonData_findBone(data, "flipper")->flipX);
    EXPECT_EQ(skSkeletonData_findBone(data, "root")->scaleX, 1);

    // IK constraints.
    skIkConstraintData* arm = skSkeletonData_findIkConstraint(data, "arm");
    ASSERT_EQ(arm->bonesCount, 2);
    EXPECT_EQ(arm->bendDirection, -1);
    EXPECT_EQ(arm->mix, 1);
    EXPECT_FLOAT_EQ(skSkeletonData_findIkConstraint(data, "aim")->mix, 0.5f);

    // Slots: colour text, additive, no attachment.
    skSlotData* red = data->slots[0];
    // Each colour channel is a hex byte divided by 255: red 1, green 0, and 128/255 for alpha.
    EXPECT_EQ(red->r, 1);
    EXPECT_EQ(red->g, 0);
    EXPECT_FLOAT_EQ(red->a, 128 / 255.0f);
    EXPECT_STREQ(red->attachmentName, "red");
    EXPECT_TRUE(data->slots[1]->additiveBlending);
    EXPECT_EQ(data->slots[1]->r, 1);
    EXPECT_EQ(data->slots[6]->attachmentName, nullptr);

    // Attachments: a key without name and path names both; without type it is a 32x32 region.
    auto* yellow = reinterpret_cast<skRegionAttachment*>(skSkin_getAttachment(data->defaultSkin, 1, "yellow"));
    ASSERT_NE(yellow, nullptr);
    EXPECT_STREQ(yellow->path, "yellow");
    EXPECT_EQ(yellow->width, 32);
    auto* mesh = reinterpret_cast<skMeshAttachment*>(skSkin_getAttachment(data->defaultSkin, 3, "mesh"));
    ASSERT_EQ(mesh->super.type, SK_ATTACHMENT_MESH);
    EXPECT_EQ(mesh->verticesCount, 8);
    EXPECT_EQ(mesh->trianglesCount, 6);
    EXPECT_EQ(mesh->hullLength, 4);
    EXPECT_EQ(mesh->edgesCount, 8);
    // The white region spans u 0.5..1, v 0.5..1; regionUVs (0, 1) map to (0.5, 1).
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 1.0f);
    auto* skinned = reinterpret_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(data->defaultSkin, 4, "skinned"));
    ASSERT_EQ(skinned->super.type, SK_ATTACHMENT_SKINNED_MESH);
    EXPECT_EQ(skinned->bonesCount, 10); // (1 + 2) * 2 + (1 + 1) * 2
    EXPECT_EQ(skinned->weightsCount, 18);
    EXPECT_EQ(skSkin_getAttachment(data->defaultSkin, 5, "box")->type, SK_ATTACHMENT_BOUNDING_BOX);
    // An attachment under a slot the skeleton does not have is kept under index -1.
    EXPECT_NE(skSkin_getAttachment(data->defaultSkin, -1, "red"), nullptr);

    // Animations: duration is the latest last key; no timelines means 0.
    skAnimation* walk = data->animations[0];
    // Walk's latest key, across all its timelines, is at time 2.
    EXPECT_EQ(walk->duration, 2);
    EXPECT_EQ(walk->timelinesCount, 10);
    EXPECT_EQ(data->animations[1]->duration, 1);
    EXPECT_EQ(data->animations[2]->duration, 0);
    EXPECT_EQ(data->animations[2]->timelinesCount, 0);
}

TEST_F(SkeletonJsonTest, ScaleAppliesToLengthsAndPositionsOnly) {
    ASSERT_NE(readFixture(0.5f), nullptr);
    skBoneData* hip = skSkeletonData_findBone(data, "hip");
    // At scale 0.5 the hip's x of 10 becomes 5. Rotation is an angle and keeps 90. Length is
    // scaled, but scale factors are not.
    EXPECT_EQ(hip->x, 5);
    EXPECT_EQ(hip->rotation, 90);
    EXPECT_EQ(skSkeletonData_findBone(data, "upper")->length, 5);
    EXPECT_EQ(skSkeletonData_findBone(data, "scaled")->scaleX, 2);
    skAnimation* walk = skSkeletonData_findAnimation(data, "walk");
    for (int i = 0; i < walk->timelinesCount; ++i) {
        auto* timeline = reinterpret_cast<skBaseTimeline*>(walk->timelines[i]);
        if (walk->timelines[i]->type == SK_TIMELINE_TRANSLATE) {
            EXPECT_EQ(timeline->frames[4], 5); // x 10 halved
        }
        if (walk->timelines[i]->type == SK_TIMELINE_SCALE) {
            EXPECT_EQ(timeline->frames[4], 2); // not scaled
        }
    }
}

TEST_F(SkeletonJsonTest, DeformAndDrawOrderKeys) {
    ASSERT_NE(readFixture(), nullptr);
    skAnimation* walk = skSkeletonData_findAnimation(data, "walk");
    skFFDTimeline* ffd = nullptr;
    skDrawOrderTimeline* drawOrder = nullptr;
    for (int i = 0; i < walk->timelinesCount; ++i) {
        if (walk->timelines[i]->type == SK_TIMELINE_FFD) ffd = reinterpret_cast<skFFDTimeline*>(walk->timelines[i]);
        if (walk->timelines[i]->type == SK_TIMELINE_DRAWORDER)
            drawOrder = reinterpret_cast<skDrawOrderTimeline*>(walk->timelines[i]);
    }
    ASSERT_NE(ffd, nullptr);
    // "offset" 2 with two numbers changes floats 2 and 3 only; keys are the setup vertices plus the offsets.
    const float expected0[] = {0, 0, 11, 1, 10, 10, 0, 10};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ffd->frameVertices[0][i], expected0[i]) << i;
    // A key without vertices holds the setup vertices.
    EXPECT_EQ(ffd->frameVertices[1][2], 10);
    ASSERT_NE(drawOrder, nullptr);
    // Slot 0 moved by +2: order (1, 2, 0, 3, ...).
    const int expectedOrder[] = {1, 2, 0, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(drawOrder->drawOrders[0][i], expectedOrder[i]) << i;
    // A key without offsets stores no order array.
    EXPECT_EQ(drawOrder->drawOrders[1], nullptr);

    // In the three-slot base, moving s0 by +2 places it last, giving slot indexes 1, 2, 0.
    ASSERT_NE(read(withAnimation(R"({"drawOrder": [{"offsets": [{"slot": "s0", "offset": 2}]}]})")), nullptr);
    auto* three = reinterpret_cast<skDrawOrderTimeline*>(data->animations[0]->timelines[0]);
    EXPECT_EQ(three->drawOrders[0][0], 1);
    EXPECT_EQ(three->drawOrders[0][1], 2);
    EXPECT_EQ(three->drawOrders[0][2], 0);
}

TEST_F(SkeletonJsonTest, ColourTextsAndCurves) {
    ASSERT_NE(read(R"({"bones": [{"name": "root"}], "slots": [{"name": "short", "bone": "root", "color": "ff0000"},
                                         {"name": "bad", "bone": "root", "color": "zz00ff80"}]})"),
              nullptr);
    // Six-digit text leaves every channel at -1. In "zz00ff80" only the unreadable red pair gives
    // -1, and the rest still decode: ff gives blue 1.
    EXPECT_EQ(data->slots[0]->r, -1);
    EXPECT_EQ(data->slots[0]->a, -1);
    EXPECT_EQ(data->slots[1]->r, -1);
    EXPECT_EQ(data->slots[1]->b, 1);

    // "stepped" is exact; "Stepped" is linear.
    ASSERT_NE(read(withAnimation(R"({"bones": {"b": {"rotate": [
        {"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 10, "curve": "Stepped"},
        {"time": 2, "angle": 20, "curve": [0, 0, 1, 1]}, {"time": 3, "angle": 30}]}}})")),
              nullptr);
    auto* rotate = reinterpret_cast<skCurveTimeline*>(data->animations[0]->timelines[0]);
    // Key 0 is stepped, so it holds its value across the interval and the percent at 0.5 is 0. Key
    // 1 gives 0.5 at 0.5, as linear does. The Bezier 0, 0, 1, 1 lies on the straight line, so at
    // 0.3 it is within 1e-6 of 0.3.
    EXPECT_EQ(skCurveTimeline_getCurvePercent(rotate, 0, 0.5f), 0);
    EXPECT_EQ(skCurveTimeline_getCurvePercent(rotate, 1, 0.5f), 0.5f);
    EXPECT_NEAR(skCurveTimeline_getCurvePercent(rotate, 2, 0.3f), 0.3f, 1e-6);
}

TEST_F(SkeletonJsonTest, StructuralErrorsFailTheRead) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Each case is a whole document whose read must return null with exactly this error. The
    // long-detail case has no literal text, and its expected text is built in the loop.
    const Case cases[] = {
        {"not JSON", "{\"bones\": [}", "Invalid skeleton JSON: }"},
        {"no bones", "{}", "Invalid or missing key: bones"},
        {"empty bones", R"({"bones": []})", "Invalid or missing key: bones"},
        {"bone without name", R"({"bones": [{"x": 1}]})", "Invalid or missing key: name"},
        {"bone name not a string", R"({"bones": [{"name": 5}]})", "Invalid or missing key: name"},
        {"parent after child", R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
         "Parent bone not found: b"},
        {"IK bone", withBase(R"("ik": [{"name": "k", "bones": ["root", "x"], "target": "b"}])"),
         "IK bone not found: x"},
        {"IK without bones", withBase(R"("ik": [{"name": "k", "target": "b"}])"), "Invalid or missing key: bones"},
        {"IK target", withBase(R"("ik": [{"name": "k", "bones": ["root"], "target": "t"}])"),
         "Target bone not found: t"},
        {"slot bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "x"}]})",
         "Slot bone not found: x"},
        {"attachment type", withMesh(R"({"type": "sprite"})"), "Unknown attachment type: sprite"},
        {"missing region", withMesh(R"({"path": "nothere"})"), "Region not found: nothere"},
        {"mesh without vertices", withMesh(R"({"type": "mesh", "path": "white", "triangles": [], "uvs": []})"),
         "Invalid or missing key: vertices"},
        {"mesh uvs do not match",
         withMesh(R"({"type": "mesh", "path": "white", "vertices": [0,0, 1,0, 1,1], "triangles": [0,1,2],
                      "uvs": [0,0, 1,0]})"),
         "Mesh uvs do not match its vertices: m"},
        {"triangle index out of range",
         withMesh(R"({"type": "mesh", "path": "white", "vertices": [0,0, 1,0, 1,1], "triangles": [0,1,3],
                      "uvs": [0,0, 1,0, 1,1]})"),
         "Invalid mesh triangles: m"},
        {"partial triangle",
         withMesh(R"({"type": "mesh", "path": "white", "vertices": [0,0, 1,0, 1,1], "triangles": [0,1],
                      "uvs": [0,0, 1,0, 1,1]})"),
         "Invalid mesh triangles: m"},
        {"skinned bone index out of range",
         withMesh(R"({"type": "skinnedmesh", "path": "white", "uvs": [0,0], "vertices": [1, 2, 0,0,1],
                      "triangles": []})"),
         "Invalid skinned mesh vertices: m"},
        {"skinned influence count past the end",
         withMesh(R"({"type": "skinnedmesh", "path": "white", "uvs": [0,0], "vertices": [3, 0, 0,0,1],
                      "triangles": []})"),
         "Invalid skinned mesh vertices: m"},
        {"skinned vertex count differs from uvs",
         withMesh(R"({"type": "skinnedmesh", "path": "white", "uvs": [0,0, 1,1], "vertices": [1, 0, 0,0,1],
                      "triangles": []})"),
         "Invalid skinned mesh vertices: m"},
        {"long detail is cut", "{\"bones\": [{\"name\": \"a\", \"parent\": \"" + std::string(400, 'p') + "\"}]}",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), nullptr);
        ASSERT_NE(json->error, nullptr);
        // The error is cut to 255 characters. The 23-character prefix "Parent bone not found: "
        // leaves room for 232 of the 400 'p's.
        std::string expected = c.error ? c.error : "Parent bone not found: " + std::string(255 - 23, 'p');
        EXPECT_EQ(std::string(json->error), expected);
    }
    // A file that cannot be opened fails with its path in the error.
    EXPECT_EQ(skSkeletonJson_readSkeletonDataFile(json, "/no/such/skeleton.json"), nullptr);
    EXPECT_STREQ(json->error, "Unable to read skeleton file: /no/such/skeleton.json");
}

TEST_F(SkeletonJsonTest, AnimationErrorsDropOnlyThatAnimation) {
    struct Case {
        const char* name;
        const char* animation;
        const char* error;
    };
    // Each bad animation sits between a valid empty "before" and a valid "after". The read must
    // keep both neighbours, in order, and report only the bad animation's error. In the draw order
    // cases the base has three slots: s2 moved by 1 would reach index 3, s0 moved by -1 would
    // reach -1, offsets must name slots in ascending index order, and s0 moved to position 1
    // collides with s1 staying at position 1.
    const Case cases[] = {
        {"slot", R"({"slots": {"x": {"color": [{"color": "ffffffff"}]}}})", "Slot not found: x"},
        {"slot kind", R"({"slots": {"s0": {"colour": [{}]}}})", "Invalid timeline type for a slot: colour"},
        {"colour key without colour", R"({"slots": {"s0": {"color": [{"time": 0}]}}})",
         "Invalid or missing key: color"},
        {"bone", R"({"bones": {"x": {"rotate": [{}]}}})", "Bone not found: x"},
        {"bone kind", R"({"bones": {"b": {"shear": [{}]}}})", "Invalid timeline type for a bone: shear"},
        {"short curve", R"({"bones": {"b": {"rotate": [{"curve": [0, 0, 1]}, {}]}}})",
         "Invalid or missing key: curve"},
        {"IK constraint", R"({"ik": {"nope": [{}]}})", "IK constraint not found: nope"},
        {"deform attachment", R"({"ffd": {"default": {"s0": {"m": [{}]}}}})", "Attachment not found: m"},
        {"draw order slot", R"({"drawOrder": [{"offsets": [{"slot": "x"}]}]})", "Slot not found: x"},
        {"draw order past the end", R"({"drawOrder": [{"offsets": [{"slot": "s2", "offset": 1}]}]})",
         "Invalid draw order offset: s2"},
        {"draw order before the start", R"({"drawOrder": [{"offsets": [{"slot": "s0", "offset": -1}]}]})",
         "Invalid draw order offset: s0"},
        {"draw order not ascending",
         R"({"drawOrder": [{"offsets": [{"slot": "s1", "offset": 0}, {"slot": "s0", "offset": 0}]}]})",
         "Invalid draw order offset: s0"},
        {"draw order position taken twice",
         R"({"drawOrder": [{"offsets": [{"slot": "s0", "offset": 1}, {"slot": "s1", "offset": 0}]}]})",
         "Invalid draw order offset: s1"},
        {"event", R"({"events": [{"name": "nope"}]})", "Event not found: nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = withBase(std::string(R"("animations": {"before": {}, "bad": )") + c.animation +
                                    R"(, "after": {"bones": {"b": {"rotate": [{"angle": 1}]}}}})");
        ASSERT_NE(read(text), nullptr);
        ASSERT_NE(json->error, nullptr);
        EXPECT_STREQ(json->error, c.error);
        // Two of the three animations remain.
        ASSERT_EQ(data->animationsCount, 2);
        EXPECT_STREQ(data->animations[0]->name, "before");
        EXPECT_STREQ(data->animations[1]->name, "after");
    }
}

TEST_F(SkeletonJsonTest, DeformOffsetsStayInsideTheKey) {
    const std::string mesh =
        R"("skins": {"default": {"s0": {"m": {"type": "mesh", "path": "white", "vertices": [0,0, 1,0, 1,1],
            "triangles": [0,1,2], "uvs": [0,0, 1,0, 1,1]}}}})";
    struct Case {
        const char* name;
        const char* key;
        bool valid;
    };
    // The mesh has 3 vertices, so 6 floats, and a key's offset plus its count of numbers must stay
    // within 6. Offset 4 with two numbers fills floats 4 and 5, while offset 5 would need float 6.
    // 3e9 does not fit an int, and 7 numbers exceed 6 floats.
    const Case cases[] = {
        {"fills to the end", R"({"offset": 4, "vertices": [1, 2]})", true},
        {"one past the end", R"({"offset": 5, "vertices": [1, 2]})", false},
        {"negative offset", R"({"offset": -1, "vertices": [1]})", false},
        {"huge offset", R"({"offset": 3e9, "vertices": [1]})", false},
        {"too many numbers", R"({"vertices": [1,2,3,4,5,6,7]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text =
            withBase(mesh + R"(, "animations": {"a": {"ffd": {"default": {"s0": {"m": [)" + c.key + "]}}}}}");
        ASSERT_NE(read(text), nullptr);
        // An invalid key drops the document's only animation, so none remains.
        EXPECT_EQ(data->animationsCount, c.valid ? 1 : 0);
        if (!c.valid) {
            EXPECT_STREQ(json->error, "Invalid deform key: m");
        }
    }
}

TEST_F(SkeletonJsonTest, EmptyTimelinesAreLeftOut) {
    // rotate has no keys and the attachment, events and drawOrder lists are empty, so all of them
    // are left out. Only translate, with one key at 0.5, remains, and that key alone sets the
    // duration.
    ASSERT_NE(read(withAnimation(R"({"bones": {"b": {"rotate": [], "translate": [{"time": 0.5}]}},
                                     "slots": {"s0": {"attachment": []}}, "events": [], "drawOrder": []})")),
              nullptr);
    ASSERT_EQ(data->animationsCount, 1);
    EXPECT_EQ(data->animations[0]->timelinesCount, 1);
    EXPECT_EQ(data->animations[0]->duration, 0.5f);
}
