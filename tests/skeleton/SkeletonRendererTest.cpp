// The skeleton node drawing on the headless GL context: the figure's parts where its bones put them at
// two animation times, batching by texture and blend mode, colours and premultiplied alpha, the
// bounding box, attachments larger than the default buffers, and files that fail to load.
#include "NodeFixture.h"

#include "skeleton/Attachment.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Slot.h"
#include "support/PrintTo.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <sstream>

namespace skel::test {
namespace {

using gale::test::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};

struct Probe {
    const char* name;
    int x, y; // scene points; the figure stands at (24, 8)
    Rgba want;
};

class SkeletonRendererTest : public SkeletonNodeTest {
protected:
    void expectProbes(std::initializer_list<Probe> probes) {
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            EXPECT_PRED2(nearRgb, at(p.x, p.y), p.want) << ::testing::PrintToString(at(p.x, p.y));
        }
    }
    static skSlot* slot(SkeletonAnimation* node, const char* name) {
        skSkeleton* skeleton = node->getSkeleton();
        return skeleton->slots[skSkeletonData_findSlotIndex(skeleton->data, name)];
    }
};

TEST_F(SkeletonRendererTest, FigurePartsAppearWhereTheBonesPutThemAtTwoAnimationTimes) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->setAnimation(0, "wave", true), nullptr);
    // Buffers some earlier GL work left bound: the batch draws from client memory, so it must unbind them.
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    const std::vector<std::uint8_t> junk(64, 0x7f);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(junk.size()), junk.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(junk.size()), junk.data(), GL_STATIC_DRAW);
    runWith(node); // t = 0: the arm points right
    // The glow is green drawn additively over the red body: yellow.
    expectProbes({{"body", 24, 22, kRed},
                  {"glow over body", 24, 14, kYellow},
                  {"arm", 36, 28, kWhite},
                  {"hat", 24, 34, kYellow},
                  {"above the arm", 24, 41, kBlack},
                  {"right of the body", 31, 12, kBlack}});
    // Body, then the additive glow, then the arm (one page, normal), then the hat's page.
    EXPECT_EQ(drawCalls(), 4);

    _driver.step(4); // t = 1: the arm has turned up by 90 degrees
    expectProbes({{"body", 24, 22, kRed},
                  {"glow over body", 24, 14, kYellow},
                  {"where the arm was", 36, 28, kBlack},
                  {"arm raised", 24, 41, kWhite},
                  {"hat over the arm", 24, 34, kYellow}});
    EXPECT_TRUE(expectNoGLError());
    glDeleteBuffers(2, buffers);
}

