// QuadCommand - a run of textured quads drawn with one texture, program state and blend function.
// The renderer copies the quads into its batch in world space (transforming them by the model-view,
// unless the issuing node keeps them in world space already) and merges consecutive commands that
// share a non-zero material id into one draw call.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/RenderCommand.h"

#include <cstddef>
#include <cstring>
#include <cstdint>

namespace gale {

class GLProgramState;
struct RenderPass;

class QuadCommand : public RenderCommand {
public:
    QuadCommand();

    /// Stores the quads (borrowed, in the node's space) and the model-view. The material id is
    /// recomputed only when the texture, the blend factors or the program-state pointer changed.
    /// Inline: every self-drawn sprite calls it each frame.
    void init(float globalOrder, std::uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, std::ptrdiff_t quadCount, const Mat4& mv, std::uint32_t flags) {
        RenderCommand::init(globalOrder, mv, flags);
        _quads = quads;
        _quadsCount = quadCount;
        _singleWorldQuad = quadCount == 1 && quads && _quadsInWorldSpace;
        _mv = mv;
        if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
            _glProgramState != glProgramState) {
            _textureID = textureID;
            _glProgramState = glProgramState;
            _blendType = blendType;
            generateMaterialID();
        }
    }

    /// Marks the quads as already in world space: the renderer copies them without transforming them.
    /// The model-view is still stored and given to the program state. Kept across init.
    void setQuadsInWorldSpace(bool inWorldSpace) {
        _quadsInWorldSpace = inWorldSpace;
        _singleWorldQuad = _quadsCount == 1 && _quads && inWorldSpace;
    }
    bool areQuadsInWorldSpace() const { return _quadsInWorldSpace; }
    /// One quad, present and in world space: a sprite's, which the renderer copies as it stands.
    bool isSingleWorldQuad() const { return _singleWorldQuad; }

    /// Copies the quads and moves their positions into world space by the model-view, as the
    /// renderer does for quads in a node's space (no division by w: model-view matrices are affine).
    static void transformQuads(const Mat4& mv, const V3F_C4B_T2F_Quad* source, V3F_C4B_T2F_Quad* target,
                               std::ptrdiff_t quadCount);

    /// True when the quad is an upright rectangle at one depth, as every sprite's quad is: its
    /// corners then share their products with the model-view.
    static bool isUprightRect(const V3F_C4B_T2F_Quad& quad) {
        const Vec3 &bl = quad.bl.vertices, &br = quad.br.vertices, &tl = quad.tl.vertices, &tr = quad.tr.vertices;
        return tl.x == bl.x && tr.x == br.x && br.y == bl.y && tr.y == tl.y && br.z == bl.z && tl.z == bl.z &&
               tr.z == bl.z;
    }

    /// Writes the positions of `source` moved by the model-view into `target`, leaving the target's
    /// colours and texture coordinates as they are. `upright` is isUprightRect(source). Each
    /// coordinate sums its products in the order m0*x + m4*y + m8*z + m12, so both forms give the
    /// results of the scalar product. Inline: a moving sprite runs it every frame.
    static void transformPositions(const Mat4& mv, const V3F_C4B_T2F_Quad& source, V3F_C4B_T2F_Quad& target,
                                   bool upright) {
        using Lanes = float __attribute__((vector_size(16)));
        Lanes column[4];
        std::memcpy(column, mv.m, sizeof(column));
        const auto store = [](Vec3& p, Lanes moved) {
            std::memcpy(&p.x, &moved, 2 * sizeof(float)); // x and y with one store
            p.z = moved[2];
        };
        if (upright) {
            const Vec3 &bl = source.bl.vertices, &br = source.br.vertices, &tl = source.tl.vertices;
            const Lanes left = column[0] * bl.x, right = column[0] * br.x;
            const Lanes bottom = column[1] * bl.y, top = column[1] * tl.y;
            const Lanes depth = column[2] * bl.z;
            store(target.bl.vertices, left + bottom + depth + column[3]);
            store(target.br.vertices, right + bottom + depth + column[3]);
            store(target.tl.vertices, left + top + depth + column[3]);
            store(target.tr.vertices, right + top + depth + column[3]);
            return;
        }
        const V3F_C4B_T2F* in[4] = {&source.tl, &source.bl, &source.tr, &source.br};
        V3F_C4B_T2F* out[4] = {&target.tl, &target.bl, &target.tr, &target.br};
        for (int i = 0; i < 4; ++i) {
            const Vec3& p = in[i]->vertices;
            store(out[i]->vertices, column[0] * p.x + column[1] * p.y + column[2] * p.z + column[3]);
        }
    }

    /// Binds the texture on unit 0, sets the blend function and applies the program state for the pass.
    void useMaterial(const RenderPass& pass) const;
    /// With no pass: identity projection and time 0.
    void useMaterial() const;

    /// The batching key: 0 (never merged) when the program state carries uniform values, else the
    /// XXH32 of (program name, texture id, blend source, blend destination).
    std::uint32_t getMaterialID() const { return _materialID; }
    std::uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    std::ptrdiff_t getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mv; }

private:
    void generateMaterialID();

    std::uint32_t _materialID = 0;
    std::uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not retained: the issuing node keeps it
    BlendFunc _blendType = BlendFunc::DISABLE;
    V3F_C4B_T2F_Quad* _quads = nullptr; // not owned
    std::ptrdiff_t _quadsCount = 0;
    bool _quadsInWorldSpace = false;
    bool _singleWorldQuad = false;
    Mat4 _mv;
};

} // namespace gale
