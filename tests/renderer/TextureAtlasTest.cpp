/*
 * Exercises TextureAtlas against a live GL context: the index pattern it builds, which quad edits,
 * resizes and re-inits it refuses, how many draw calls it issues, which texels its quads show with
 * and without the OES map-buffer entry point, and what texture a BatchCommand binds. SetUp uploads
 * a 2 x 1 red/green texture that every test builds its atlas on. quad() makes a full-height strip,
 * and its left x doubles as a tag that tag() reads back to follow a quad as inserts and removals
 * shift it.
 */
#include "renderer/TextureAtlas.h"

#include "support/GLRecorder.h"
#include "support/RendererGLTest.h"
#include "TextureDraw.h"

#include "renderer/BatchCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gale {
namespace {

class TextureAtlasTest : public test::RendererGLTest {
protected:
    void SetUp() override {
        test::RendererGLTest::SetUp();
        // With GL unavailable the test is skipped before any texture exists, which is why TearDown
        // checks _texture for null.
        if (IsSkipped()) {
            return;
        }
        // A 2 x 1 texture: red on the left, green on the right.
        const std::vector<unsigned char> texels = {255, 0, 0, 255, 0, 255, 0, 255};
        _texture = new Texture2D();
        // 8 bytes are 2 texels of 4 RGBA bytes each.
        ASSERT_TRUE(_texture->initWithData(texels.data(), 8, PixelFormat::RGBA8888, 2, 1, Size::ZERO));
        _texture->setAliasTexParameters();
    }
    void TearDown() override {
        if (_texture) {
            _texture->release();
        }
        test::RendererGLTest::TearDown();
    }

    /// A quad over the clip-space rectangle sampling one texel column (u0..u1).
    static V3F_C4B_T2F_Quad quad(float x0, float x1, float u0, float u1) {
        V3F_C4B_T2F_Quad q = test::fullScreenQuad(x0, -1, x1, 1);
        q.tl.texCoords.u = q.bl.texCoords.u = u0;
        q.tr.texCoords.u = q.br.texCoords.u = u1;
        return q;
    }
    // Reads the top-left x, so quad(5, 5, ...) carries the tag 5.
    static float tag(const V3F_C4B_T2F_Quad& q) { return q.tl.vertices.x; }

    Texture2D* _texture = nullptr;
};

TEST_F(TextureAtlasTest, IndexPatternAndQuadBookkeeping) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 2));
    const std::vector<std::uint16_t> indices(atlas->getIndices(), atlas->getIndices() + 12);
    // Quad k owns vertices 4k..4k+3 and draws them as the triangles 4k, 4k+1, 4k+2 and 4k+3, 4k+2,
    // 4k+1. A capacity of 2 yields these 12 indices.
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
    atlas->release();

    atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 10));
    const V3F_C4B_T2F_Quad q5 = quad(5, 5, 0, 0);
    // On an empty atlas, writing index 5 raises the count to 6 (index + 1).
    atlas->updateQuad(&q5, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    atlas->updateQuad(&q5, 10); // outside the capacity: refused
    atlas->updateQuad(&q5, -1);
    EXPECT_EQ(atlas->getTotalQuads(), 6);

    const V3F_C4B_T2F_Quad q1 = quad(1, 1, 0, 0);
    // Inserting at 0 shifts every quad up, so the tag-5 quad moves from index 5 to index 6.
    atlas->insertQuad(&q1, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 7);
    EXPECT_EQ(tag(atlas->getQuads()[0]), 1.0f);
    EXPECT_EQ(tag(atlas->getQuads()[6]), 5.0f);
    // 9 is past the 7 quads in use, so the insert is refused even though the capacity is 10.
    atlas->insertQuad(&q1, 9); // beyond the quads in use: refused
    EXPECT_EQ(atlas->getTotalQuads(), 7);

    // Removal shifts the rest down, which brings the tag-5 quad back to index 5.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(tag(atlas->getQuads()[5]), 5.0f);
    atlas->removeQuadAtIndex(5); // the last one: only the count drops
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    // 5 now equals the count of 5, so nothing is removed.
    atlas->removeQuadAtIndex(5);
    EXPECT_EQ(atlas->getTotalQuads(), 5);

    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 7);
    // 7 + 4 = 11 exceeds the capacity of 10.
    atlas->increaseTotalQuadsWith(4); // past the capacity: refused
    EXPECT_EQ(atlas->getTotalQuads(), 7);

    EXPECT_TRUE(atlas->resizeCapacity(10));
    // Shrinking below the 7 quads in use clamps the count to the new capacity.
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxQuads + 1));
    EXPECT_EQ(atlas->getCapacity(), 4); // a refused resize keeps everything
    EXPECT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    // Entry 47 is the last of quad 7's six indices, which is 4 * 7 + 1 = 29. This shows the index
    // array was rebuilt for the new capacity of 8.
    EXPECT_EQ(atlas->getIndices()[7 * 6 + 5], 29);

    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    atlas->release();

    EXPECT_FALSE(TextureAtlas().initWithTexture(_texture, TextureAtlas::kMaxQuads + 1));

    // A second init replaces the first's arrays and GL objects (the leak checker sees any left over);
    // a refused one keeps them.
    atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 2));
    ASSERT_TRUE(atlas->initWithTexture(_texture, 3));
    // A null texture with a negative capacity is refused and leaves the second init's capacity and
    // texture in place.
    EXPECT_FALSE(atlas->initWithTexture(nullptr, -1));
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTexture(), _texture);
    // 17 = 2 * 6 + 5, the last index of quad 2, which is 4 * 2 + 1 = 9.
    EXPECT_EQ(atlas->getIndices()[17], 9); // the third quad: 8 9 10, 11 10 9
    atlas->release();
    expectNoGLError();
}