TEST_F(SkeletonRendererTest, BatchFlushesOnlyOnTextureOrBlendChange) {
    struct Case {
        const char* name;
        std::vector<const char*> hidden;
        long long drawCalls;
    };
    // Draw order: body (page 1), glow (page 1, additive), arm (page 1), hat (page 2).
    const Case cases[] = {{"every part", {}, 4},
                          {"no glow: body and arm share one run", {"s_glow"}, 2},
                          {"no hat", {"s_hat"}, 3},
                          {"one page, normal blending", {"s_glow", "s_hat"}, 1},
                          {"nothing to draw", {"s_body", "s_glow", "s_arm", "s_hat"}, 0}};
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    runWith(node);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < node->getSkeleton()->slotsCount; ++i) {
            skSlot_setToSetupPose(node->getSkeleton()->slots[i]);
        }
        for (const char* name : c.hidden) {
            skSlot_setAttachment(slot(node, name), nullptr);
        }
        _driver.step();
        EXPECT_EQ(drawCalls(), c.drawCalls);
        if (c.hidden.size() == 1 && std::string(c.hidden[0]) == "s_glow") {
            // Body and arm drawn in one call: the arm's indices point past the body's vertices.
            expectProbes({{"body", 24, 14, kRed}, {"arm", 36, 28, kWhite}});
        }
    }
    // Sprites drawn through the renderer's buffers before and after the skeleton: the skeleton draws
    // from client memory with no buffer left bound, and the GL state cache stays true for the sprites.
    gale::Texture2D* white = gale::test::textureFromPixels("white", 1, 1, {255, 255, 255, 255});
    for (int z : {-1, 1}) {
        gale::Sprite* sprite = gale::Sprite::createWithTexture(white, gale::Rect(0, 0, 1, 1));
        sprite->setScale(4);
        sprite->setPosition(z < 0 ? 8 : 56, 56);
        node->getParent()->addChild(sprite, z);
    }
    for (int i = 0; i < node->getSkeleton()->slotsCount; ++i) {
        skSlot_setToSetupPose(node->getSkeleton()->slots[i]);
    }
    _driver.step();
    expectProbes({{"sprite before", 8, 56, kWhite}, {"sprite after", 56, 56, kWhite}, {"arm", 36, 28, kWhite}});
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(SkeletonRendererTest, ColoursFollowSlotNodeAndPremultiplication) {
    struct Case {
        const char* name;
        bool premultiplied;
        float slot[4]; // r, g, b, a
        std::uint8_t opacity;
        gale::Color3B color;
        Rgba arm; // the white arm over black
    };
    const Case cases[] = {
        {"premultiplied, slot alpha 0.5: (127, 127, 127, 127)",
         true,
         {1, 1, 1, 0.5f},
         255,
         {255, 255, 255},
         {127, 127, 127, 255}},
        {"straight, slot alpha 0.5: (255, 255, 255, 127)", false, {1, 1, 1, 0.5f}, 255, {255, 255, 255}, kWhite},
        {"node opacity 0, premultiplied: nothing shows", true, {1, 1, 1, 1}, 0, {255, 255, 255}, kBlack},
        {"node colour tints", true, {1, 1, 1, 1}, 255, {0, 255, 0}, {0, 255, 0, 255}},
        // Colour keys may overshoot 0..1 (Bezier curves): the bytes are clamped, not wrapped.
        {"slot colour past 0..1", true, {1.5f, -0.5f, 1, 1}, 255, {255, 255, 255}, {255, 0, 255, 255}},
    };
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    runWith(node);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setOpacityModifyRGB(c.premultiplied);
        node->setOpacity(c.opacity);
        node->setColor(c.color);
        skSlot* arm = slot(node, "s_arm");
        arm->r = c.slot[0];
        arm->g = c.slot[1];
        arm->b = c.slot[2];
        arm->a = c.slot[3];
        _driver.step();
        expectProbes({{"arm", 36, 28, c.arm}});
        EXPECT_EQ(drawCalls(), 4); // transparent parts are still submitted
    }
}

TEST_F(SkeletonRendererTest, DebugDrawingOutlinesRegionsAndBones) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    node->setDebugSlotsEnabled(true);
    node->setDebugBonesEnabled(true);
    runWith(node);
    constexpr Rgba kBlue{0, 0, 255, 255};
    constexpr Rgba kGreen{0, 255, 0, 255};
    const auto either = [this](int x0, int y0, int x1, int y1, const Rgba& want) {
        return nearRgb(at(x0, y0), want) || nearRgb(at(x1, y1), want);
    };
    // The arm bone runs along the middle of the white arm (y 20 in node space), in red.
    EXPECT_TRUE(either(36, 27, 36, 28, kRed)) << ::testing::PrintToString(at(36, 28));
    // The body's outline: its right edge at x 4, in blue.
    EXPECT_TRUE(either(27, 12, 28, 12, kBlue)) << ::testing::PrintToString(at(28, 12));
    // Bone points: the body's (green) lies over the root's (blue, drawn first) at the origin.
    EXPECT_TRUE(either(24, 8, 24, 7, kGreen)) << ::testing::PrintToString(at(24, 8));
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(SkeletonRendererTest, BoundingBoxCoversDrawableAttachmentsScaledAndMoved) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    node->setScale(2);
    node->setPosition(100, 50);
    node->setRotation(30); // plays no part
    // Node space: x -4..16 (body to arm tip), y 0..28 (foot to hat top); scaled by 2.
    EXPECT_EQ(node->getBoundingBox(), gale::Rect(92, 50, 40, 56));
    for (int i = 0; i < node->getSkeleton()->slotsCount; ++i) {
        skSlot_setAttachment(node->getSkeleton()->slots[i], nullptr);
    }
    EXPECT_EQ(node->getBoundingBox(), gale::Rect(100, 50, 0, 0));
}

