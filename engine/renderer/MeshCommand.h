// MeshCommand - an indexed 3-D mesh drawn from its own GL buffers with its own depth and culling
// state, optional skinning rows and the pass's lights. The renderer sets consecutive mesh commands of
// one material up once (preBatchDraw), draws each (batchDraw) and restores GL when the run ends
// (postBatchDraw); a command that skips batching draws alone through execute.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "core/Vec4.h"
#include "renderer/GLHandle.h"
#include "renderer/RenderCommand.h"

#include <cstdint>

namespace gale {

class GLProgramState;
struct RenderPass;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();

    /// Stores what the draw uses. The buffers are GL names the caller owns; the program state is
    /// borrowed (the issuing node keeps it). A change of buffers or program state drops the vertex
    /// array object built for the old ones.
    void init(float globalZOrder, std::uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              std::uint32_t vertexBuffer, std::uint32_t indexBuffer, std::uint32_t primitive, std::uint32_t indexFormat,
              std::int64_t indexCount, const Mat4& mv, std::uint32_t flags);

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(std::uint32_t cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    /// Written to "u_color" at each draw.
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    /// Skinning rows (4 floats each, borrowed until the frame is drawn); size 0 or null: no skinning.
    void setMatrixPalette(const float* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    /// Lights whose flag shares a bit with the mask light the mesh.
    void setLightMask(std::uint32_t lightMask) { _lightMask = lightMask; }

    /// Binds the texture, blending and buffers (or the vertex array object, built on first use).
    void preBatchDraw();
    /// Applies the render state, the program and its uniforms and the lights, then draws. The render
    /// state stays applied until postBatchDraw.
    void batchDraw(const RenderPass& pass);
    /// Restores the render state and unbinds the buffers or the vertex array object.
    void postBatchDraw();
    /// The whole draw on its own, GL state restored afterwards.
    void execute(const RenderPass& pass);

    /// Equal ids share one set-up: program state, texture, blending and both buffers are the same.
    std::uint32_t getMaterialID() const { return _materialID; }
    std::int64_t getIndexCount() const { return _indexCount; }
    std::uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const Mat4& getModelView() const { return _mv; }

private:
    void buildVAO();
    void releaseVAO();
    void applyRenderState();
    void restoreRenderState();
    void setUniforms();
    void setLightUniforms(const RenderPass& pass);
    void draw();

    std::uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not retained
    BlendFunc _blendType = BlendFunc::DISABLE;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const float* _matrixPalette = nullptr; // not owned; vec4 rows
    int _matrixPaletteSize = 0;            // in vec4 rows
    std::uint32_t _materialID = 0;
    GLVertexArray _vao;                    // only with vertex array object support
    std::uint32_t _vertexBuffer = 0;       // the caller's
    std::uint32_t _indexBuffer = 0;        // the caller's
    std::uint32_t _primitive = 0x0004;     // GL_TRIANGLES
    std::uint32_t _indexFormat = 0x1403;   // GL_UNSIGNED_SHORT
    std::int64_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    std::uint32_t _cullFace = 0x0405; // GL_BACK
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    bool _savedCullFace = false;
    bool _savedDepthTest = false;
    bool _savedDepthWrite = false;
    Mat4 _mv;
    std::uint32_t _lightMask = 0xFFFFFFFFu;
};

} // namespace gale
