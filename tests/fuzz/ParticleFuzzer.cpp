// Particle property lists: a property-list buffer read into a quad particle system (parameters,
// capacity, embedded base64/zlib/gzip image), which then runs a few frames. The texture name is
// dropped so no file is read; GL runs on a headless context made once.
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/TextureCache.h"
#include "scene/Director.h"
#include "scene/particles/ParticleSystemQuad.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<gale::HeadlessGLContext> context = gale::HeadlessGLContext::create();
    // The director whose texture cache the loaded textures go to, with the pools, the file utilities,
    // the programs and the program states' cache, as a program makes them at its start-up.
    static gale::Director* const director =
        context ? (gale::AutoreleasePoolManager::makeInstance(), gale::FileUtils::makeInstance(),
                   gale::GLProgramCache::makeInstance(), gale::GLProgramStateCache::makeInstance(),
                   gale::Director::makeInstance())
                : nullptr;
    if (!context || !director || size > (1u << 20)) {
        return 0;
    }
    gale::ValueMap dict =
        gale::FileUtils::makeInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    dict.erase("textureFileName");
    if (gale::ParticleSystemQuad* system = gale::ParticleSystemQuad::create(dict)) {
        system->onEnter();
        for (float dt : {0.0f, 0.016f, 0.5f, 3.0f}) {
            system->update(dt);
        }
        system->onExit();
    }
    gale::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    director->getTextureCache()->removeAllTextures();
    return 0;
}
