// Skeleton files: read over a fixed atlas; when the read succeeds, an instance is made, every animation
// is played on a track for a few frames (with crossfades) and every attachment's world vertices are
// computed, so whatever the reader accepts is also safe to pose and draw.
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Atlas.h"
#include "skeleton/Attachment.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "skeleton/Slot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace skel;

namespace {

// The regions a skeleton input can name: red, green (rotated, original size 0 by 0) and white on
// the first page, yellow on a second page that has no size line.
const char kAtlas[] = "page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                      "red\n rotate: false\n xy: 0, 0\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                      "green\n rotate: true\n xy: 32, 0\n size: 32, 32\n orig: 0, 0\n offset: 0, 0\n index: -1\n"
                      "white\n rotate: false\n xy: 32, 32\n size: 32, 32\n orig: 32, 32\n offset: 0, 0\n index: -1\n"
                      "\npage2.png\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: x\n"
                      "yellow\n rotate: false\n xy: 0, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

int gTexture;
void createTexture(skAtlasPage* page, const char*) {
    page->rendererObject = &gTexture;
    page->width = 64;
    page->height = 64;
}
void disposeTexture(skAtlasPage*) {}

// The hooks are set before the one atlas is created; it is made once per process, never disposed
// and shared by every input.
skAtlas* fixedAtlas() {
    static skAtlas* atlas = [] {
        static const skTextureHooks hooks{createTexture, disposeTexture};
        skAtlas_setTextureHooks(&hooks);
        return skAtlas_create(kAtlas, static_cast<int>(std::strlen(kAtlas)), "", nullptr);
    }();
    return atlas;
}

// Visits the slots in draw order and, for each region, mesh or skinned-mesh attachment, computes
// its world vertices into the reused scratch buffer; other attachment types and empty slots are
// passed over.
void drawVertices(skSkeleton* skeleton, std::vector<float>* scratch) {
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        skSlot* slot = skeleton->drawOrder[i];
        skAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        switch (attachment->type) {
        case SK_ATTACHMENT_REGION:
            // Eight floats: x and y for each of a region's four corners.
            scratch->resize(8);
            skRegionAttachment_computeWorldVertices(reinterpret_cast<skRegionAttachment*>(attachment), slot->bone,
                                                    scratch->data());
            break;
        case SK_ATTACHMENT_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            scratch->resize(static_cast<std::size_t>(mesh->verticesCount) + 1);
            skMeshAttachment_computeWorldVertices(mesh, slot, scratch->data());
            // Reads the y of the vertex each triangle index names, so an index beyond the computed
            // vertices touches memory past them.
            for (int t = 0; t < mesh->trianglesCount; ++t) (void)(*scratch)[static_cast<std::size_t>(mesh->triangles[t]) * 2 + 1];
            break;
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
            scratch->resize(static_cast<std::size_t>(mesh->uvsCount) + 1);
            skSkinnedMeshAttachment_computeWorldVertices(mesh, slot, scratch->data());
            // The same check against the skinned mesh's uvs.
            for (int t = 0; t < mesh->trianglesCount; ++t) (void)mesh->uvs[mesh->triangles[t] * 2 + 1];
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // A copy, so the reader gets a NUL-terminated C string.
    const std::string text(reinterpret_cast<const char*>(data), size);
    skSkeletonJson* json = skSkeletonJson_create(fixedAtlas());
    // Set before reading.
    json->scale = 0.5f;
    skSkeletonData* skeletonData = skSkeletonJson_readSkeletonData(json, text.c_str());
    // The reader is no longer needed once the data is read; the data outlives it.
    skSkeletonJson_dispose(json);
    if (!skeletonData) {
        return 0;
    }
    skSkeleton* skeleton = skSkeleton_create(skeletonData);
    skAnimationStateData* stateData = skAnimationStateData_create(skeletonData);
    stateData->defaultMix = 0.1f;
    skAnimationState* state = skAnimationState_create(stateData);
    std::vector<float> scratch;
    // At most eight animations; tracks alternate 0 and 1, and the animation loops unless its index
    // is a multiple of 3 (0 and 3 play once, 1 and 2 loop). With defaultMix 0.1, setting an
    // animation on a track already playing makes a crossfade.
    for (int a = 0; a < skeletonData->animationsCount && a < 8; ++a) {
        skAnimationState_setAnimation(state, a % 2, skeletonData->animations[a], a % 3 != 0);
        // Four frames of 0.3 seconds, 1.2 seconds per animation.
        for (int frame = 0; frame < 4; ++frame) {
            skSkeleton_update(skeleton, 0.3f);
            skAnimationState_update(state, 0.3f);
            skAnimationState_apply(state, skeleton);
            skSkeleton_updateWorldTransform(skeleton);
            drawVertices(skeleton, &scratch);
        }
    }
    // A final pose, which also gets drawn when the data has no animations.
    skSkeleton_updateWorldTransform(skeleton);
    drawVertices(skeleton, &scratch);
    // Each object is disposed before the data it was made from.
    skAnimationState_dispose(state);
    skAnimationStateData_dispose(stateData);
    skSkeleton_dispose(skeleton);
    skSkeletonData_dispose(skeletonData);
    return 0;
}
