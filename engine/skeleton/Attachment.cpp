/*
 * Creates, disposes and uses the four attachment kinds. Each one is allocated zeroed with a copy
 * of its name and stores its own dispose function in the common head, so skAttachment_dispose
 * frees any kind through one call. For a region attachment, updateOffset computes the four corners
 * relative to the bone and setUVs fills the matching texture coordinates; computeWorldVertices
 * then maps those corners through a bone. Meshes turn their region-relative UVs into page UVs in
 * updateUVs. The loader wrapper clears both error texts before every request, so a kind only has
 * to set them when it fails.
 */
#include "skeleton/Attachment.h"

#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/Slot.h"
#include "skeleton/internal/Util.h"

#include <cmath>
#include <cstdio>

namespace skel {

using detail::copyText;
using detail::newZeroed;

namespace {

constexpr float kDegRad = 0.017453292f;

// Zeroed allocation leaves every pointer member null, which lets the dispose functions free arrays
// that were never set. T must begin with an skAttachment member named super.
template <typename T> T* newAttachment(const char* name, skAttachmentType type, void (*dispose)(skAttachment*)) {
    T* self = newZeroed<T>();
    self->super.name = copyText(name);
    self->super.type = type;
    self->super.dispose = dispose;
    return self;
}

// Frees only what the attachment owns (name, path and arrays); rendererObject is a borrowed region
// and is left alone.
void disposeRegion(skAttachment* attachment) {
    auto* self = reinterpret_cast<skRegionAttachment*>(attachment);
    skFree(self->path);
    skFree(self->super.name);
    skFree(self);
}

void disposeBoundingBox(skAttachment* attachment) {
    auto* self = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
    skFree(self->vertices);
    skFree(self->super.name);
    skFree(self);
}

void disposeMesh(skAttachment* attachment) {
    auto* self = reinterpret_cast<skMeshAttachment*>(attachment);
    skFree(self->path);
    skFree(self->vertices);
    skFree(self->regionUVs);
    skFree(self->uvs);
    skFree(self->triangles);
    skFree(self->edges);
    skFree(self->super.name);
    skFree(self);
}

void disposeSkinnedMesh(skAttachment* attachment) {
    auto* self = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
    skFree(self->path);
    skFree(self->bones);
    skFree(self->weights);
    skFree(self->regionUVs);
    skFree(self->uvs);
    skFree(self->triangles);
    skFree(self->edges);
    skFree(self->super.name);
    skFree(self);
}

// Page coordinates of each vertex from its coordinates within the region; count floats.
float* regionToPageUVs(const float* regionUVs, int count, float u, float v, float u2, float v2, int rotate) {
    // Reads count floats as (x, y) pairs. Example: u=0.5, v=0.25, u2=0.75, v2=0.5 with the pair
    // (1, 0) gives (0.75, 0.25) unrotated, and gives (0.5, 0.25) rotated. Returns null when the
    // array cannot be allocated.
    float* uvs = detail::newArray<float>(count);
    if (!uvs) return nullptr;
    float width = u2 - u, height = v2 - v;
    // The i + 1 < count test stops before an unpaired trailing float, so source and destination
    // are never read or written past count.
    for (int i = 0; i + 1 < count; i += 2) {
        // A rotated region is stored turned in the page, so region y runs along u and region x
        // runs along v, with x inverted.
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        } else {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
    return uvs;
}

} // namespace

// The dispose function called here was chosen when the kind was created.
void skAttachment_dispose(skAttachment* self) {
    if (self) self->dispose(self);
}

skRegionAttachment* skRegionAttachment_create(const char* name) {
    auto* self = newAttachment<skRegionAttachment>(name, SK_ATTACHMENT_REGION, disposeRegion);
    // Defaults are unit scale and opaque white; all other fields stay zero from newZeroed.
    self->scaleX = self->scaleY = 1;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// Writes in corner order bottom-left, upper-left, upper-right, bottom-right. Unrotated, v2 is the
// bottom edge. A rotated region shifts every corner's coordinates one corner along.
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    if (rotate) {
        uvs[SK_VERTEX_X2] = u;
        uvs[SK_VERTEX_Y2] = v2;
        uvs[SK_VERTEX_X3] = u;
        uvs[SK_VERTEX_Y3] = v;
        uvs[SK_VERTEX_X4] = u2;
        uvs[SK_VERTEX_Y4] = v;
        uvs[SK_VERTEX_X1] = u2;
        uvs[SK_VERTEX_Y1] = v2;
    } else {
        uvs[SK_VERTEX_X1] = u;
        uvs[SK_VERTEX_Y1] = v2;
        uvs[SK_VERTEX_X2] = u;
        uvs[SK_VERTEX_Y2] = v;
        uvs[SK_VERTEX_X3] = u2;
        uvs[SK_VERTEX_Y3] = v;
        uvs[SK_VERTEX_X4] = u2;
        uvs[SK_VERTEX_Y4] = v2;
    }
}

void skRegionAttachment_updateOffset(skRegionAttachment* self) {
    // A region whose original size is unknown (0) is taken as not stripped.
    float originalWidth = static_cast<float>(self->regionOriginalWidth ? self->regionOriginalWidth : self->regionWidth);
    float originalHeight =
        static_cast<float>(self->regionOriginalHeight ? self->regionOriginalHeight : self->regionHeight);
    // The scale maps region pixels to attachment units. Example: width 100, original width 200,
    // scaleX 1 gives 0.5; with regionOffsetX 20 and regionWidth 150, localX = -50 + 10 = -40 and
    // localX2 = -40 + 75 = 35. An original size of 0 gives scale 0 instead of dividing by zero.
    float regionScaleX = originalWidth != 0 ? self->width / originalWidth * self->scaleX : 0;
    float regionScaleY = originalHeight != 0 ? self->height / originalHeight * self->scaleY : 0;
    float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
    float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
    float localX2 = localX + self->regionWidth * regionScaleX;
    float localY2 = localY + self->regionHeight * regionScaleY;
    // rotation is in degrees and is turned into radians before cos and sin.
    float radians = self->rotation * kDegRad;
    float c = std::cos(radians), s = std::sin(radians);
    float localXCos = localX * c + self->x, localXSin = localX * s;
    float localYCos = localY * c + self->y, localYSin = localY * s;
    float localX2Cos = localX2 * c + self->x, localX2Sin = localX2 * s;
    float localY2Cos = localY2 * c + self->y, localY2Sin = localY2 * s;
    float* offset = self->offset;
    // Each corner is rotated about the attachment origin and then moved by x and y. The corner
    // order matches the uvs written by setUVs.
    offset[SK_VERTEX_X1] = localXCos - localYSin;
    offset[SK_VERTEX_Y1] = localYCos + localXSin;
    offset[SK_VERTEX_X2] = localXCos - localY2Sin;
    offset[SK_VERTEX_Y2] = localY2Cos + localXSin;
    offset[SK_VERTEX_X3] = localX2Cos - localY2Sin;
    offset[SK_VERTEX_Y3] = localY2Cos + localX2Sin;
    offset[SK_VERTEX_X4] = localX2Cos - localYSin;
    offset[SK_VERTEX_Y4] = localYCos + localX2Sin;
}

// vertices must hold 8 floats. The skeleton position is added here because bone world positions do
// not include it.
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone, float* vertices) {
    float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
    const float* offset = self->offset;
    for (int i = 0; i < 8; i += 2) {
        vertices[i] = offset[i] * bone->m00 + offset[i + 1] * bone->m01 + x;
        vertices[i + 1] = offset[i] * bone->m10 + offset[i + 1] * bone->m11 + y;
    }
}

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name) {
    return newAttachment<skBoundingBoxAttachment>(name, SK_ATTACHMENT_BOUNDING_BOX, disposeBoundingBox);
}

