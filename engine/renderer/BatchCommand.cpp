/*
 * Records at init everything one atlas draw needs: the program, the blend function, the atlas, the
 * GL name of the atlas texture and a copy of the model-view matrix. execute replays it by setting
 * the program, the texture and the blend state, then drawing the quads.
 */
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gale {

BatchCommand::BatchCommand() { _type = Type::BATCH; }

void BatchCommand::init(float globalZOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, std::uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // The texture name is read once here, so a later texture change on the atlas is not seen until
    // init runs again. A null atlas or texture stores 0, which binds no texture.
    _textureID = texture ? texture->getName() : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() { execute(RenderPass::none()); }

void BatchCommand::execute(const RenderPass& pass) {
    if (_shader) {
        // The program must be current before its built-in uniforms are written.
        _shader->use();
        _shader->setUniformsForBuiltins(_mv, pass);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_textureAtlas) {
        _textureAtlas->drawQuads();
    }
}

} // namespace gale
