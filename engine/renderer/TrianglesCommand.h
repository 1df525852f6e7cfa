// TrianglesCommand - client-side indexed triangles drawn with one texture, program state and blend
// function. The renderer copies the vertices into its triangle batch in world space, rebases the
// indices onto their place there, and merges consecutive commands that share a non-zero material id.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/RenderCommand.h"

#include <cstdint>

namespace gale {

class GLProgramState;
struct RenderPass;

class TrianglesCommand : public RenderCommand {
public:
    /// Vertices and indices are borrowed; indices count from the first of these vertices.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        std::uint16_t* indices = nullptr;
        std::int64_t vertCount = 0;
        std::int64_t indexCount = 0;
    };

    TrianglesCommand();

    /// Stores the triangles and the model-view. The material id is recomputed only when the texture,
    /// the blend factors or the program-state pointer changed.
    void init(float globalOrder, std::uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& mv, std::uint32_t flags);

    /// Binds the texture on unit 0, sets the blend function and applies the program state for the pass.
    void useMaterial(const RenderPass& pass) const;

    /// 0 (never merged) when the program state carries uniform values, else the XXH32 of (program
    /// name, texture id, blend source, blend destination), as for quads.
    std::uint32_t getMaterialID() const { return _materialID; }
    std::uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    std::int64_t getVertexCount() const { return _triangles.vertCount; }
    std::int64_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }

private:
    std::uint32_t _materialID = 0;
    std::uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not retained: the issuing node keeps it
    BlendFunc _blendType = BlendFunc::DISABLE;
    Triangles _triangles;
    Mat4 _mv;
};

namespace detail {
/// The material id quads and triangles share: 0 for a null state or one with uniform values.
std::uint32_t materialIDFor(const GLProgramState* state, std::uint32_t textureID, const BlendFunc& blend);
} // namespace detail

} // namespace gale