TEST_F(TextureAtlasTest, DrawsARunWithOneCall) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 6));
    for (int i = 0; i < 6; ++i) {
        const V3F_C4B_T2F_Quad q = quad(-1, 1, 0, 1);
        atlas->updateQuad(&q, i);
    }
    test::useQuadProgram();
    test::GLRecorder recorder(true);
    // Draws 3 quads starting at quad 2. That is 3 * 6 = 18 indices at a byte offset of 2 * 6 * 2
    // bytes (unsigned shorts) = 24, the values the next check expects.
    atlas->drawNumberOfQuads(3, 2);
    EXPECT_EQ(recorder.count("drawElements"), 1);
    EXPECT_EQ(recorder.count("drawElements " + std::to_string(GL_TRIANGLES) + " 18 " +
                             std::to_string(GL_UNSIGNED_SHORT) + " 24"),
              1);

    recorder.clear();
    // A draw of zero quads issues no call.
    atlas->drawNumberOfQuads(0, 0);
    // Start 4 plus 3 quads reaches 7, past the 6 quads of capacity.
    atlas->drawNumberOfQuads(3, 4); // reaches past the capacity: refused
    atlas->removeAllQuads();
    atlas->drawQuads();
    EXPECT_EQ(recorder.count("drawElements"), 0);

    auto* empty = new TextureAtlas();
    // A capacity of 0 is accepted, and drawing it issues no call.
    ASSERT_TRUE(empty->initWithTexture(_texture, 0));
    empty->drawQuads();
    EXPECT_EQ(recorder.count("drawElements"), 0);
    empty->release();
    atlas->release();
    expectNoGLError();
}

// Three quads of one texture side by side: one draw call, and the pixels of each quad are right.
// Drawn once through the mapped-buffer path and once with GL_OES_mapbuffer forced absent.
TEST_F(TextureAtlasTest, QuadsDrawTheirTexelsWithAndWithoutMapBuffer) {
    for (bool mapBuffer : {true, false}) {
        SCOPED_TRACE(mapBuffer ? "mapbuffer" : "no mapbuffer");
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        auto* atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(_texture, 4));
        // Left to right: red half, green half, an empty gap from x 0 to 0.5, then red again. The
        // pixel checks below take one point in each quarter of the width.
        const V3F_C4B_T2F_Quad quads[3] = {quad(-1, -0.5f, 0.0f, 0.5f), quad(-0.5f, 0, 0.5f, 1.0f),
                                           quad(0.5f, 1, 0.0f, 0.5f)};
        for (int i = 0; i < 3; ++i) {
            atlas->updateQuad(&quads[i], i);
        }
        test::useQuadProgram();
        {
            test::GLRecorder recorder(true);
            if (!mapBuffer) {
                // Clearing the entry point makes the atlas upload without mapping the buffer.
                detail::gl().mapBufferOES = nullptr;
            }
            atlas->drawQuads();
            EXPECT_EQ(recorder.count("drawElements"), 1);
            const bool vao = Configuration::getInstance()->supportsShareableVAO();
            // The map-buffer path is only counted when shareable VAOs are supported and the entry
            // point is present.
            EXPECT_EQ(recorder.count("mapBufferOES"), (vao && mapBuffer) ? 1 : 0);
            recorder.clear();
            atlas->drawQuads(); // unchanged quads: nothing is uploaded again
            EXPECT_EQ(recorder.count("mapBufferOES") + recorder.count("bufferSubData") + recorder.count("bufferData"), 0);
        }
        EXPECT_EQ(pixel(8, 32), (test::Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixel(24, 32), (test::Rgba{0, 255, 0, 255}));
        EXPECT_EQ(pixel(40, 32), (test::Rgba{0, 0, 0, 0}));
        EXPECT_EQ(pixel(56, 32), (test::Rgba{255, 0, 0, 255}));
        atlas->release();
    }
    expectNoGLError();
}

// A batch command carries the atlas texture's name and binds it, never texture 0.
TEST_F(TextureAtlasTest, BatchCommandBindsTheAtlasTexture) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(_texture, 1));
    const V3F_C4B_T2F_Quad q = quad(-1, 1, 0, 1);
    atlas->updateQuad(&q, 0);
    BatchCommand batch;
    batch.init(0, nullptr, BlendFunc::DISABLE, atlas, Mat4(), 0);
    EXPECT_EQ(batch.getTextureID(), _texture->getName());

    test::useQuadProgram();
    // Binding the atlas texture first means the check below only fails if execute binds texture 0
    // itself.
    GL::bindTexture2D(_texture->getName());
    {
        test::GLRecorder recorder(true);
        batch.execute();
        EXPECT_EQ(recorder.count("bindTexture " + std::to_string(GL_TEXTURE_2D) + " 0"), 0);
        EXPECT_EQ(recorder.count("drawElements"), 1);
    }
    atlas->release();
    expectNoGLError();
}

} // namespace
} // namespace gale
