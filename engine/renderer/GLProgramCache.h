// GLProgramCache - the process-wide registry of shader programs by key. It holds the engine's 22
// built-in programs under fixed keys, each compiled and linked when its key is first asked for (the
// launch builds only those its first frame draws with). A built-in that fails to compile or link is
// logged once and not stored, so its key resolves to null. Main thread only.
#pragma once

#include "core/Ref.h"

#include <string>
#include <unordered_map>

namespace gale {

class GLProgram;

constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
constexpr const char* kShaderPositionTextureColorNoMVP = "ShaderPositionTextureColor_noMVP";
constexpr const char* kShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
constexpr const char* kShaderPositionTextureColorAlphaTestNoMV = "ShaderPositionTextureColorAlphaTest_NoMV";
constexpr const char* kShaderPositionColor = "ShaderPositionColor";
constexpr const char* kShaderPositionColorTexAsPointsize = "ShaderPositionColorTexAsPointsize";
constexpr const char* kShaderPositionColorNoMVP = "ShaderPositionColor_noMVP";
constexpr const char* kShaderPositionTexture = "ShaderPositionTexture";
constexpr const char* kShaderPositionTextureUColor = "ShaderPositionTexture_uColor";
constexpr const char* kShaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
constexpr const char* kShaderPositionUColor = "ShaderPosition_uColor";
constexpr const char* kShaderPositionLengthTextureColor = "ShaderPositionLengthTextureColor";
constexpr const char* kShaderLabelDFNormal = "ShaderLabelDFNormal";
constexpr const char* kShaderLabelDFGlow = "ShaderLabelDFGlow";
constexpr const char* kShaderLabelNormal = "ShaderLabelNormal";
constexpr const char* kShaderLabelOutline = "ShaderLabelOutline";
constexpr const char* kShader3DPosition = "Shader3DPosition";
constexpr const char* kShader3DPositionTexture = "Shader3DPositionTexture";
constexpr const char* kShader3DSkinPositionTexture = "Shader3DSkinPositionTexture";
constexpr const char* kShader3DPositionNormal = "Shader3DPositionNormal";
constexpr const char* kShader3DPositionNormalTexture = "Shader3DPositionNormalTexture";
constexpr const char* kShader3DSkinPositionNormalTexture = "Shader3DSkinPositionNormalTexture";

/// Number of built-in programs; the load index of each is its type number.
constexpr int kBuiltinProgramCount = 22;
/// The key of each built-in program, in load order.
extern const char* const kBuiltinProgramKeys[kBuiltinProgramCount];

class GLProgramCache : public Ref {
public:
    /// The cache the application made (null, logged, before it is made or after it has gone). The
    /// built-in programs are built as they are asked for, which needs a current GL context.
    static GLProgramCache* getInstance();
    /// Makes the cache unless it is live; it builds nothing yet.
    static GLProgramCache* makeInstance();
    /// Releases the singleton and every program it holds; safe when it was never made.
    static void destroyInstance();

    /// Borrowed program stored under the key, or null. A built-in key not yet stored builds its
    /// program first; one that failed to build stays null.
    GLProgram* getGLProgram(const std::string& key) const;

    /// Loads every built-in program not yet stored. Returns false when any failed (each is logged).
    bool loadDefaultGLPrograms();
    /// Builds the program as built-in type 0-21 (compile, link, built-in uniforms). False for an
    /// unknown type or when compiling or linking failed.
    bool loadDefaultGLProgram(GLProgram* program, int type) const;
    /// The light-count definitions put in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

private:
    template <class>
    friend class Service;
    GLProgramCache() = default;
    ~GLProgramCache() override;

    /// Builds and stores built-in `type`; false (logged) when it fails.
    bool buildBuiltin(int type) const;

    // Filled on demand by the const look-up, hence mutable.
    mutable std::unordered_map<std::string, GLProgram*> _programs; // each retained
    mutable bool _failed[kBuiltinProgramCount] = {}; // built-ins that failed to build: not tried again
};

} // namespace gale
