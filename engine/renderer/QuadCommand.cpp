#include "renderer/QuadCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"

#include <xxhash.h>

namespace gale {

QuadCommand::QuadCommand() { _type = Type::QUAD; }

void QuadCommand::init(float globalOrder, std::uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, std::ptrdiff_t quadCount, const Mat4& mv,
                       std::uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _quads = quads;
    _quadsCount = quadCount;
    _mv = mv;
    if (_textureID == textureID && _blendType.src == blendType.src && _blendType.dst == blendType.dst &&
        _glProgramState == glProgramState) {
        return;
    }
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    generateMaterialID();
}

void QuadCommand::generateMaterialID() {
    if (!_glProgramState || !_glProgramState->getUniforms().empty()) {
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    const std::uint32_t record[4] = {program ? program->getProgram() : 0u, _textureID,
                                     static_cast<std::uint32_t>(_blendType.src),
                                     static_cast<std::uint32_t>(_blendType.dst)};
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
