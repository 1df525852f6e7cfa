// Texture atlas text: read with page textures from a stand-in hook, every region looked up again.
#include "skeleton/Atlas.h"

#include <cstddef>
#include <cstdint>

namespace {
// One int whose address every page gets as its renderer object, so the pages hold a texture
// without any image being loaded.
int gTexture;
// Gives every page fixed sides of 64 by 32, whatever the page line names.
void createTexture(skel::skAtlasPage* page, const char*) {
    page->rendererObject = &gTexture;
    page->width = 64;
    page->height = 32;
}
void disposeTexture(skel::skAtlasPage*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Static, so the hooks handed over stay valid after this call returns and across inputs.
    static const skel::skTextureHooks hooks{createTexture, disposeTexture};
    skel::skAtlas_setTextureHooks(&hooks);
    skel::skAtlas* atlas =
        skel::skAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size), "dir", nullptr);
    if (atlas) {
        // Every region the atlas read is looked up again by its own name.
        for (skel::skAtlasRegion* region = atlas->regions; region; region = region->next) {
            skel::skAtlas_findRegion(atlas, region->name);
        }
    }
    skel::skAtlas_dispose(atlas);
    return 0;
}
