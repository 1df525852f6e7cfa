// Draw nodes: the vertices a polygon adds, growth of the array, bad polygons refused, the pixels of
// a bordered triangle with and without vertex array objects; and the immediate draw primitives.
#include "scene/draw/DrawNode.h"

#include "renderer/Configuration.h"
#include "renderer/Renderer.h"
#include "renderer/internal/GPUFacts.h"
#include "scene/draw/DrawPrimitives.h"
#include "scene/menu/MenuScene.h"
#include "support/PrintTo.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace gale {
namespace {

const Color4F kRed{1, 0, 0, 1};
const Color4F kGreen{0, 1, 0, 1};

class DrawNodeTest : public test::MenuSceneTest {
protected:
    // Pixel rows are counted from the top, so this flips y to count from the bottom as the scene
    // does; with a height of 64, at(32, 9) reads row 54 from the top.
    test::Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }
};

TEST_F(DrawNodeTest, PolygonsAddTheirVertices) {
    const Vec2 triangle[] = {{0, 0}, {10, 0}, {5, 10}};
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A 180-degree turn at (10, 0): the edges before and after it are opposite.
    const Vec2 doubledBack[] = {{0, 0}, {10, 0}, {5, 0}, {5, 10}};
    struct Case {
        const char* name;
        const Vec2* points;
        int count;
        float width;
        float borderAlpha;
        int added;
    };
    // Each bordered edge adds two triangles, or 6 vertices: the triangle gives 3 + 3 × 6 = 21, and
    // the square gives 6 fill vertices + 4 × 6 = 30. A transparent border adds only the fill. The
    // doubled-back shape also gives 30, so the turn adds no extra vertices.
    const Case cases[] = {
        {"triangle, no border", triangle, 3, 0, 1, 3},
        {"triangle with border", triangle, 3, 1, 1, 21},
        {"transparent border", triangle, 3, 1, 0, 3},
        {"square with border", square, 4, 2, 1, 3 * (12 - 2)},
        {"180-degree turn with border", doubledBack, 4, 1, 1, 30},
        {"two points", triangle, 2, 1, 1, 0},
        {"no points", triangle, 0, 0, 1, 0},
        {"negative count", triangle, -5, 0, 1, 0},
        {"null vertices", nullptr, 3, 0, 1, 0},
        {"too many to hold", triangle, 0x40000000, 0, 1, 0}, // refused before a point is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = DrawNode::create();
        ASSERT_NE(node, nullptr);
        node->drawPolygon(c.points, c.count, kRed, c.width, Color4F(0, 1, 0, c.borderAlpha));
        EXPECT_EQ(node->getTrianglesCount(), c.added);
        // None of these cases grows the array past its starting capacity of 512, including the
        // refused ones.
        EXPECT_EQ(node->getTrianglesCapacity(), 512);
        for (int i = 0; i < node->getTrianglesCount(); ++i) {
            const Vec2& v = node->getTriangles()[i].vertices;
            // Degenerate edges, such as the opposite edges at the 180-degree turn, must not yield
            // NaN or infinite offsets.
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << i;
        }
    }
}

TEST_F(DrawNodeTest, TheArrayGrowsByAtLeastItsSize) {
    DrawNode* node = DrawNode::create();
    const Vec2 triangle[] = {{0, 0}, {10, 0}, {5, 10}};
    // 171 × 3 = 513 is one past the starting 512, so the capacity doubles to 1024.
    for (int i = 0; i < 171; ++i) { // 513 vertices
        node->drawPolygon(triangle, 3, kRed, 0, kGreen);
    }
    EXPECT_EQ(node->getTrianglesCount(), 513);
    EXPECT_EQ(node->getTrianglesCapacity(), 1024);

    DrawNode* big = DrawNode::create();
    std::vector<Vec2> fan(300, Vec2(1, 1));
    // 300 points fan into 298 triangles, or 894 vertices. That is more than the current capacity,
    // so the array grows by the request itself: 512 + 894.
    big->drawPolygon(fan.data(), 300, kRed, 0, kGreen); // 894 vertices at once
    EXPECT_EQ(big->getTrianglesCapacity(), 512 + 894);

    // Clearing drops the vertices but keeps the grown capacity.
    node->clear();
    EXPECT_EQ(node->getTrianglesCount(), 0);
    EXPECT_EQ(node->getTrianglesCapacity(), 1024);
}

