// TextureDraw - draws a texture over the whole frame buffer with nearest filtering, through a
// one-quad atlas and the projection-only textured program, so a test can read its texels back.
#pragma once

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gale::test {

/// A quad over clip space: the texture's first row at the top, white vertex colour.
inline V3F_C4B_T2F_Quad fullScreenQuad(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
    const Color4B white(255, 255, 255, 255);
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x0, y1, 0), white, Tex2F{0, 0}};
    quad.bl = {Vec3(x0, y0, 0), white, Tex2F{0, 1}};
    quad.tr = {Vec3(x1, y1, 0), white, Tex2F{1, 0}};
    quad.br = {Vec3(x1, y0, 0), white, Tex2F{1, 1}};
    return quad;
}

/// Makes the projection-only textured program current.
inline void useQuadProgram() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kShaderPositionTextureColorNoMVP);
    program->use();
    program->setUniformsForBuiltins();
}

/// Draws the texture (aliased first) over the whole frame buffer.
inline void drawFullScreen(Texture2D* texture) {
    texture->setAliasTexParameters();
    useQuadProgram();
    auto* atlas = new TextureAtlas();
    atlas->initWithTexture(texture, 1);
    const V3F_C4B_T2F_Quad quad = fullScreenQuad();
    atlas->updateQuad(&quad, 0);
    atlas->drawQuads();
    atlas->release();
}

} // namespace gale::test
