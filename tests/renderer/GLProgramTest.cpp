/*
 * Tests GLProgram on a live context. Linking binds fixed attribute indices and collects user
 * uniforms, and compile and link errors are logged. Builtin matrices and time values are written
 * only when they change, and the normal matrix falls back to a transpose when the model-view
 * cannot be inverted. The description string has a fixed shape. The last test drives the
 * per-location value cache without GL. Programs come from buildProgram or new, and the test that
 * made each one releases it.
 */
#include "renderer/GLProgram.h"

#include "support/GLRecorder.h"
#include "support/RendererGLTest.h"
#include "support/TestSupport.h"
#include "core/Mat4.h"
#include "renderer/RenderPass.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace gale {
namespace {

using test::RendererGLTest;

// Each builtin matrix feeds gl_Position so the linker keeps all three active; an unused uniform
// would report location -1.
constexpr const char* kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() { v_color = a_color; gl_Position = GE_MVPMatrix * GE_MVMatrix * a_position + vec4(GE_NormalMatrix[0], 0.0); }
)";
// Both u_color elements and GE_alpha_value feed the output, so the array keeps size 2 and the
// builtin stays active.
constexpr const char* kFragment = R"(
uniform vec4 u_color[2];
uniform float GE_alpha_value;
varying vec4 v_color;
void main() { gl_FragColor = v_color * u_color[1] + u_color[0] * GE_alpha_value; }
)";

using test::LogLines;

using GLProgramTest = RendererGLTest;

TEST_F(GLProgramTest, LinksWithFixedAttributesAndUserUniforms) {
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    ASSERT_NE(program->getVertexAttrib("a_color"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);

    // The array reported as "u_color[0]" is stored under its bare name; "GE_" names are not user uniforms.
    const Uniform* color = program->getUniform("u_color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->size, 2);
    EXPECT_EQ(color->type, static_cast<std::uint32_t>(GL_FLOAT_VEC4));
    // The stored location is the array's base, the same one a lookup by the bare name returns.
    EXPECT_EQ(color->location, program->getUniformLocationForName("u_color"));
    EXPECT_EQ(program->getUniform("GE_alpha_value"), nullptr);
    EXPECT_NE(program->getUniformLocationForName("GE_alpha_value"), -1);

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<std::uint32_t>(current), program->getProgram()) << "updateUniforms makes it current";
    EXPECT_TRUE(expectNoGLError());
    program->release();
}

TEST_F(GLProgramTest, CompileAndLinkFailuresAreReportedWithTheInfoLog) {
    {
        LogLines log;
        auto* program = new GLProgram();
        // The fragment source lacks a semicolon, so compilation fails and init returns false.
        EXPECT_FALSE(program->initWithByteArrays(kVertex, "void main() { gl_FragColor = vec4(1.0) }"));
        EXPECT_TRUE(log.contains("failed to compile fragment shader"));
        program->release();
    }
    {
        // The fragment stage reads a varying the vertex stage never declares: a link error.
        LogLines log;
        auto* program = new GLProgram();
        ASSERT_TRUE(program->initWithByteArrays(
            "attribute vec4 a_position; void main() { gl_Position = a_position; }",
            "varying lowp vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
        // initWithByteArrays succeeds because each stage compiles alone; the mismatch only shows
        // at link, which then leaves no attributes recorded.
        EXPECT_FALSE(program->link());
        EXPECT_TRUE(log.contains("failed to link"));
        EXPECT_EQ(program->getVertexAttrib("a_position"), nullptr);
        program->release();
    }
    // Drains any GL error left pending by the failed builds before the fixture's own checks.
    glErrorsClear();
}

TEST_F(GLProgramTest, UnchangedBuiltinsMakeNoSecondGLCall) {
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    // With true, calls reach the context while being counted, so the uniform writes still happen.
    test::GLRecorder gl(true);
    Mat4 modelView;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &modelView);
    program->setUniformsForBuiltins(modelView);
    // The second call with the same matrix writes nothing, because the value cache finds the bytes
    // unchanged.
    program->setUniformsForBuiltins(modelView);
    // MV and MVP once each, the normal matrix once.
    EXPECT_EQ(gl.count("uniformMatrix4fv"), 2);
    EXPECT_EQ(gl.count("uniformMatrix3fv"), 1);
    Mat4::createTranslation(5.0f, 2.0f, 3.0f, &modelView);
    program->setUniformsForBuiltins(modelView);
    // Moving x changes MV and MVP, adding two more 4x4 writes for 4 in all.
    EXPECT_EQ(gl.count("uniformMatrix4fv"), 4);
    EXPECT_EQ(gl.count("uniformMatrix3fv"), 1) << "translation does not change the normal matrix";
    EXPECT_TRUE(expectNoGLError());
    program->release();
}

TEST_F(GLProgramTest, NormalMatrixIsInverseTransposeOrTransposeWhenSingular) {
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    const GLint location = program->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX);
    ASSERT_NE(location, -1);

    struct Case {
        const char* name;
        Mat4 modelView;
        float expected[9];
    };
    Mat4 scaled; // scale (2, 4, 8) with a shear term m[4] = 1 and a translation
    scaled.m[0] = 2.0f;
    scaled.m[5] = 4.0f;
    scaled.m[10] = 8.0f;
    scaled.m[4] = 1.0f;
    scaled.m[12] = 7.0f;
    Mat4 singular = scaled; // no z axis: cannot be inverted
    singular.m[10] = 0.0f;
    // inverse of [[2,1,0],[0,4,0],[0,0,8]] is [[0.5,-0.125,0],[0,0.25,0],[0,0,0.125]]; its transpose,
    // column-major, is the inverse read row by row.
    const Case cases[] = {
        {"invertible", scaled, {0.5f, -0.125f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.125f}},
        {"singular", singular, {2.0f, 1.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    // Only the upper-left 3x3 is used, so the translation m[12] has no effect; with m[10] zeroed
    // the determinant is 0 and the expected values are the plain transpose, column-major {2,1,0,
    // 0,4,0, 0,0,0}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program->setUniformsForBuiltins(c.modelView);
        GLfloat actual[9] = {};
        glGetUniformfv(program->getProgram(), location, actual);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(actual[i], c.expected[i], 1e-6f) << "element " << i;
        }
    }
    program->release();
}

TEST_F(GLProgramTest, TimeUniformsFollowThePassFrameTime) {
    GLProgram* program = buildProgram(
        "attribute vec4 a_position; void main() { gl_Position = a_position * GE_SinTime.w; }",
        "void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_NE(program, nullptr);
    // The shader reads only GE_SinTime, so the plain time uniform is inactive.
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), -1);
    RenderPass pass;
    pass.frameCount = 120;
    // Elapsed time is 120 × 1/60 = 2 s; the expected components are 2/8, 2/4, 2/2 and, for w,
    // sin(2).
    pass.animationInterval = 1.0 / 60; // two seconds of play
    program->setUniformsForBuiltins(Mat4::IDENTITY, pass);
    GLfloat sinTime[4] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_SIN_TIME), sinTime);
    EXPECT_FLOAT_EQ(sinTime[0], 0.25f);
    EXPECT_FLOAT_EQ(sinTime[1], 0.5f);
    EXPECT_FLOAT_EQ(sinTime[2], 1.0f);
    EXPECT_NEAR(sinTime[3], std::sin(2.0f), 1e-6f);
    program->release();
}