skMeshAttachment* skMeshAttachment_create(const char* name) {
    auto* self = newAttachment<skMeshAttachment>(name, SK_ATTACHMENT_MESH, disposeMesh);
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// The old uvs are freed first, so calling this again does not leak. regionUVs, verticesCount and
// the region fields must be set beforehand; uvs stays null if allocation fails.
void skMeshAttachment_updateUVs(skMeshAttachment* self) {
    skFree(self->uvs);
    self->uvs = regionToPageUVs(self->regionUVs, self->verticesCount, self->regionU, self->regionV, self->regionU2,
                                self->regionV2, self->regionRotate);
}

void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot, float* vertices) {
    const skBone* bone = slot->bone;
    float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
    // A deformation with a different float count belongs to another mesh, so setup vertices are
    // used instead.
    const float* source =
        slot->attachmentVerticesCount == self->verticesCount ? slot->attachmentVertices : self->vertices;
    for (int i = 0; i + 1 < self->verticesCount; i += 2) {
        float vx = source[i], vy = source[i + 1];
        vertices[i] = vx * bone->m00 + vy * bone->m01 + x;
        vertices[i + 1] = vx * bone->m10 + vy * bone->m11 + y;
    }
}

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name) {
    auto* self = newAttachment<skSkinnedMeshAttachment>(name, SK_ATTACHMENT_SKINNED_MESH, disposeSkinnedMesh);
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// The vertex pairs are counted from uvsCount; this mesh has no plain vertices array.
void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self) {
    skFree(self->uvs);
    self->uvs = regionToPageUVs(self->regionUVs, self->uvsCount, self->regionU, self->regionV, self->regionU2,
                                self->regionV2, self->regionRotate);
}

