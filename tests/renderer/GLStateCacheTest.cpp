// The state cache's decisions checked against a recording fake of GL (no context needed).
#include "renderer/GLStateCache.h"

#include "support/GLRecorder.h"
#include "core/Mat4.h"
#include "renderer/Configuration.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale {
namespace {

using Calls = std::vector<std::string>;

class GLStateCacheTest : public ::testing::Test {
protected:
    // Each test starts from a forgotten cache, so calls from earlier tests cannot make the first
    // calls here look redundant; VAO support is on unless a test turns it off.
    void SetUp() override {
        GL::invalidateStateCache();
        setVAOSupport(true);
    }
    void TearDown() override { Configuration::destroyInstance(); }

    // Only the extension text matters: recording facts with or without the VAO extension decides
    // whether bindVAO reaches GL.
    static void setVAOSupport(bool supported) {
        detail::GPUFacts facts;
        facts.extensions = supported ? "GL_OES_vertex_array_object" : "";
        detail::recordGPUInfo(*Configuration::getInstance(), facts);
    }

    // Builds strings in the recorder's format, the name and then decimal arguments, e.g.
    // call("bindTexture", GL_TEXTURE_2D, 7).
    static std::string call(const char* name, unsigned a) { return std::string(name) + " " + std::to_string(a); }
    static std::string call(const char* name, unsigned a, unsigned b) {
        return call(name, a) + " " + std::to_string(b);
    }

    // The false flag records calls without sending them to GL.
    test::GLRecorder gl{false};
};

TEST_F(GLStateCacheTest, UseProgramSkipsRepeatsAndDeleteForgets) {
    GL::useProgram(5);
    GL::useProgram(5);
    // Deleting forgets the current program, so the same name used again reaches GL.
    GL::deleteProgram(5);
    GL::useProgram(5);
    EXPECT_EQ(gl.calls(), (Calls{call("useProgram", 5), call("deleteProgram", 5), call("useProgram", 5)}));
}

TEST_F(GLStateCacheTest, BlendOneZeroDisablesBlendingOnly) {
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl.calls(), (Calls{call("enable", GL_BLEND), call("blendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
    gl.clear();
    // ONE, ZERO is treated as no blending: GL_BLEND is disabled and blendFunc is not called.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(gl.calls(), (Calls{call("disable", GL_BLEND)}));
    gl.clear();
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(gl.calls().empty());
}

TEST_F(GLStateCacheTest, BindOnUnitOneThenUnitZeroActivatesAgain) {
    // The cache tracks the active unit and each unit's binding, so switching back to unit 0 costs
    // an activeTexture before the bind; the repeats afterwards are all answered from the cache.
    GL::bindTexture2DN(1, 7);
    GL::bindTexture2D(7);
    EXPECT_EQ(gl.calls(), (Calls{call("activeTexture", GL_TEXTURE1), call("bindTexture", GL_TEXTURE_2D, 7),
                                 call("activeTexture", GL_TEXTURE0), call("bindTexture", GL_TEXTURE_2D, 7)}));
    gl.clear();
    GL::bindTexture2D(7);
    GL::bindTexture2DN(1, 7);
    EXPECT_TRUE(gl.calls().empty());
}

TEST_F(GLStateCacheTest, DeleteTextureForgetsItOnEveryUnit) {
    GL::bindTexture2DN(0, 9);
    GL::bindTexture2DN(2, 9);
    GL::deleteTexture(9);
    gl.clear();
    // The GL name comes back for a new texture: both binds must reach GL.
    GL::bindTexture2DN(2, 9);
    GL::bindTexture2DN(0, 9);
    EXPECT_EQ(gl.count("bindTexture"), 2);
}

TEST_F(GLStateCacheTest, UnitOutOfRangeIsRefused) {
    // kMaxTextureUnits is one past the last valid unit; out-of-range units are dropped with no GL
    // call.
    GL::bindTexture2DN(GL::kMaxTextureUnits, 3);
    GL::bindTexture2DN(1000, 3);
    EXPECT_TRUE(gl.calls().empty());
}

TEST_F(GLStateCacheTest, EnableVertexAttribsUnbindsVAOAndTogglesOnlyChangedBits) {
    GL::bindVAO(4);
    gl.clear();
    // Enabling arrays first unbinds VAO 4, then enables each newly set bit.
    GL::enableVertexAttribs(0b111);
    EXPECT_EQ(gl.calls(), (Calls{call("bindVertexArrayOES", 0), call("enableVertexAttribArray", 0),
                                 call("enableVertexAttribArray", 1), call("enableVertexAttribArray", 2)}));
    gl.clear();
    GL::bindVAO(4);
    // Going from 0b111 to 0b101 disables only index 1.
    GL::enableVertexAttribs(0b101);
    EXPECT_EQ(gl.calls(), (Calls{call("bindVertexArrayOES", 4), call("bindVertexArrayOES", 0),
                                 call("disableVertexAttribArray", 1)}));
    gl.clear();
    GL::enableVertexAttribs(0b101);
    EXPECT_TRUE(gl.calls().empty());
}

TEST_F(GLStateCacheTest, WithoutVAOSupportBindVAODoesNothing) {
    setVAOSupport(false);
    // Without the extension, bindVAO is a no-op, so no unbind comes before the enable.
    GL::bindVAO(3);
    GL::enableVertexAttribs(1);
    EXPECT_EQ(gl.calls(), (Calls{call("enableVertexAttribArray", 0)}));
}

TEST_F(GLStateCacheTest, InvalidateForgetsEverything) {
    GL::useProgram(3);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::bindTexture2D(8);
    GL::enableVertexAttribs(1);
    gl.clear();

    GL::invalidateStateCache();
    EXPECT_TRUE(gl.calls().empty()) << "invalidating makes no GL call";

    GL::useProgram(3);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::bindTexture2D(8);
    // After invalidation every call reaches GL again, including enabling blend and activating unit
    // 0.
    EXPECT_EQ(gl.calls(), (Calls{call("useProgram", 3), call("enable", GL_BLEND), call("blendFunc", GL_SRC_ALPHA, GL_ONE),
                                 call("activeTexture", GL_TEXTURE0), call("bindTexture", GL_TEXTURE_2D, 8)}));
}

} // namespace
} // namespace gale