TEST_F(DrawNodeTest, OneCommandPerFrameWhileItHoldsPolygons) {
    DrawNode* node = DrawNode::create();
    _scene->addChild(node);
    const Vec2 triangle[] = {{0, 0}, {10, 0}, {5, 10}};
    node->drawPolygon(triangle, 3, kRed, 0, kGreen);
    node->drawPolygon(triangle, 3, kRed, 0, kGreen);
    _driver.step();
    // Both polygons go out in one batch of 3 + 3 vertices. Once the node is cleared, it issues no
    // command at all.
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), 6);
    node->clear();
    _driver.step();
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 0);
}

// Allows 3 levels of difference per colour channel and ignores alpha.
bool nearPixel(const test::Rgba& a, const test::Rgba& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

TEST_F(DrawNodeTest, FilledTriangleWithItsBorderBandOnBothBufferPaths) {
    Configuration* configuration = Configuration::getInstance();
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Fake GPU facts select the path: an empty extension string hides vertex array objects, so the
    // plain-buffer path runs.
    for (bool vao : {true, false}) {
        SCOPED_TRACE(vao ? "vertex array objects" : "plain buffers");
        detail::GPUFacts facts;
        facts.extensions = vao ? extensions.c_str() : "";
        facts.maxTextureSize = 4096;
        facts.maxTextureUnits = 8;
        detail::recordGPUInfo(*configuration, facts);
        if (vao && !configuration->supportsShareableVAO()) {
            continue; // the driver has none
        }
        DrawNode* node = DrawNode::create();
        const Vec2 triangle[] = {{10, 10}, {54, 10}, {32, 54}};
        // A border of width 2 around the bottom edge at y = 10.
        node->drawPolygon(triangle, 3, kRed, 2, kGreen);
        _scene->addChild(node);
        _driver.step();
        EXPECT_PRED2(nearPixel, at(32, 25), (test::Rgba{255, 0, 0, 255})) << "inside";
        // Rows 9 and 11 lie on either side of the edge and both fall inside the band. Row 4 lies
        // clear of the band and keeps the window's clear colour.
        EXPECT_PRED2(nearPixel, at(32, 9), (test::Rgba{0, 255, 0, 255})) << "band outside the edge";
        EXPECT_PRED2(nearPixel, at(32, 11), (test::Rgba{0, 255, 0, 255})) << "band inside the edge";
        EXPECT_PRED2(nearPixel, at(32, 4), (test::Rgba{0, 0, 0, 255})) << "beyond the band";
        node->removeFromParent();
        EXPECT_TRUE(expectNoGLError());
    }
    // Records the real driver's facts again in place of the fake ones.
    configuration->gatherGPUInfo();
}

TEST_F(DrawNodeTest, PrimitivesDrawAtOnceAndCountTheirVertices) {
    _driver.step(); // the director's projection is in place
    glClear(GL_COLOR_BUFFER_BIT);
    Renderer* renderer = _director->getRenderer();
    DrawPrimitives::setRenderer(renderer, 1.0f);
    // Corners at pixel centres put each one-pixel line on a single whole column or row.
    const Vec2 poly[] = {{10.5f, 10.5f}, {20.5f, 10.5f}, {20.5f, 20.5f}, {10.5f, 20.5f}}; // pixel centres
    struct Case {
        const char* name;
        bool closed;
        int vertices;
    };
    for (const Case& c : {Case{"closed", true, 4}, Case{"open", false, 4}}) {
        SCOPED_TRACE(c.name);
        const auto before = renderer->getDrawnVertices();
        DrawPrimitives::drawPoly(poly, 4, c.closed);
        // Open and closed both report 4 vertices, so closing the loop adds no vertex. The
        // difference shows only in the pixels checked below.
        EXPECT_EQ(renderer->getDrawnVertices() - before, c.vertices);
    }
    // The closing segment on column 10 is there only once a closed polygon was drawn.
    EXPECT_NE(at(10, 15), (test::Rgba{0, 0, 0, 255}));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPrimitives::drawPoly(poly, 4, false);
    // Without the closing segment, column 10 between the corners stays clear.
    EXPECT_EQ(at(10, 15), (test::Rgba{0, 0, 0, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
    DrawPrimitives::setPointSize(6);
    DrawPrimitives::drawPoint(Vec2(32, 32));
    int wide = 0;
    for (int x = 0; x < 64; ++x) {
        wide += at(x, 32).r == 255 ? 1 : 0;
    }
    // A point of size 6 centred at x = 32 covers exactly 6 columns of row 32.
    EXPECT_EQ(wide, 6);
    DrawPrimitives::setDrawColor4B(255, 255, 255, 255);
    DrawPrimitives::setPointSize(1);
    EXPECT_TRUE(expectNoGLError());
}

} // namespace
} // namespace gale
