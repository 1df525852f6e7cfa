#include "renderer/GLProgramCache.h"

#include "core/Log.h"
#include "core/Services.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/internal/BuiltinShaders.h"

#include <cstdio>

static_assert(gale::kBuiltinProgramCount == gale::detail::kBuiltinProgramSourceCount);

namespace gale {

namespace {


} // namespace

const char* const kBuiltinProgramKeys[kBuiltinProgramCount] = {
    kShaderPositionTextureColor,
    kShaderPositionTextureColorNoMVP,
    kShaderPositionTextureColorAlphaTest,
    kShaderPositionTextureColorAlphaTestNoMV,
    kShaderPositionColor,
    kShaderPositionColorTexAsPointsize,
    kShaderPositionColorNoMVP,
    kShaderPositionTexture,
    kShaderPositionTextureUColor,
    kShaderPositionTextureA8Color,
    kShaderPositionUColor,
    kShaderPositionLengthTextureColor,
    kShaderLabelDFNormal,
    kShaderLabelDFGlow,
    kShaderLabelNormal,
    kShaderLabelOutline,
    kShader3DPosition,
    kShader3DPositionTexture,
    kShader3DSkinPositionTexture,
    kShader3DPositionNormal,
    kShader3DPositionNormalTexture,
    kShader3DSkinPositionNormalTexture,
};

GLProgramCache* GLProgramCache::getInstance() {
    if (!Service<GLProgramCache>::get()) {
        // Stored before the built-in programs load, as they may look the cache up.
        Service<GLProgramCache>::install("GLProgramCache", new GLProgramCache());
        Service<GLProgramCache>::get()->loadDefaultGLPrograms();
    }
    return Service<GLProgramCache>::get();
}

void GLProgramCache::destroyInstance() { Service<GLProgramCache>::destroy(); }

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        entry.second->release();
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto found = _programs.find(key);
    return found != _programs.end() ? found->second : nullptr;
}

bool GLProgramCache::loadDefaultGLPrograms() {
    bool allLoaded = true;
    for (int type = 0; type < kBuiltinProgramCount; ++type) {
        const char* key = kBuiltinProgramKeys[type];
        if (_programs.count(key)) {
            continue;
        }
        auto* program = new GLProgram();
        if (loadDefaultGLProgram(program, type)) {
            _programs.emplace(key, program); // the creation reference becomes the cache's
        } else {
            log("GLProgramCache: built-in program \"%s\" failed to build and is not available", key);
            program->release();
            allLoaded = false;
        }
    }
    return allLoaded;
}

bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) const {
    if (!program || type < 0 || type >= kBuiltinProgramCount) {
        return false;
    }
    const detail::BuiltinProgramSource& sources = detail::kBuiltinProgramSources[type];
    const std::string defines = sources.lit ? getShaderMacrosForLight() : std::string();
    const std::string vertex = detail::joinShaderParts(defines, sources.vertex);
    const std::string fragment = detail::joinShaderParts(defines, sources.fragment);
    if (!program->initWithByteArrays(vertex.c_str(), fragment.c_str()) || !program->link()) {
        return false;
    }
    program->updateUniforms();
    return true;
}

std::string GLProgramCache::getShaderMacrosForLight() const {
    const Configuration* configuration = Configuration::getInstance();
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n"
                  "#define MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxDirectionalLights(), configuration->getMaxPointLights(),
                  configuration->getMaxSpotLights());
    return text;
}

} // namespace gale
