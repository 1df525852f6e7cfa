/*
 * Resolves program keys to linked GLProgram objects for the renderer. A look-up of a built-in key
 * that is not yet stored compiles and links that program through loadDefaultGLProgram, then stores
 * it with its creation reference. A failure is recorded so that later look-ups do not rebuild that
 * type. Lit built-ins get the configured light-count definitions joined in front of both stage
 * sources.
 */
#include "renderer/GLProgramCache.h"

#include "core/Log.h"
#include "core/Services.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/internal/BuiltinShaders.h"

#include <cstdio>

// The type number indexes both the key table and the source table, so the two tables must have the
// same length.
static_assert(gale::kBuiltinProgramCount == gale::detail::kBuiltinProgramSourceCount);

namespace gale {

namespace {

// Linear search over the key table that returns the type number, e.g. 4 for "ShaderPositionColor",
// or -1 for a key that is not built-in.
int builtinTypeOf(const std::string& key) {
    for (int type = 0; type < kBuiltinProgramCount; ++type) {
        if (key == kBuiltinProgramKeys[type]) {
            return type;
        }
    }
    return -1;
}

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

GLProgramCache* GLProgramCache::getInstance() { return Service<GLProgramCache>::made("GLProgramCache"); }

GLProgramCache* GLProgramCache::makeInstance() {
    // Only the first call installs a cache; later calls return the live one unchanged.
    if (!Service<GLProgramCache>::get()) {
        // Each built-in program is built when it is first asked for: compiling all of them at the
        // launch would hold up its first frame for programs that frame never draws with.
        Service<GLProgramCache>::install("GLProgramCache", new GLProgramCache());
    }
    return Service<GLProgramCache>::get();
}

void GLProgramCache::destroyInstance() { Service<GLProgramCache>::destroy(); }

GLProgramCache::~GLProgramCache() {
    // Drops the one reference the cache holds on each stored program.
    for (auto& entry : _programs) {
        entry.second->release();
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto found = _programs.find(key);
    if (found != _programs.end()) {
        return found->second;
    }
    // Only built-in keys can be built on demand; any other key missing from the map resolves to
    // null.
    const int type = builtinTypeOf(key);
    if (type < 0 || _failed[type] || !buildBuiltin(type)) {
        return nullptr;
    }
    // buildBuiltin stored the program under the same key text, so this look-up finds it.
    return _programs.at(key);
}

bool GLProgramCache::buildBuiltin(int type) const {
    const char* key = kBuiltinProgramKeys[type];
    auto* program = new GLProgram();
    if (!loadDefaultGLProgram(program, type)) {
        log("GLProgramCache: built-in program \"%s\" failed to build and is not available", key);
        // The program was never stored, so releasing its creation reference here leaves nothing
        // holding it.
        program->release();
        _failed[type] = true;
        return false;
    }
    _programs.emplace(key, program); // the creation reference becomes the cache's
    return true;
}

bool GLProgramCache::loadDefaultGLPrograms() {
    bool allLoaded = true;
    for (int type = 0; type < kBuiltinProgramCount; ++type) {
        // Does not consult _failed, so a type that failed on an earlier look-up is tried once more
        // here.
        if (_programs.count(kBuiltinProgramKeys[type]) == 0 && !buildBuiltin(type)) {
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
    // Only lit sources receive the light definitions; the others are joined with an empty prefix.
    const std::string defines = sources.lit ? getShaderMacrosForLight() : std::string();
    const std::string vertex = detail::joinShaderParts(defines, sources.vertex);
    const std::string fragment = detail::joinShaderParts(defines, sources.fragment);
    // Linking is skipped when compiling fails, and on either failure the program is left for the
    // caller to release.
    if (!program->initWithByteArrays(vertex.c_str(), fragment.c_str()) || !program->link()) {
        return false;
    }
    // Runs only after a successful link, because it looks up uniform locations in the linked
    // program.
    program->updateUniforms();
    return true;
}

std::string GLProgramCache::getShaderMacrosForLight() const {
    const Configuration* configuration = Configuration::getInstance();
    char text[256];
    // Writes one define per light kind; e.g. with 1 directional, 4 point and 2 spot lights the
    // text defines MAX_DIRECTIONAL_LIGHT_NUM 1, MAX_POINT_LIGHT_NUM 4 and MAX_SPOT_LIGHT_NUM 2.
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n"
                  "#define MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxDirectionalLights(), configuration->getMaxPointLights(),
                  configuration->getMaxSpotLights());
    return text;
}

} // namespace gale
