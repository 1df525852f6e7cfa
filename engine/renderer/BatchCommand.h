// BatchCommand - draws the quads of one texture atlas with a program, a texture and a blend function.
// The renderer flushes its batches and then runs it.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/RenderCommand.h"

#include <cstdint>

namespace gale {

class GLProgram;
struct RenderPass;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override = default;

    /// Stores the program, blend function, atlas (all borrowed) and a copy of the matrix.
    void init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, std::uint32_t flags);
    /// Uses the program with the stored matrix and the pass for the built-ins, binds the texture, sets
    /// the blend function and draws the atlas quads.
    void execute(const RenderPass& pass);
    /// With no pass: identity projection and time 0.
    void execute();

    std::uint32_t getTextureID() const { return _textureID; }
    GLProgram* getGLProgram() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

private:
    std::uint32_t _textureID = 0;
    GLProgram* _shader = nullptr; // not retained
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr; // not retained
    Mat4 _mv;
};

} // namespace gale
