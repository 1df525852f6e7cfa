#include "renderer/QuadCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"

#include <xxhash.h>

#include <cstring>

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

namespace {

using Lanes = float __attribute__((vector_size(16)));

// Each lane sums its products in the order m0*x + m4*y + m8*z + m12, as a scalar product would, so
// the results equal the scalar ones.
void storePosition(Vec3& p, Lanes moved) {
    p.x = moved[0];
    p.y = moved[1];
    p.z = moved[2];
}

} // namespace

void QuadCommand::transformQuads(const Mat4& mv, const V3F_C4B_T2F_Quad* source, V3F_C4B_T2F_Quad* target,
                                 std::ptrdiff_t quadCount) {
    Lanes column[4];
    std::memcpy(column, mv.m, sizeof(column));
    for (std::ptrdiff_t q = 0; q < quadCount; ++q) {
        const V3F_C4B_T2F_Quad& in = source[q];
        V3F_C4B_T2F_Quad& out = target[q];
        out = in;
        const Vec3 &bl = in.bl.vertices, &br = in.br.vertices, &tl = in.tl.vertices, &tr = in.tr.vertices;
        const float z = bl.z;
        if (tl.x == bl.x && tr.x == br.x && br.y == bl.y && tr.y == tl.y && br.z == z && tl.z == z && tr.z == z) {
            // An upright rectangle at one depth (every sprite's quad): the products are shared.
            const Lanes left = column[0] * bl.x, right = column[0] * br.x;
            const Lanes bottom = column[1] * bl.y, top = column[1] * tl.y;
            const Lanes depth = column[2] * z;
            storePosition(out.bl.vertices, left + bottom + depth + column[3]);
            storePosition(out.br.vertices, right + bottom + depth + column[3]);
            storePosition(out.tl.vertices, left + top + depth + column[3]);
            storePosition(out.tr.vertices, right + top + depth + column[3]);
            continue;
        }
        for (V3F_C4B_T2F* vertex : {&out.tl, &out.bl, &out.tr, &out.br}) {
            Vec3& p = vertex->vertices;
            storePosition(p, column[0] * p.x + column[1] * p.y + column[2] * p.z + column[3]);
        }
    }
}

// Out of line: it runs only when the material changed, and init stays small without it.
[[gnu::noinline]] void QuadCommand::generateMaterialID() {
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
