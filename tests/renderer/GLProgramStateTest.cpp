/*
 * Tests GLProgramState, the per-program holder of uniform values, callbacks and vertex attribute
 * pointers that apply writes into GL. getOrCreateWithGLProgramName returns one shared state per
 * cached program. The tests check that apply makes the program current and writes set values,
 * enables only attributes given a pointer, and binds sampler textures in the right order. They
 * also check that a stored value replaces a callback. A GLRecorder constructed with true wraps the
 * apply calls, so the exact GL calls can be checked while they still take effect on the fixture's
 * context.
 */
#include "renderer/GLProgramState.h"

#include "support/GLRecorder.h"
#include "support/RendererGLTest.h"
#include "core/Mat4.h"
#include "core/Vec4.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace gale {
namespace {

using GLProgramStateTest = test::RendererGLTest;

TEST_F(GLProgramStateTest, OneSharedStatePerProgram) {
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The count of 1 shows the shared cache holds the only reference; the second lookup added
    // none.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(a->getUniforms().empty()) << "no user uniforms, so its quads can batch";
    // A program name the cache cannot find yields no state.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);

    GLProgramState* uColor = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureUColor);
    // Only u_color counts as a user uniform here; GE_ builtins are not listed.
    EXPECT_EQ(uColor->getUniforms().size(), 1u);
}

TEST_F(GLProgramStateTest, Vec4UniformIsWrittenOnApply) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureUColor);
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", Vec4{0.25f, 0.5f, 0.75f, 1.0f});
    // Setting a uniform the program lacks is ignored and creates no entry, as the next line
    // checks.
    state->setUniformVec4("u_noSuchUniform", Vec4{9.0f, 9.0f, 9.0f, 9.0f});
    EXPECT_EQ(state->getUniformValue("u_noSuchUniform"), nullptr);
    // apply makes the program current and writes the stored vec4; the GL queries below read both
    // back.
    state->apply(Mat4::IDENTITY);

    GLProgram* program = state->getGLProgram();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<std::uint32_t>(current), program->getProgram());
    GLfloat color[4] = {};
    glGetUniformfv(program->getProgram(), program->getUniform("u_color")->location, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(GLProgramStateTest, AttributesAreEnabledOnlyWhenSet) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColor);
    ASSERT_NE(state, nullptr);
    test::GLRecorder gl(true);
    // With no attribute pointer set, apply touches neither the attribute arrays nor the VAO
    // binding.
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(gl.count("enableVertexAttribArray"), 0);
    EXPECT_EQ(gl.count("bindVertexArrayOES"), 0);
    EXPECT_EQ(gl.count("vertexAttribPointer"), 0);

    static const GLfloat positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, false, 0, positions);
    // The unknown attribute name is ignored, so only bit 0 (a_position at index 0) ends up in the
    // flags.
    state->setVertexAttribPointer("a_noSuchAttribute", 3, GL_FLOAT, false, 0, positions);
    gl.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u);
    EXPECT_EQ(gl.count("enableVertexAttribArray 0"), 1);
    EXPECT_EQ(gl.count("vertexAttribPointer 0 3"), 1);
    // Resetting the enabled mask keeps an attribute that points at this test's static array from
    // staying enabled into later tests.
    GL::enableVertexAttribs(0);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(GLProgramStateTest, SamplerSetsItsUnitThenBindsItsTextureThere) {
    // A custom program whose only uniform is the sampler u_mask.
    GLProgram* program = buildProgram("attribute vec4 a_position; void main() { gl_Position = a_position; }",
                                      "uniform sampler2D u_mask; void main() { gl_FragColor = texture2D(u_mask, "
                                      "vec2(0.5)); }");
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    program->release(); // the state holds it now
    GLuint texture = 0;
    glGenTextures(1, &texture);

    UniformValue* mask = state->getUniformValue("u_mask");
    ASSERT_NE(mask, nullptr);
    // With unit 3, the call order must be uniform1i setting the sampler to 3, then
    // activeTexture(GL_TEXTURE3), then the bind on that unit.
    mask->setTexture(texture, 3);
    test::GLRecorder gl(true);
    state->applyUniforms();

    const GLint location = program->getUniform("u_mask")->location;
    const auto& calls = gl.calls();
    const auto setUnit = std::find(calls.begin(), calls.end(), "uniform1i " + std::to_string(location) + " 3");
    const auto activate = std::find(calls.begin(), calls.end(), "activeTexture " + std::to_string(GL_TEXTURE3));
    const auto bind = std::find(calls.begin(), calls.end(), "bindTexture " + std::to_string(GL_TEXTURE_2D) + " " +
                                                                std::to_string(texture));
    ASSERT_NE(setUnit, calls.end());
    ASSERT_NE(activate, calls.end());
    ASSERT_NE(bind, calls.end());
    // Positions in the recorded list stand for call order.
    EXPECT_LT(setUnit, activate);
    EXPECT_LT(activate, bind);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), location, &unit);
    EXPECT_EQ(unit, 3);
    GL::deleteTexture(texture);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(GLProgramStateTest, CallbackReplacesTheValueUntilAValueIsSet) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureUColor);
    ASSERT_NE(state, nullptr);
    int calls = 0;
    // The callback writes red itself and counts how often apply invokes it.
    state->setUniformCallback("u_color", [&calls](GLProgram* program, Uniform* uniform) {
        ++calls;
        program->setUniformLocationWith4f(uniform->location, 1.0f, 0.0f, 0.0f, 1.0f);
    });
    state->apply(Mat4::IDENTITY);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 2);
    // Setting a plain value replaces the callback, so the third apply leaves the count at 2 and
    // writes green.
    state->setUniformVec4("u_color", Vec4{0.0f, 1.0f, 0.0f, 1.0f});
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, 2);
    GLfloat color[4] = {};
    GLProgram* program = state->getGLProgram();
    glGetUniformfv(program->getProgram(), program->getUniform("u_color")->location, color);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
}

// Two destroyInstance calls in a row must both be harmless.
TEST(GLProgramStateCacheTest, DestroyWithoutInstanceIsSafe) {
    GLProgramStateCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
}

} // namespace
} // namespace gale
