/*
 * Defines QuadCommand's out-of-line parts: the quad copy-and-transform, the material-id hash that
 * batching compares, and the binding of texture, blend and program state.
 */
#include "renderer/QuadCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"

#include <xxhash.h>

#include <cstring>

namespace gale {

QuadCommand::QuadCommand() { _type = Type::QUAD; }

void QuadCommand::transformQuads(const Mat4& mv, const V3F_C4B_T2F_Quad* source, V3F_C4B_T2F_Quad* target,
                                 std::ptrdiff_t quadCount) {
    for (std::ptrdiff_t q = 0; q < quadCount; ++q) {
        // The whole quad is copied first so that colours and texture coordinates come from the
        // source. transformPositions then overwrites only the positions.
        target[q] = source[q];
        transformPositions(mv, source[q], target[q], isUprightRect(source[q]));
    }
}

// Out of line: it runs only when the material changed, and init stays small without it.
[[gnu::noinline]] void QuadCommand::generateMaterialID() {
    // Id 0 is kept for commands without a program state or with uniform values, and such commands
    // never share a batch entry.
    if (!_glProgramState || !_glProgramState->getUniforms().empty()) {
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    const std::uint32_t record[4] = {program ? program->getProgram() : 0u, _textureID,
                                     static_cast<std::uint32_t>(_blendType.src),
                                     static_cast<std::uint32_t>(_blendType.dst)};
    // The hash covers four 32-bit words, with seed 0. Equal program, texture and blend factors
    // always give equal ids.
    _materialID = XXH32(record, sizeof(record), 0);
}

void QuadCommand::useMaterial() const { useMaterial(RenderPass::none()); }

void QuadCommand::useMaterial(const RenderPass& pass) const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv, pass);
    }
}

} // namespace gale
