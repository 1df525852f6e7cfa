// Menu items on their own: the label item's zoom and disabled colour, the sprite item's images.
#include "scene/menu/MenuItem.h"

#include "scene/menu/MenuScene.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::GroupNode;

// An empty node with only a size. Items that size themselves from their label or image take this
// size.
Node* boxNode(float w, float h) {
    Node* node = GroupNode::create();
    node->setContentSize(Size(w, h));
    return node;
}

using MenuItemTest = test::MenuSceneTest;

TEST_F(MenuItemTest, LabelZoomsToitsRestingScaleTimesOnePointTwo) {
    int fired = 0;
    // The item takes its size from the label and pins the label's anchor to (0, 0).
    MenuItemLabel* item = MenuItemLabel::create(boxNode(30, 10), [&fired](Ref*) { ++fired; });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(30, 10));
    EXPECT_EQ(item->getLabel()->getAnchorPoint(), Vec2(0, 0));
    _scene->addChild(item);

    item->selected();
    _driver.stepBy(0.05f);
    item->selected(); // a second press mid-zoom keeps the resting scale
    // Twelve frames let the zoom finish. The final 1.2 = 1.0 x 1.2 shows the mid-zoom scale was
    // not taken as the new resting scale.
    _driver.step(12);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);
    item->unselected();
    _driver.step(12);
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);

    item->selected();
    _driver.stepBy(0.05f);
    // activate stops the running zoom and restores the resting scale before the callback runs, so
    // none of the zoom's actions are left running.
    item->activate(); // snaps back and fires
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
    EXPECT_EQ(fired, 1);
}

TEST_F(MenuItemTest, DisabledLabelIsGreyIgnoresPressesAndGetsItsColourBack) {
    int fired = 0;
    MenuItemLabel* item = MenuItemLabel::create(boxNode(30, 10), [&fired](Ref*) { ++fired; });
    _scene->addChild(item);
    // The colour is set before disabling, so the item has a colour of its own to restore later.
    item->setColor(Color3B(200, 100, 50));
    item->setEnabled(false);
    // Disabled items show grey 126, and the label's displayed colour follows the item's.
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(item->getLabel()->getDisplayedColor(), Color3B(126, 126, 126));
    // While disabled, selected and activate do nothing: the item is not selected, no zoom starts
    // and the callback does not run.
    item->selected();
    item->activate();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
    EXPECT_EQ(fired, 0);
    // Re-enabling restores the colour that was set before, not the grey.
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(200, 100, 50));
}

TEST_F(MenuItemTest, SpriteItemShowsTheImageOfItsState) {
    struct Case {
        const char* name;
        bool withSelected, withDisabled, enabled, selected;
        // The three expectations apply only to images that exist; absent ones are skipped below.
        bool normal, selectedShown, disabledShown; // expected visibility of each set image
    };
    const Case cases[] = {
        {"enabled", true, true, true, false, true, false, false},
        {"pressed", true, true, true, true, false, true, false},
        {"pressed without a selected image", false, true, true, true, true, false, false},
        {"disabled with a disabled image", true, true, false, false, false, false, true},
        {"disabled without one", true, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* normal = boxNode(20, 12);
        // Absent images are passed as nullptr, which create accepts.
        Node* selected = c.withSelected ? boxNode(5, 5) : nullptr;
        Node* disabled = c.withDisabled ? boxNode(5, 5) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
        ASSERT_NE(item, nullptr);
        // The size comes from the normal image, 20 x 12, never from the 5 x 5 ones.
        EXPECT_EQ(item->getContentSize(), Size(20, 12));
        EXPECT_EQ(item->getChildByTag(MenuItemSprite::NORMAL_TAG), normal);
        item->setEnabled(c.enabled);
        // selected is called after setEnabled, so a disabled case is never selected.
        if (c.selected) {
            item->selected();
        }
        EXPECT_EQ(normal->isVisible(), c.normal);
        if (selected) {
            EXPECT_EQ(selected->isVisible(), c.selectedShown);
        }
        if (disabled) {
            EXPECT_EQ(disabled->isVisible(), c.disabledShown);
        }
    }
}

TEST_F(MenuItemTest, SpriteItemImageSwaps) {
    Node* normal = boxNode(20, 12);
    Node* first = boxNode(5, 5);
    // first is already the selected image, so setting it again below must not add a second copy:
    // there are still two children.
    MenuItemSprite* item = MenuItemSprite::create(normal, first);
    item->setSelectedImage(first);
    EXPECT_EQ(item->getChildrenCount(), 2);
    Node* second = boxNode(5, 5);
    // Replacing the selected image detaches the old one and gives the new one the selected tag.
    item->setSelectedImage(second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::SELECTED_TAG), second);

    item->setNormalImage(nullptr); // refused: the item keeps its image and its size
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(item->getContentSize(), Size(20, 12));
    // A real replacement resizes the item to 8 x 9 and detaches the old normal image.
    item->setNormalImage(boxNode(8, 9));
    EXPECT_EQ(item->getContentSize(), Size(8, 9));
    EXPECT_EQ(normal->getParent(), nullptr);
}

TEST_F(MenuItemTest, ImageItemWithoutFilesHasNoImages) {
    // A missing file and an empty name still yield an item, with no normal image and zero size.
    MenuItemImage* item = MenuItemImage::create("no/such/file.png", "");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(0, 0));
    item->selected(); // no normal image: nothing to swap
    EXPECT_TRUE(item->isSelected());
    // MenuItem descriptions spell tag in lower case, unlike the Layer and Menu strings.
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = -1>");
}

} // namespace
} // namespace gale