void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* vertices) {
    const skSkeleton* skeleton = slot->bone->skeleton;
    // The deformation holds two floats per influence; any other count is not this mesh's.
    const float* ffd = slot->attachmentVerticesCount == self->weightsCount / 3 * 2 ? slot->attachmentVertices
                                                                                     : nullptr;
    // v walks the bones array, w walks weights three per influence, f walks the deformation two
    // per influence, and i moves two output floats per vertex.
    int w = 0, v = 0, f = 0;
    for (int i = 0; v < self->bonesCount; i += 2) {
        float wx = 0, wy = 0;
        // Example: bones {2, 0, 3, 1, 0} gives vertex 0 influenced by bones 0 and 3, and vertex 1
        // by bone 0. The loop ends when v reaches bonesCount 5, with w at 9.
        int n = self->bones[v++];
        for (int end = v + n; v < end; ++v, w += 3, f += 2) {
            const skBone* bone = skeleton->bones[self->bones[v]];
            float vx = self->weights[w], vy = self->weights[w + 1], weight = self->weights[w + 2];
            if (ffd) {
                vx += ffd[f];
                vy += ffd[f + 1];
            }
            // Each influence's bone-space point is mapped to world space by its own bone, then
            // added in proportion to its weight.
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        vertices[i] = wx + skeleton->x;
        vertices[i + 1] = wy + skeleton->y;
    }
}

// The kind's dispose runs first and frees neither the error texts nor the loader itself.
void skAttachmentLoader_dispose(skAttachmentLoader* self) {
    if (!self) return;
    if (self->dispose) self->dispose(self);
    skFree(self->error1);
    skFree(self->error2);
    skFree(self);
}

// Clearing the errors first means both are null after a success; the kind's function sets them
// only when it fails.
skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                               const char* name, const char* path) {
    skFree(self->error1);
    skFree(self->error2);
    self->error1 = nullptr;
    self->error2 = nullptr;
    return self->newAttachment(self, skin, type, name, path);
}

void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2) {
    detail::setText(&self->error1, error1);
    detail::setText(&self->error2, error2);
}

void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type) {
    // Sixteen bytes hold any 32-bit int in decimal, including the sign and the NUL.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", type);
    skAttachmentLoader_setError(self, "Unknown attachment type: ", buffer);
}

} // namespace skel
