// Attachment - what a slot shows: a region (a textured quad), a bounding box, a mesh bound to one bone
// or a skinned mesh weighted over several bones; and the attachment loader head the skeleton reader
// makes them through. Each kind starts with the common skAttachment head and carries its own dispose.
// Depends on the runtime's allocation hooks; world vertices read bones and slots.
#pragma once

namespace skel {

struct skBone;
struct skSkin;
struct skSlot;

enum skAttachmentType { SK_ATTACHMENT_REGION = 0, SK_ATTACHMENT_BOUNDING_BOX = 1, SK_ATTACHMENT_MESH = 2,
                        SK_ATTACHMENT_SKINNED_MESH = 3 };

struct skAttachment {
    char* name;
    skAttachmentType type;
    void (*dispose)(skAttachment* self);
};

struct skAtlasRegion;

/// Corner order of offset and uvs: bottom-left, upper-left, upper-right, bottom-right, x then y each.
enum { SK_VERTEX_X1 = 0, SK_VERTEX_Y1, SK_VERTEX_X2, SK_VERTEX_Y2, SK_VERTEX_X3, SK_VERTEX_Y3, SK_VERTEX_X4,
       SK_VERTEX_Y4 };

struct skRegionAttachment {
    skAttachment super;
    char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    skAtlasRegion* rendererObject; // not owned
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};

struct skBoundingBoxAttachment {
    skAttachment super;
    int verticesCount; // floats, two per point
    float* vertices;
};

struct skMeshAttachment {
    skAttachment super;
    char* path;
    int verticesCount; // floats, two per vertex
    float* vertices;
    int hullLength;
    float* regionUVs; // verticesCount floats
    float* uvs;       // verticesCount floats, made by updateUVs
    int trianglesCount;
    int* triangles; // each index is below verticesCount / 2 (checked by the reader)
    float r, g, b, a;
    skAtlasRegion* rendererObject; // not owned
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

struct skSkinnedMeshAttachment {
    skAttachment super;
    char* path;
    int bonesCount;
    int* bones; // per vertex: n, then n skeleton bone indices
    int weightsCount;
    float* weights; // per influence: x, y in that bone's space, weight
    int trianglesCount;
    int* triangles;
    int uvsCount; // floats; vertex count = uvsCount / 2
    float* regionUVs;
    float* uvs;
    int hullLength;
    float r, g, b, a;
    skAtlasRegion* rendererObject; // not owned
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

/// Calls the kind's dispose; null is ignored.
void skAttachment_dispose(skAttachment* self);

skRegionAttachment* skRegionAttachment_create(const char* name);
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
/// Corner positions relative to the bone from placement, size and the region's stripped whitespace.
/// An original size of 0 counts as the packed size.
void skRegionAttachment_updateOffset(skRegionAttachment* self);
/// Eight floats: the corners in world space (skeleton origin included).
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone, float* vertices);

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name);

skMeshAttachment* skMeshAttachment_create(const char* name);
/// Page coordinates from regionUVs and the region rectangle.
void skMeshAttachment_updateUVs(skMeshAttachment* self);
/// verticesCount floats: from the slot's deformation when its count equals verticesCount, else setup.
void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot, float* vertices);

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name);
void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self);
/// uvsCount floats; the slot's deformation is used only when it holds two floats per influence.
void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* vertices);

/// Makes attachments for the reader. A failure is a null result with error1 (message) and error2
/// (detail) set; both are null after a call that succeeded.
struct skAttachmentLoader {
    char* error1;
    char* error2;
    skAttachment* (*newAttachment)(skAttachmentLoader* self, skSkin* skin, skAttachmentType type, const char* name,
                                   const char* path);
    void (*dispose)(skAttachmentLoader* self); // the kind's own cleanup; frees neither the errors nor self
};

/// The kind's dispose, the two error texts, then the loader.
void skAttachmentLoader_dispose(skAttachmentLoader* self);
/// Clears both errors, then asks the kind.
skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                               const char* name, const char* path);
/// Replaces both error texts.
void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2);
/// "Unknown attachment type: " with the type in decimal.
void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type);

} // namespace skel
