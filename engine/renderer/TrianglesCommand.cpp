/*
 * Holds one triangles draw and the material id by which commands can merge: init stores the
 * geometry and model-view on every call but rehashes only when the material changes, and
 * useMaterial binds that texture, blend function and program state.
 */
#include "renderer/TrianglesCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"

#include <xxhash.h>

namespace gale {

namespace detail {
std::uint32_t materialIDFor(const GLProgramState* state, std::uint32_t textureID, const BlendFunc& blend) {
    // A zero id means the command is never merged, so equal non-zero ids come only from hashing
    // equal program, texture and blend values.
    if (!state || !state->getUniforms().empty()) {
        return 0;
    }
    const GLProgram* program = state->getGLProgram();
    const std::uint32_t record[4] = {program ? program->getProgram() : 0u, textureID,
                                     static_cast<std::uint32_t>(blend.src), static_cast<std::uint32_t>(blend.dst)};
    return XXH32(record, sizeof(record), 0);
}
} // namespace detail

TrianglesCommand::TrianglesCommand() { _type = Type::TRIANGLES; }

void TrianglesCommand::init(float globalOrder, std::uint32_t textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
                            std::uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _triangles = triangles;
    _mv = mv;
    // Geometry and model-view are stored above this check, so a repeated material keeps its id and
    // skips the hash.
    if (_textureID == textureID && _blendType == blendType && _glProgramState == glProgramState) {
        return;
    }
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _materialID = detail::materialIDFor(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial(const RenderPass& pass) const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv, pass);
    }
}

} // namespace gale
