/*
 * Tests the program cache on a live GL context from the RendererGLTest fixture. Every builtin
 * program must link with its fixed attribute indices and a projection uniform, and programs are
 * built on first lookup and then shared. Each builtin exposes the uniforms and types its stages
 * declare, and lit programs still compile with zero lights. The distance-field program's output
 * alpha must match a smoothstep worked out on the CPU. The cache is a singleton shared by the
 * tests; one test destroys and remakes it to start from an empty cache.
 */
#include "renderer/GLProgramCache.h"

#include "support/RendererGLTest.h"
#include "core/Mat4.h"
#include "renderer/internal/BuiltinShaders.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gale {
namespace {

using GLProgramCacheTest = test::RendererGLTest;

// Looking up each key by index builds any program not yet cached; a reference count of 1 means the
// cache is its only owner, since the test takes no reference.
TEST_F(GLProgramCacheTest, EveryBuiltinLinksWithItsAttributesAndBuiltins) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int type = 0; type < kBuiltinProgramCount; ++type) {
        const std::string key = kBuiltinProgramKeys[type];
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->getReferenceCount(), 1u);
        // Attribute indices are fixed per name across all builtins (position 0, color 1, texCoord
        // 2, normal 6), so vertex setup can use constants; optional attributes are checked only
        // where the program has them.
        ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
        EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
        if (const VertexAttrib* texCoord = program->getVertexAttrib("a_texCoord")) {
            EXPECT_EQ(texCoord->index, 2u);
        }
        if (const VertexAttrib* color = program->getVertexAttrib("a_color")) {
            EXPECT_EQ(color->index, 1u);
        }
        if (const VertexAttrib* normal = program->getVertexAttrib("a_normal")) {
            EXPECT_EQ(normal->index, 6u);
        }
        // Every program places its vertices with one of the projection built-ins.
        const bool usesProjection = program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX) != -1;
        const bool usesMVP = program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX) != -1;
        // A location of -1 means the linker found no active uniform for that builtin.
        EXPECT_TRUE(usesProjection || usesMVP);
    }
    // An unknown key returns null rather than building anything.
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    EXPECT_TRUE(cache->loadDefaultGLPrograms()); // all stored: nothing left to build, nothing failed
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(GLProgramCacheTest, ABuiltinIsBuiltOnceOnItsFirstUse) {
    // Dropping the shared cache first makes sure the lookup below has to compile and link, which
    // earlier tests may already have done.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::makeInstance(); // a new cache holds no program yet
    GLProgram* first = cache->getGLProgram(kShaderLabelOutline);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->getProgram(), 0u);
    // The second lookup returns the stored pointer without adding a reference, as the count of 1
    // shows.
    EXPECT_EQ(cache->getGLProgram(kShaderLabelOutline), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(GLProgramCacheTest, ProgramsTakeTheInputsTheirStagesName) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The NoMVP variants take only the projection matrix, so the MVP location must be absent (-1).
    for (const char* key : {kShaderPositionTextureColorNoMVP, kShaderPositionColorNoMVP}) {
        SCOPED_TRACE(key);
        const GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
        EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    }

    GLProgram* alphaTest = cache->getGLProgram(kShaderPositionTextureColorAlphaTest);
    // GE_-prefixed names are builtins: they are kept out of the user uniform list yet still given
    // a location by the linker.
    EXPECT_EQ(alphaTest->getUniform("GE_alpha_value"), nullptr);
    EXPECT_NE(alphaTest->getUniformLocationForName("GE_alpha_value"), -1);

    GLProgram* skin = cache->getGLProgram(kShader3DSkinPositionNormalTexture);
    ASSERT_NE(skin->getUniform("u_matrixPalette"), nullptr);
    // An array uniform reports its element count as its size.
    EXPECT_EQ(skin->getUniform("u_matrixPalette")->size, 180);
    EXPECT_NE(skin->getVertexAttrib("a_blendWeight"), nullptr);
    EXPECT_NE(skin->getVertexAttrib("a_blendIndex"), nullptr);

    struct Case {
        const char* key;
        const char* uniform;
        std::uint32_t type;
    };
    // Each row names a program, one uniform its stages declare and the GL type the linker must
    // report for it; a null lookup fails the row before the type is read.
    const Case cases[] = {
        {kShaderPositionTextureUColor, "u_color", GL_FLOAT_VEC4},
        {kShaderPositionUColor, "u_pointSize", GL_FLOAT},
        {kShaderLabelDFGlow, "u_effectColor", GL_FLOAT_VEC4},
        {kShaderLabelOutline, "u_textColor", GL_FLOAT_VEC4},
        {kShader3DPositionNormal, "u_PointLightSourcePosition", GL_FLOAT_VEC3},
        {kShader3DPositionNormal, "u_SpotLightSourceInnerAngleCos", GL_FLOAT},
        {kShader3DPositionNormalTexture, "u_DirLightSourceColor", GL_FLOAT_VEC3},
        {kShader3DPositionNormalTexture, "u_AmbientLightSourceColor", GL_FLOAT_VEC3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.uniform);
        const Uniform* uniform = cache->getGLProgram(c.key)->getUniform(c.uniform);
        ASSERT_NE(uniform, nullptr);
        EXPECT_EQ(uniform->type, c.type);
    }
}

