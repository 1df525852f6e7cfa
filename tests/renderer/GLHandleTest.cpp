// GL name owners: each name is deleted exactly once, through the function table, by whoever holds it
// last; a moved-from handle owns nothing. Recorded without forwarding, so the names need no context.
#include "renderer/GLHandle.h"

#include "support/GLRecorder.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace gale {
namespace {

TEST(GLHandleTest, EachNameIsDeletedOnceByItsLastOwner) {
    GL::invalidateStateCache();
    test::GLRecorder gl(false);
    {
        GLBuffer first(7);
        GLBuffer second(std::move(first));
        EXPECT_EQ(first.get(), 0u);
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 7u);

        GLBuffer other(8);
        other = std::move(second); // 8 goes, 7 moves in
        EXPECT_EQ(gl.calls(), (std::vector<std::string>{"deleteBuffers 1 8"}));
        other.reset(9); // 7 goes
        EXPECT_EQ(gl.count("deleteBuffers 1 7"), 1);
        other = std::move(other); // self-move keeps the name
        EXPECT_EQ(other.get(), 9u);
    }
    EXPECT_EQ(gl.count("deleteBuffers"), 3);
    EXPECT_EQ(gl.count("deleteBuffers 1 9"), 1);
}

TEST(GLHandleTest, TexturesAndShadersGoThroughTheirOwnCalls) {
    GL::invalidateStateCache();
    test::GLRecorder gl(false);
    GL::bindTexture2D(5);
    { GLTexture texture(5); }
    { GLShader shader(6); }
    { GLTexture none; }
    EXPECT_EQ(gl.count("deleteTextures 1 5"), 1);
    EXPECT_EQ(gl.count("deleteShader 6"), 1);
    EXPECT_EQ(gl.count("delete"), 2) << "name 0 owns nothing";
    // The state cache forgot the deleted texture: binding the name again reaches GL.
    gl.clear();
    GL::bindTexture2D(5);
    EXPECT_EQ(gl.count("bindTexture"), 1);
}

} // namespace
} // namespace gale
