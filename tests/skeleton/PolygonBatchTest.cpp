// The polygon batch on its own: what it gathers, when it flushes (texture change, full arrays) and what
// it refuses, counted in the renderer's draw statistics.
#include "NodeFixture.h"

#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "skeleton/PolygonBatch.h"

namespace skel::test {
namespace {

// Drives a PolygonBatch directly against the director's renderer. A shader program is applied and
// the draw statistics are cleared, then quads are added one at a time while a table of steps
// checks the draw count and the gathered vertices after each add. The batch draws what it holds
// before taking triangles that would overflow it or that use another texture, and it refuses a
// polygon larger than its whole capacity. A final pair of flushes shows that flushing an empty
// batch draws nothing.
class PolygonBatchTest : public SkeletonNodeTest {};

constexpr float kQuad[8] = {0, 0, 0, 8, 8, 8, 8, 0};
constexpr float kUVs[8] = {0, 1, 0, 0, 1, 0, 1, 1};
constexpr int kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

TEST_F(PolygonBatchTest, FlushesBeforeATextureChangeOrAnOverflowAndRefusesWhatNeverFits) {
    gale::Texture2D* a = gale::test::textureFromPixels("a", 1, 1, {255, 0, 0, 255});
    gale::Texture2D* b = gale::test::textureFromPixels("b", 1, 1, {0, 255, 0, 255});
    gale::Renderer* renderer = _director->getRenderer();
    gale::GLProgramState::getOrCreateWithGLProgramName(gale::kShaderPositionTextureColor)->apply(gale::Mat4());
    renderer->clearDrawStats();

    // Capacities of 0 and 65537 vertices are both refused with null.
    EXPECT_EQ(PolygonBatch::createWithCapacity(0), nullptr);
    EXPECT_EQ(PolygonBatch::createWithCapacity(65537), nullptr);
    PolygonBatch* batch = PolygonBatch::createWithCapacity(8); // two quads, 24 indices
    ASSERT_NE(batch, nullptr);
    batch->setRenderer(renderer);
    const gale::Color4B white(255, 255, 255, 255);

    struct Step {
        const char* name;
        gale::Texture2D* texture;
        int floats;
        long long drawsAfter, verticesGathered;
    };
    const Step steps[] = {{"first quad", a, 8, 0, 4},
                          {"second quad fills the batch", a, 8, 0, 8},
                          {"a third overflows: flush first", a, 8, 1, 4},
                          {"another texture: flush first", b, 8, 2, 4},
                          {"larger than the whole batch: refused", b, 18, 2, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::vector<float> vertices(kQuad, kQuad + 8), uvs(kUVs, kUVs + 8);
        // floats counts vertex components, two per vertex. 8 floats is one quad of 4 vertices. 18
        // floats is 9 vertices, more than the 8 this batch can hold, so that add is refused.
        // Resizing pads the arrays with zeros.
        vertices.resize(static_cast<std::size_t>(s.floats));
        uvs.resize(static_cast<std::size_t>(s.floats));
        batch->add(s.texture, vertices.data(), uvs.data(), s.floats, kQuadTriangles, 6, white);
        EXPECT_EQ(renderer->getDrawnBatches(), s.drawsAfter);
        EXPECT_EQ(batch->getVerticesCount(), s.verticesGathered);
    }
    // The refused add left the batch as it was, so this quad joins the 4 vertices already gathered
    // for b: 8 vertices and 12 triangle indices.
    batch->add(b, kQuad, kUVs, 8, kQuadTriangles, 6, white);
    EXPECT_EQ(batch->getTrianglesCount(), 12);
    batch->flush();
    batch->flush(); // nothing gathered: no draw
    // There are three draws: 8 vertices at the overflow, 4 at the texture change and 8 at the
    // flush, which gives the 20 vertices checked below.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 8 + 4 + 8);
    EXPECT_TRUE(expectNoGLError());
}

} // namespace
} // namespace skel::test