TEST_F(GLProgramTest, DescriptionNamesAddressProgramAndShaders) {
    GLProgram* program = buildProgram(kVertex, kFragment);
    ASSERT_NE(program, nullptr);
    // An address of eight or more uppercase hex digits comes first, then the program name, which
    // must match getProgram; both shader fields read 0 for a built program.
    const std::regex pattern(R"(<GLProgram = [0-9A-F]{8,} \| Program = (\d+), VertexShader = 0, FragmentShader = 0>)");
    std::smatch match;
    const std::string description = program->getDescription();
    ASSERT_TRUE(std::regex_match(description, match, pattern)) << description;
    EXPECT_EQ(std::stoul(match[1].str()), program->getProgram());
    program->release();
}

// The value cache works without GL: it only compares bytes.
TEST(GLProgramUniformCacheTest, ComparesOnlyWhatTheCacheHolds) {
    auto* program = new GLProgram();
    const float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float one = 1.0f;
    // Location -1 reports no update.
    EXPECT_FALSE(program->updateUniformLocation(-1, &one, sizeof(one)));
    EXPECT_TRUE(program->updateUniformLocation(3, &one, sizeof(one)));
    EXPECT_FALSE(program->updateUniformLocation(3, &one, sizeof(one)));
    EXPECT_TRUE(program->updateUniformLocation(3, four, sizeof(four))) << "a longer value than cached is new";
    EXPECT_FALSE(program->updateUniformLocation(3, four, sizeof(four)));
    EXPECT_FALSE(program->updateUniformLocation(3, &one, sizeof(one))) << "first 4 bytes unchanged";
    const float changed[4] = {1.0f, 2.0f, 3.0f, 5.0f};
    // A change in the last float is found because all 16 bytes are now cached and compared.
    EXPECT_TRUE(program->updateUniformLocation(3, changed, sizeof(changed)));
    program->release();
}

} // namespace
} // namespace gale