TEST_F(GLProgramCacheTest, LitProgramsCompileWithAnyLightCount) {
    // The default macro text defines one light of each kind, each define wrapped in newlines.
    EXPECT_EQ(GLProgramCache::getInstance()->getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define MAX_SPOT_LIGHT_NUM 1 \n");
    // With no lights the lit stages reduce to u_color (times the texture).
    const std::string none = "\n#define MAX_DIRECTIONAL_LIGHT_NUM 0 \n\n#define MAX_POINT_LIGHT_NUM 0 \n\n"
                             "#define MAX_SPOT_LIGHT_NUM 0 \n";
    // These three builtin indices are rebuilt from their raw sources with all three maxima set to
    // 0, so the stages must compile with no lights; the ambient colour and the normal matrix are
    // then expected to be inactive.
    for (int type = 19; type <= 21; ++type) {
        SCOPED_TRACE(kBuiltinProgramKeys[type]);
        const detail::BuiltinProgramSource& sources = detail::kBuiltinProgramSources[type];
        const std::string vertex = detail::joinShaderParts(none, sources.vertex);
        const std::string fragment = detail::joinShaderParts(none, sources.fragment);
        GLProgram* program = buildProgram(vertex.c_str(), fragment.c_str());
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getUniform("u_color"), nullptr);
        EXPECT_EQ(program->getUniform("u_AmbientLightSourceColor"), nullptr);
        EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), -1);
        // The program came from buildProgram rather than from the cache, so the test releases it.
        program->release();
    }
}

// Draws a full-frame quad with the distance-field program and a 1x1 texture of the given alpha.
TEST_F(GLProgramCacheTest, DistanceFieldEdgeFollowsSmoothstep) {
    // Sampling a 1x1 texture with GL_NEAREST gives every fragment the same distance value, so
    // checking the centre pixel is enough.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kShaderLabelDFNormal);
    ASSERT_NE(program, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    // Alpha 128 is the distance the expected value below is computed from; the colour channels
    // play no part.
    const unsigned char texel[4] = {0, 0, 0, 128};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The text colour is red at alpha 0.5, so red comes out at 255, green at 0, and the edge alpha
    // is scaled by 0.5.
    program->setUniformLocationWith4f(program->getUniform("u_textColor")->location, 1.0f, 0.0f, 0.0f, 0.5f);
    const GLfloat positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLubyte colors[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // Bits 0 to 2 enable position, color and texCoord, the indices passed to glVertexAttribPointer
    // below.
    GL::enableVertexAttribs(0b111);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // ONE, ZERO writes the fragment unblended, so the framebuffer alpha equals the shader's output
    // alpha.
    GL::blendFunc(GL_ONE, GL_ZERO);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Disabling the arrays again stops later draws from reading these stack arrays.
    GL::enableVertexAttribs(0);

    // Worked through: d = 128/255 ≈ 0.50196, t = (0.50196 − 0.46) / 0.08 ≈ 0.5245, and smoothstep
    // t²(3 − 2t) ≈ 0.5367. Times the 0.5 text alpha that gives ≈ 0.2684, about 68 of 255; the
    // check allows ±2.
    const float d = 128.0f / 255.0f;
    const float t = (d - 0.46f) / 0.08f;
    const float expectedAlpha = t * t * (3.0f - 2.0f * t) * 0.5f;
    const test::Rgba p = pixel(width() / 2, height() / 2);
    EXPECT_NEAR(p.r, 255, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.a, std::lround(expectedAlpha * 255.0f), 2);
    // GL::deleteTexture also drops the name from the state cache, which a raw glDeleteTextures
    // would not.
    GL::deleteTexture(texture);
    EXPECT_TRUE(expectNoGLError());
}

// destroyInstance with no cache alive must do nothing, even when called twice.
TEST_F(GLProgramCacheTest, DestroyWithoutInstanceIsSafe) {
    GLProgramCache::destroyInstance();
    GLProgramCache::destroyInstance();
}

} // namespace
} // namespace gale