// A mesh of `vertices` vertices (a strip of quads across x 0..60, y 0..20, all on the white region).
std::string stripSkeleton(int vertices) {
    std::ostringstream v, uv, tri;
    const int columns = vertices / 2;
    for (int i = 0; i < columns; ++i) {
        const float x = 60.0f * static_cast<float>(i) / static_cast<float>(columns - 1);
        const float u = static_cast<float>(i) / static_cast<float>(columns - 1);
        v << (i ? "," : "") << x << ",0," << x << ",20";
        uv << (i ? "," : "") << u << ",1," << u << ",0";
        if (i + 1 < columns) {
            const int a = 2 * i;
            tri << (i ? "," : "") << a << "," << a + 2 << "," << a + 1 << "," << a + 1 << "," << a + 2 << "," << a + 3;
        }
    }
    return R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"m"}],)"
           R"("skins":{"default":{"s":{"m":{"type":"mesh","path":"white","vertices":[)" +
           v.str() + R"(],"uvs":[)" + uv.str() + R"(],"triangles":[)" + tri.str() + "]}}}}}";
}

TEST_F(SkeletonRendererTest, MeshesLargerThanTheDefaultBuffersDrawWhole) {
    gale::test::TempDir dir;
    std::filesystem::copy_file(skeletonFixture("fixture.png"), dir.path() / "fixture.png");
    std::filesystem::copy_file(skeletonFixture("fixture2.png"), dir.path() / "fixture2.png");
    std::filesystem::copy_file(skeletonFixture("fixture.atlas"), dir.path() / "fixture.atlas");
    for (int vertices : {600, 3000}) {
        SCOPED_TRACE(vertices);
        gale::test::writeFile(dir.path() / "strip.json", stripSkeleton(vertices));
        SkeletonAnimation* node = SkeletonAnimation::createWithFile(dir.file("strip.json"), dir.file("fixture.atlas"));
        ASSERT_NE(node, nullptr);
        node->setPosition(2, 10);
        runWith(node);
        expectProbes({{"left end", 4, 20, kWhite}, {"right end", 60, 20, kWhite}, {"above", 30, 34, kBlack}});
        EXPECT_EQ(drawCalls(), 1);
        EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), vertices);
        node->removeFromParent();
    }
}

TEST_F(SkeletonRendererTest, MissingOrBrokenFilesFailCreateWithALogLine) {
    gale::test::TempDir dir;
    gale::test::writeFile(dir.path() / "broken.json", "{\"bones\": [");
    const std::string atlas = skeletonFixture("fixture.atlas");
    const std::string json = skeletonFixture("figure.json");
    struct Case {
        const char* name;
        std::string skeletonFile, atlasFile, named;
    };
    const Case cases[] = {{"missing atlas", json, dir.file("none.atlas"), dir.file("none.atlas")},
                          {"missing skeleton", dir.file("none.json"), atlas, dir.file("none.json")},
                          {"broken skeleton", dir.file("broken.json"), atlas, dir.file("broken.json")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        EXPECT_EQ(SkeletonAnimation::createWithFile(c.skeletonFile, c.atlasFile), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.named), std::string::npos) << log.lines()[0];
    }
}

} // namespace
} // namespace skel::test
