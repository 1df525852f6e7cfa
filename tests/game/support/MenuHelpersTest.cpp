// The touch-holding menu and the coloured menu item, driven by touches through the GL view over a
// listener that stands for the screen beneath a dialog.
#include "support/GameHarness.h"

#include "support/MenuItemColor.h"
#include "support/MenuShollowTouches.h"

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/layers/Layer.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

// The item's idle colour, and the pressed colour one test sets afterwards.
const gale::Color4B kRed(252, 73, 61, 255);
const gale::Color4B kDarkRed(186, 68, 63, 255);

// A 540 x 960 window shows the 800-wide design at 0.675; the menu's origin is the window centre.
constexpr float kCentreX = 270.0f;
constexpr float kCentreY = 480.0f;
constexpr float kEmptyX = 40.0f; // well away from the item

// Builds a scene with a layer whose touch listener counts what reaches the screen below. Above it,
// at z 1, sits a touch-holding menu with a single 200 x 100 coloured item.
class MenuHelpersTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        gale::Scene* scene = gale::Scene::create();
        ASSERT_NE(scene, nullptr);
        gale::LayerColor* below = gale::LayerColor::create();
        scene->addChild(below, 0);
        auto* listener = gale::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so this listener also receives its end; _belowEnded
        // therefore counts only touches that the layer began.
        listener->onTouchBegan = [this](gale::Touch*, gale::Event*) {
            ++_belowBegan;
            return true;
        };
        listener->onTouchEnded = [this](gale::Touch*, gale::Event*) { ++_belowEnded; };
        // Registered with scene-graph priority on the layer, so its order against the menu follows
        // the two nodes' places in the scene.
        gale::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);

        _menu = MenuShollowTouches::create();
        ASSERT_NE(_menu, nullptr);
        _item = MenuItemColor::create(kRed, 200.0f, 100.0f);
        ASSERT_NE(_item, nullptr);
        // Counts activations, so tests can tell a finished tap apart from a press alone.
        _item->setCallback([this](gale::Ref*) { ++_callbacks; });
        _menu->addChild(_item);
        scene->addChild(_menu, 1);
        gale::Director::getInstance()->runWithScene(scene);
        // One frame enters the scene, so its listeners are live before any touch arrives.
        step();
    }

    // Down and up at the same point, with no move in between.
    void tap(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }

    gale::Color4B backgroundColour() const {
        // Child 0 is the item's background. Its colour and opacity are read back as one RGBA value
        // to compare with the constants.
        const auto* background = static_cast<const gale::Node*>(_item->getChildren().at(0));
        const gale::Color3B rgb = background->getColor();
        return gale::Color4B(rgb.r, rgb.g, rgb.b, background->getOpacity());
    }

    MenuShollowTouches* _menu = nullptr;
    MenuItemColor* _item = nullptr;
    int _callbacks = 0;
    int _belowBegan = 0;
    int _belowEnded = 0;
};

TEST_F(MenuHelpersTest, ATapOnEmptySpaceReachesNothingBelowAndRunsNoCallback) {
    // The centre tap hits the item, which leaves it as the item the menu pressed last.
    tap(kCentreX, kCentreY);
    EXPECT_EQ(_callbacks, 1);
    // The menu still remembers the item pressed last; an empty tap must not activate it.
    tap(kEmptyX, kEmptyX);
    EXPECT_EQ(_callbacks, 1);
    EXPECT_EQ(_belowBegan, 0);
    EXPECT_EQ(_belowEnded, 0);
}

TEST_F(MenuHelpersTest, ADisabledOrHiddenMenuStillClaimsEveryTouch) {
    // Disabled and then hidden, the menu still takes both taps: no callback runs and nothing
    // reaches the layer.
    _menu->setEnabled(false);
    tap(kCentreX, kCentreY);
    _menu->setEnabled(true);
    _menu->setVisible(false);
    tap(kCentreX, kCentreY);
    EXPECT_EQ(_belowBegan, 0);
    EXPECT_EQ(_callbacks, 0);

    // Only once the menu has left the scene does a tap reach the layer below.
    _menu->removeFromParentAndCleanup(true);
    tap(kCentreX, kCentreY);
    EXPECT_EQ(_belowBegan, 1);
}

TEST_F(MenuHelpersTest, SlidingOffTheItemBeforeReleaseRunsNoCallback) {
    touchDown(kCentreX, kCentreY);
    // Moving off the item has to unselect it, so a release out there activates nothing.
    touchMove(kEmptyX, kEmptyX);
    touchUp(kEmptyX, kEmptyX);
    EXPECT_EQ(_callbacks, 0);
    EXPECT_FALSE(_item->isSelected());
}

TEST_F(MenuHelpersTest, APressedColourSetLaterShowsFromTheNextPress) {
    EXPECT_EQ(backgroundColour(), kRed);
    // Setting the pressed colour does not repaint the idle background.
    _item->setSelectedColor(kDarkRed);
    EXPECT_EQ(backgroundColour(), kRed);
    touchDown(kCentreX, kCentreY);
    EXPECT_EQ(backgroundColour(), kDarkRed);
    touchUp(kCentreX, kCentreY);
    EXPECT_EQ(backgroundColour(), kRed);
}

TEST_F(MenuHelpersTest, TheBandCoversTheBottomOfTheItemAndSwitchesColourWhenPressed) {
    const gale::Color4B bandNormal(205, 39, 22, 255);
    const gale::Color4B bandPressed(149, 40, 33, 255);
    // A band 6 units high goes in as the item's second child.
    _item->addBand(bandNormal, bandPressed, 6.0f);
    ASSERT_EQ(_item->getChildrenCount(), 2u);
    const gale::Node* band = _item->getChildren().at(1);
    EXPECT_EQ(band->getContentSize(), gale::Size(200.0f, 6.0f));
    // With the item's width at position zero, the band lies along the item's bottom edge.
    EXPECT_EQ(band->getPosition(), gale::Vec2::ZERO);
    touchDown(kCentreX, kCentreY);
    // Pressing switches the band to its pressed colour and release restores it, the same as the
    // background.
    EXPECT_EQ(band->getColor(), gale::Color3B(149, 40, 33));
    touchUp(kCentreX, kCentreY);
    EXPECT_EQ(band->getColor(), gale::Color3B(205, 39, 22));
}

} // namespace
} // namespace game::test
