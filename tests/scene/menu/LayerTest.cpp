// Layers: input listeners switched by their flags, touch modes and swallowing, and the colour and
// gradient rectangles as corner colours and as pixels.
#include "scene/layers/Layer.h"

#include "renderer/Renderer.h"
#include "scene/EventListener.h"
#include "scene/menu/MenuScene.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gale {
namespace {

// A Layer whose factory runs init and then autorelease, so a test owns no reference of its own and
// the scene keeps the layer alive once it is added.
class PlainLayer : public Layer {
public:
    static PlainLayer* create() {
        auto* layer = new PlainLayer();
        // init runs before autorelease. The first test relies on it for the default content size,
        // which equals the 64 x 64 window.
        layer->init();
        layer->autorelease();
        return layer;
    }
};

class LayerTest : public test::MenuSceneTest {
protected:
    /// Counts the touches that reach a listener ranked after every node.
    int listenBehindEverything() {
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning false means this listener never claims the touch. Only the began phase is
        // counted, so each down/up pair adds at most one to _behind.
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++_behind;
            return false;
        };
        // A fixed priority of 1, rather than a node-based priority, is what ranks this listener
        // behind the layers. It therefore sees a touch only when no layer swallowed it.
        _director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return 0;
    }
    // pixel counts rows from the top, so y is mirrored to give a lower-left origin: in the 64-high
    // window, at(5, 0) reads row 63.
    test::Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }
    int _behind = 0;
};

// The background listener must be registered before the layer is touched, or _behind would stay 0
// whatever the layer does.
TEST_F(LayerTest, ADefaultLayerClaimsAndSwallowsEveryTouch) {
    listenBehindEverything();
    PlainLayer* layer = PlainLayer::create();
    _scene->addChild(layer);
    EXPECT_EQ(layer->getContentSize(), Size(64, 64));
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    // (3, 60) is near the upper-left corner, still inside the window-sized layer. The layer claims
    // and swallows the touch, so the listener behind it sees nothing.
    down(0, 3, 60);
    up(0, 3, 60);
    EXPECT_EQ(_behind, 0);

    // The layer still claims the touch but now passes it on, so the one began phase of the next
    // pair reaches the listener behind it.
    layer->setSwallowsTouches(false);
    down(0, 3, 60);
    up(0, 3, 60);
    EXPECT_EQ(_behind, 1);
}

TEST_F(LayerTest, TouchListenersFollowTheFlagAndTheMode) {
    PlainLayer* layer = PlainLayer::create();
    _scene->addChild(layer);
    // No listener exists until touch is enabled.
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    // Enabling with the default mode builds an all-at-once listener, as the type check below
    // expects.
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    ASSERT_NE(first, nullptr);
    // Retained so the pointer is still valid after the mode change drops it from the layer; the
    // matching release ends the test.
    first->retain();
    EXPECT_EQ(first->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);
    layer->setTouchEnabled(true);
    EXPECT_EQ(layer->getTouchListener(), first); // enabling twice: one listener

    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE); // the mode swaps it
    EventListener* second = layer->getTouchListener();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The replaced listener is unregistered, not merely forgotten, so it cannot go on receiving
    // touches.
    EXPECT_FALSE(first->isRegistered());
    EXPECT_EQ(second->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_TRUE(second->isRegistered());

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchMode(Layer::TouchMode::ALL_AT_ONCE); // disabled: only stored
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    first->release();
}

TEST_F(LayerTest, KeyboardAndAccelerometerListenersFollowTheirFlags) {
    PlainLayer* layer = PlainLayer::create();
    _scene->addChild(layer);
    // setKeypadEnabled and isKeyboardEnabled read and write the same flag, and enabling registers
    // a keyboard listener.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    ASSERT_NE(layer->getKeyboardListener(), nullptr);
    EXPECT_TRUE(layer->getKeyboardListener()->isRegistered());
    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);

    layer->setAccelerometerEnabled(true);
    ASSERT_NE(layer->getAccelerationListener(), nullptr);
    EXPECT_EQ(layer->getAccelerationListener()->getType(), EventListener::Type::ACCELERATION);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

// Float channels are compared within 1e-4, since values such as 128 / 255 come from division.
bool near(const Color4F& a, const Color4F& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

TEST_F(LayerTest, ColourLayerCornersFollowColourOpacityAndSize) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    // A colour layer blends with non-premultiplied alpha by default.
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Index 3 is the top-right corner in the vertex order checked below. Byte alpha 128 becomes
    // 128 / 255, about 0.502, while red stays 1.
    EXPECT_PRED2(near, layer->getSquareColors()[3], Color4F(1, 0, 0, 128 / 255.0f));
    // Opacity rewrites only the corner alpha: 64 becomes 64 / 255 and red stays 1.
    layer->setOpacity(64);
    EXPECT_PRED2(near, layer->getSquareColors()[0], Color4F(1, 0, 0, 64 / 255.0f));
    layer->setContentSize(Size(100, 50));
    // The vertices run bottom-left, bottom-right, top-left, top-right, and they follow the content
    // size of 100 x 50.
    const Vec2* v = layer->getSquareVertices();
    EXPECT_EQ(v[0], Vec2(0, 0));
    EXPECT_EQ(v[1], Vec2(100, 0));
    EXPECT_EQ(v[2], Vec2(0, 50));
    EXPECT_EQ(v[3], Vec2(100, 50));
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");
}

