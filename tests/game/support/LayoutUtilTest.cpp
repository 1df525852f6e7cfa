/*
 * Tests the layout helpers: the 800-wide design size derived from a frame's aspect ratio, and the
 * small-screen height threshold. It also tests a node's bottom edge and half size, and, on the
 * game stage's 540 x 960 window, the visible design area.
 */
#include "support/GameHarness.h"

#include "support/LayoutUtil.h"

#include "support/SpriteScenes.h"

#include <gtest/gtest.h>

#include <limits>

namespace game::test {
namespace {

TEST(LayoutUtilTest, TheDesignIs800WideAndFollowsTheAspectRatio) {
    struct Case {
        const char* name;
        float width, height;
        float designWidth, designHeight;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // 640 x 1136 scales by 800 / 640 = 1.25 to 800 x 1420. A frame with no size, no height or a
    // NaN side gives a zero design size.
    const Case cases[] = {
        {"16:9", 640, 1136, 800, 1420},
        {"4:3", 768, 1024, 800, 1066.6666f},
        {"no frame", 0, 0, 0, 0},
        {"no height", 640, 0, 0, 0},
        {"not a number", nan, 960, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gale::Size design = LayoutUtil::designSizeForFrame(gale::Size(c.width, c.height));
        EXPECT_FLOAT_EQ(design.width, c.designWidth);
        // A tolerance covers the repeating 1066.666… height of the 4:3 case.
        EXPECT_NEAR(design.height, c.designHeight, 0.01f);
    }
}

TEST(LayoutUtilTest, ASmallScreenIsAtMost1200High) {
    EXPECT_TRUE(LayoutUtil::isSmallScreenHeight(1066.67f));
    EXPECT_TRUE(LayoutUtil::isSmallScreenHeight(1200));
    EXPECT_FALSE(LayoutUtil::isSmallScreenHeight(1201));
}

TEST(LayoutUtilTest, TheBottomOfANodeIgnoresItsAnchor) {
    gale::Node* node = gale::test::GroupNode::create();
    node->setContentSize(gale::Size(10, 40));
    node->setPosition(50, 100);
    node->setScaleY(0.5f);
    for (const gale::Vec2& anchor : {gale::Vec2(0.5f, 0.5f), gale::Vec2(0, 0), gale::Vec2(1, 1)}) {
        node->setAnchorPoint(anchor);
        // Whatever the anchor, the result is y minus half the scaled height: 100 - 40 * 0.5 / 2 =
        // 90.
        EXPECT_FLOAT_EQ(LayoutUtil::bottomOf(node), 90);
    }
    // Half size ignores the scale: content 10 x 40 gives 5 x 20 even with scaleY at 0.5.
    EXPECT_EQ(LayoutUtil::halfSizeOf(node), gale::Vec2(5, 20));
    // The node is autoreleased and never added to a scene, so the pool is cleared here to free it.
    gale::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

class VisibleAreaTest : public GameHarness {};

TEST_F(VisibleAreaTest, IsTheDesignAreaOfTheWindow) {
    // 540 x 960 pixels: 800 x 1422.2 units, all of it visible.
    EXPECT_EQ(LayoutUtil::visibleCenter(), gale::Vec2(400, 800.0f * 960 / 540 / 2));
    EXPECT_FLOAT_EQ(LayoutUtil::visibleRight(), 800);
    EXPECT_FLOAT_EQ(LayoutUtil::visibleTop(), 800.0f * 960 / 540);
    // A height of about 1422 is above the 1200 threshold, so this window is not small.
    EXPECT_FALSE(LayoutUtil::isSmallScreen());
}

} // namespace
} // namespace game::test
