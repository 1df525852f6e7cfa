// Atlas - reads a texture atlas text (pages of packed images and their named regions), loads each page
// image through the texture hooks and computes each region's texture coordinates; and the atlas
// attachment loader, which binds the skeleton reader's attachments to regions by name. The reader keeps
// no state between calls. The page textures come from hooks the skeleton node installs (through the
// texture cache); without hooks pages have no texture. Depends on the runtime's allocation hooks.
#pragma once

#include "skeleton/Attachment.h"

namespace skel {

enum skAtlasFormat { SK_ATLAS_ALPHA, SK_ATLAS_INTENSITY, SK_ATLAS_LUMINANCE_ALPHA, SK_ATLAS_RGB565,
                     SK_ATLAS_RGBA4444, SK_ATLAS_RGB888, SK_ATLAS_RGBA8888 };
enum skAtlasFilter { SK_ATLAS_NEAREST, SK_ATLAS_LINEAR, SK_ATLAS_MIPMAP, SK_ATLAS_MIPMAP_NEAREST_NEAREST,
                     SK_ATLAS_MIPMAP_LINEAR_NEAREST, SK_ATLAS_MIPMAP_NEAREST_LINEAR,
                     SK_ATLAS_MIPMAP_LINEAR_LINEAR };
enum skAtlasWrap { SK_ATLAS_WRAP_NONE = 0, SK_ATLAS_CLAMP_TO_EDGE = 1, SK_ATLAS_REPEAT = 2 };

struct skAtlas;

struct skAtlasPage {
    skAtlas* atlas; // not owned
    char* name;
    int format;               // skAtlasFormat, -1 when the name is not in the table
    int minFilter, magFilter; // skAtlasFilter, -1 when the name is not in the table
    int uWrap, vWrap;         // skAtlasWrap
    void* rendererObject;     // the page texture, held by the texture hooks; null when it could not be had
    int width, height;        // texture size in pixels; 0 without a texture
    skAtlasPage* next;
};

struct skAtlasRegion {
    char* name;
    int x, y, width, height; // packed rectangle in the page, pixels, as written
    float minU, minV, maxU, maxV; // 0 while the page has no size
    int offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    int rotate;
    int* splits; // 4 ints, or null
    int* pads;   // 4 ints, or null
    skAtlasPage* page; // not owned
    skAtlasRegion* next;
};

struct skAtlas {
    skAtlasPage* pages;
    skAtlasRegion* regions;
    void* rendererObject;
};

/// How page textures are made and released. createTexture sets the page's rendererObject, width and
/// height (leaving rendererObject null when the image cannot be loaded); disposeTexture releases it.
struct skTextureHooks {
    void (*createTexture)(skAtlasPage* page, const char* path);
    void (*disposeTexture)(skAtlasPage* page);
};

/// Installs the hooks every later atlas uses (a copy is kept); null removes them.
void skAtlas_setTextureHooks(const skTextureHooks* hooks);

/// The atlas of length bytes of text (no NUL needed); page images are resolved against dir (may be
/// empty). Null when the text is malformed; nothing half-made is kept. Owned by the caller.
skAtlas* skAtlas_create(const char* text, int length, const char* dir, void* rendererObject);
/// Reads path through skUtil_readFile; null when the file cannot be read or is malformed.
skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject);
/// Releases every page texture, then frees pages, regions and the atlas.
void skAtlas_dispose(skAtlas* atlas);
/// First region with exactly that name; borrowed, null when there is none.
skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name);

skAtlasPage* skAtlasPage_create(skAtlas* atlas, const char* name);
/// Through the texture hooks; logs a page that gets no texture.
void skAtlasPage_createTexture(skAtlasPage* self, const char* path);
void skAtlasPage_disposeTexture(skAtlasPage* self);

struct skAtlasAttachmentLoader {
    skAttachmentLoader super;
    skAtlas* atlas; // not owned
};

/// A loader over atlas (borrowed; it must outlive the loader and every attachment made).
skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas);

} // namespace skel