TEST_F(LayerTest, GradientCornersForEachDirection) {
    // s is the start colour (red) and e is the end colour (blue), matching the two bytes passed to
    // create.
    const Color4F s(1, 0, 0, 1), e(0, 0, 1, 1);
    struct Case {
        const char* name;
        Vec2 vector;
        Color4F bl, br, tl, tr;
    };
    // With vector (0, -1) the bottom corners take the end colour. With (1, 0) the right corners
    // do. A zero vector leaves all four corners at the start colour.
    const Case cases[] = {
        {"down (default)", {0, -1}, e, e, s, s},
        {"right", {1, 0}, s, e, s, e},
        {"zero: flat start colour", {0, 0}, s, s, s, s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh layer and never adds it to the scene. Only its corner colours
        // are read.
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        const Color4F* colors = layer->getSquareColors();
        EXPECT_PRED2(near, colors[0], c.bl);
        EXPECT_PRED2(near, colors[1], c.br);
        EXPECT_PRED2(near, colors[2], c.tl);
        EXPECT_PRED2(near, colors[3], c.tr);
    }
}

// RGB within 3 per channel, ignoring alpha, which tolerates rounding while the hardware
// interpolates.
bool nearPixel(const test::Rgba& a, const test::Rgba& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

TEST_F(LayerTest, GradientPixelsRunTopToBottomAndLeftToRight) {
    struct Case {
        const char* name;
        Vec2 vector;
        // Expected red at the window's left, right, top and bottom edges (blue is 255 - red).
        int left, right, top, bottom;
    };
    // -1 marks an edge that is not checked. Along a gradient's axis the start colour (red 255)
    // sits at the top or left edge.
    const Case cases[] = {
        {"top to bottom", {0, -1}, -1, -1, 255, 0},
        {"left to right", {1, 0}, 255, 0, -1, -1},
        {"zero vector: flat", {0, 0}, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector);
        // Added, drawn for one frame, then removed at the end of the case, so each case's pixels
        // come from its layer alone.
        _scene->addChild(layer);
        _driver.step();
        auto expect = [&](int x, int y, int red) {
            if (red >= 0) {
                EXPECT_PRED2(nearPixel, at(x, y), (test::Rgba{static_cast<std::uint8_t>(red), 0,
                                                             static_cast<std::uint8_t>(255 - red), 255}))
                    << x << "," << y;
            }
        };
        // The probes sit at the middle of each window edge: left, right, top, then bottom.
        expect(0, 32, c.left);
        expect(63, 32, c.right);
        expect(32, 63, c.top);
        expect(32, 0, c.bottom);
        if (c.vector == Vec2(0, -1)) {
            // Monotonic down the rows, and flat along each row.
            for (int y = 1; y < 64; ++y) {
                // Since at counts y upward, red must not drop from one row to the next going up
                // towards the start colour.
                EXPECT_GE(at(10, y).r, at(10, y - 1).r);
            }
            // A vertical gradient has no horizontal change, so the leftmost and rightmost pixels
            // of a row match.
            EXPECT_EQ(at(0, 20), at(63, 20));
        }
        layer->removeFromParent();
    }
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(LayerTest, ColourLayerDrawsItsRectangleWhereItIsPlaced) {
    // A 16 x 8 green rectangle. Placed at (10, 20), it covers x 10..26 and y 20..28.
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 16, 8);
    layer->setPosition(Vec2(10, 20)); // its lower-left corner
    _scene->addChild(layer);
    _driver.step();
    // (11, 21) and (25, 27) lie just inside opposite corners. (27, 21) lies just past the right
    // edge and (11, 29) just above the top, so both must stay the black clear colour.
    EXPECT_PRED2(nearPixel, at(11, 21), (test::Rgba{0, 255, 0, 255}));
    EXPECT_PRED2(nearPixel, at(25, 27), (test::Rgba{0, 255, 0, 255}));
    EXPECT_PRED2(nearPixel, at(27, 21), (test::Rgba{0, 0, 0, 255}));
    EXPECT_PRED2(nearPixel, at(11, 29), (test::Rgba{0, 0, 0, 255}));
    // One rectangle drawn as one quad: four vertices.
    EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), 4);
}

} // namespace
} // namespace gale
