// The tip board: one tip at a time, a tip on its way out replaced at once, the hands on the halves
// and the text where its line count puts it; and a picture of every tip over a tutorial run (set
// GALE_SCREENSHOT_DIR to keep them).
#include "tutorial/TutorialFixture.h"

#include "support/LayoutUtil.h"

#include "scene/sprites/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace game::test {
namespace {

class HelpTipsLayerTest : public TutorialFixture {
protected:
    /// A board alone in a new running scene.
    HelpTipsLayer* loneBoard() {
        gale::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main.plist");
        gale::Scene* scene = gale::Scene::create();
        HelpTipsLayer* tips = HelpTipsLayer::create();
        scene->addChild(tips);
        gale::Director::getInstance()->runWithScene(scene);
        step();
        return tips;
    }
    static gale::Vec2 worldOf(const gale::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    static const gale::Label* textOf(const HelpTipsLayer* tips) {
        for (gale::Node* child : tips->getBoard()->getChildren()) {
            if (auto* label = dynamic_cast<gale::Label*>(child)) {
                return label;
            }
        }
        return nullptr;
    }
};

TEST_F(HelpTipsLayerTest, ShowsOneTipAtATimeAndANewTipReplacesOneOnItsWayOut) {
    HelpTipsLayer* tips = loneBoard();
    ASSERT_NE(tips->getBoard(), nullptr);
    tips->showTip(16, false, false);
    EXPECT_EQ(tipShown(tips), 16);
    EXPECT_EQ(tips->getBoard()->getPosition(), gale::Vec2(400, -480)); // below, sliding up
    stepSeconds(0.25f);
    EXPECT_EQ(tips->getBoard()->getPosition(), gale::Vec2(400, 100));

    tips->showTip(19, true, true); // a tip is up: ignored
    EXPECT_EQ(tipShown(tips), 16);
    EXPECT_EQ(hands(tips), "");

    EXPECT_TRUE(tips->hideTip());
    EXPECT_FALSE(tips->hideTip()); // already on its way
    step(6);
    EXPECT_TRUE(tips->isHiding());
    tips->showTip(17, true, true); // replaces the leaving one at once
    EXPECT_EQ(tipShown(tips), 17);
    EXPECT_EQ(hands(tips), "lr");
    stepSeconds(0.5f); // the stopped slide-away neither moves nor takes down the new tip
    EXPECT_TRUE(tips->isShown());
    EXPECT_EQ(tipShown(tips), 17);
    EXPECT_EQ(tips->getBoard()->getPosition(), gale::Vec2(400, 100));
    const float centreY = LayoutUtil::visibleCenter().y;
    EXPECT_EQ(worldOf(tips->getLeftHand()), gale::Vec2(200, centreY));
    EXPECT_EQ(worldOf(tips->getRightHand()), gale::Vec2(600, centreY));

    EXPECT_TRUE(tips->hideTip());
    EXPECT_EQ(hands(tips), ""); // the hands go at once
    stepSeconds(0.25f);
    EXPECT_FALSE(tips->isShown());
    EXPECT_FALSE(tips->isHiding());
    EXPECT_EQ(tips->getBoard()->getPosition(), gale::Vec2(400, -480));
}

TEST_F(HelpTipsLayerTest, ATwoLineTextSitsHigherOnTheBoard) {
    HelpTipsLayer* tips = loneBoard();
    const struct {
        int id;
        float y;
    } cases[] = {{16, 454}, {17, 430}}; // 16 holds a line break
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tips->showTip(c.id, false, false);
        const gale::Label* text = textOf(tips);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getPosition(), gale::Vec2(400, c.y));
        EXPECT_EQ(text->getMaxLineWidth(), 580.0f);
        tips->hideTip();
        stepSeconds(0.25f);
    }
}

TEST_F(HelpTipsLayerTest, PicturesOfEveryTipOverATutorialRun) {
    Game* game = startStep(1);
    const struct {
        int id;
        bool left;
        bool right;
    } tipsShown[] = {{14, true, false}, {15, false, true}, {16, false, false}, {17, true, true},
                     {18, false, true}, {19, false, false}, {20, false, false}};
    const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
    const float scale = static_cast<float>(width()) / 800.0f;
    const float top = LayoutUtil::visibleTop();
    for (const auto& t : tipsShown) {
        SCOPED_TRACE(t.id);
        HelpTipsLayer* tips = HelpTipsLayer::create();
        game->addChild(tips, 999);
        tips->showTip(t.id, t.left, t.right);
        stepSeconds(0.45f); // up, and the hands faded in
        const std::string path =
            (dir != nullptr ? std::string(dir) : _data.path().string()) + "/tip_" + std::to_string(t.id) + ".png";
        ASSERT_TRUE(screenshot(path));
        // The board's dark face fills the bottom of the screen, with the white text on it.
        const gale::test::Rgba face = pixel(static_cast<int>(150 * scale), static_cast<int>((top - 40) * scale));
        EXPECT_LT(face.r + face.g + face.b, 300);
        const std::vector<std::uint8_t> frame = readPixels();
        int ink = 0;
        for (int y = static_cast<int>((top - 260) * scale); y < static_cast<int>((top - 100) * scale); ++y) {
            for (int x = static_cast<int>(150 * scale); x < static_cast<int>(650 * scale); ++x) {
                const std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * width() + x) * 4];
                ink += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 500);
        tips->removeFromParentAndCleanup(true);
    }
}

} // namespace
} // namespace game::test
