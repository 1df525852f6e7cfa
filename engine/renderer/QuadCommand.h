// QuadCommand - a run of textured quads drawn with one texture, program state and blend function.
// The renderer copies the quads into its batch in world space (transforming them by the model-view,
// unless the issuing node keeps them in world space already) and merges consecutive commands that
// share a non-zero material id into one draw call.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/RenderCommand.h"

#include <cstddef>
#include <cstdint>

namespace gale {

class GLProgramState;
struct RenderPass;

class QuadCommand : public RenderCommand {
public:
    QuadCommand();

    /// Stores the quads (borrowed, in the node's space) and the model-view. The material id is
    /// recomputed only when the texture, the blend factors or the program-state pointer changed.
    void init(float globalOrder, std::uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, std::ptrdiff_t quadCount, const Mat4& mv, std::uint32_t flags);

    /// Marks the quads as already in world space: the renderer copies them without transforming them.
    /// The model-view is still stored and given to the program state. Kept across init.
    void setQuadsInWorldSpace(bool inWorldSpace) { _quadsInWorldSpace = inWorldSpace; }
    bool areQuadsInWorldSpace() const { return _quadsInWorldSpace; }

    /// Copies the quads and moves their positions into world space by the model-view, as the
    /// renderer does for quads in a node's space (no division by w: model-view matrices are affine).
    static void transformQuads(const Mat4& mv, const V3F_C4B_T2F_Quad* source, V3F_C4B_T2F_Quad* target,
                               std::ptrdiff_t quadCount);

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
    Mat4 _mv;
};

} // namespace gale
