// Menus driven by scripted touches through the GL view: which item a finger hits, tracking one
// finger from item to item, and items or the menu changing under the finger.
#include "scene/menu/Menu.h"

#include "scene/menu/MenuScene.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::BoxItem;

// Each test builds its menus through menuOf, so items are positioned relative to a menu centred at
// (32, 32).
class MenuTest : public test::MenuSceneTest {
protected:
    /// Items 20 x 20 centred at (x, y) from the window's centre, in a menu added to the scene.
    Menu* menuOf(std::initializer_list<MenuItem*> items, Node* parent = nullptr) {
        // Items are ordered as listed, which sets their z-order (0, 1, ...). A later item is
        // therefore drawn and hit above an earlier one.
        Menu* menu = Menu::create(items);
        (parent ? parent : _scene)->addChild(menu);
        _driver.step(); // the pool lets go: the tree alone holds the menu and its items
        return menu;
    }
};

TEST_F(MenuTest, TheTopmostVisibleEnabledItemUnderTheFingerFires) {
    // a spans x 22..42, b 27..47 (window points); both span y 22..42.
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    // Offset 5 to the right of a, so the two overlap on x 27..42.
    BoxItem* b = BoxItem::create(20, 20, 5, 0);
    menuOf({a, b});

    struct Case {
        const char* name;
        bool bVisible, bEnabled;
        float x;
        int aFired, bFired;
    };
    const Case cases[] = {
        {"overlap: the later item wins", true, true, 35, 0, 1},
        {"only a under the finger", true, true, 24, 1, 0},
        {"b hidden", false, true, 35, 1, 0},
        {"b disabled", true, false, 35, 1, 0},
        {"box edge included", true, true, 47, 0, 1},
        {"outside", true, true, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // b's visibility and enabled flag persist between cases, so each case sets them again
        // after resetting the counters.
        a->fired = b->fired = 0;
        b->setVisible(c.bVisible);
        b->setEnabled(c.bEnabled);
        // The finger goes down and up on the same point, on the shared row y = 32.
        down(0, c.x, 32);
        up(0, c.x, 32);
        EXPECT_EQ(a->fired, c.aFired);
        EXPECT_EQ(b->fired, c.bFired);
    }
}

TEST_F(MenuTest, AnInvisibleAncestorRefusesTheTouch) {
    Node* group = test::GroupNode::create();
    _scene->addChild(group);
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    Menu* menu = menuOf({a}, group);
    group->setVisible(false);
    down(0, 32, 32);
    // The hidden ancestor makes the menu refuse the touch, so the menu never leaves WAITING.
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    up(0, 32, 32);
    EXPECT_EQ(a->fired, 0);
}

TEST_F(MenuTest, ASecondFingerIsRefusedWhileTheFirstTracks) {
    // a spans x 17..27 and b spans x 37..47, leaving a gap on 27..37.
    BoxItem* a = BoxItem::create(10, 10, -10, 0);
    BoxItem* b = BoxItem::create(10, 10, 10, 0);
    menuOf({a, b});
    down(0, 22, 32);
    // The second finger lands on b while finger 0 is still tracking a, and it is not taken.
    down(1, 42, 32);
    EXPECT_FALSE(b->isSelected());
    up(1, 42, 32);
    EXPECT_EQ(b->fired, 0);
    up(0, 22, 32);
    EXPECT_EQ(a->fired, 1);
}

TEST_F(MenuTest, SlidingOffAndOntoItemsFollowsTheFinger) {
    BoxItem* a = BoxItem::create(10, 10, -10, 0);
    BoxItem* b = BoxItem::create(10, 10, 10, 0);
    Menu* menu = menuOf({a, b});

    down(0, 22, 32);
    EXPECT_TRUE(a->isSelected());
    // x 32 is in the gap, so a is unselected and no item is tracked.
    move(0, 32, 32); // between the items
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // Lifting the finger off every item fires nothing and returns the menu to WAITING.
    up(0, 32, 32);
    EXPECT_EQ(a->fired + b->fired, 0);
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);

    down(0, 22, 32);
    move(0, 32, 32);
    // The finger travels across the gap onto b. The item under the finger when it lifts is the one
    // that fires.
    move(0, 42, 32);
    EXPECT_TRUE(b->isSelected());
    up(0, 42, 32);
    EXPECT_EQ(a->fired, 0);
    EXPECT_EQ(b->fired, 1);
    EXPECT_FALSE(b->isSelected());
}

TEST_F(MenuTest, ItemsRemovedWhileTrackingFireNothing) {
    struct Case {
        const char* name;
        // A captureless lambda converts to this plain function pointer.
        void (*remove)(Menu*, MenuItem*);
    };
    const Case cases[] = {
        {"removeChild", [](Menu* m, MenuItem* i) { m->removeChild(i); }},
        {"removeFromParent", [](Menu*, MenuItem* i) { i->removeFromParent(); }},
        {"removeAllChildren", [](Menu* m, MenuItem*) { m->removeAllChildren(); }},
        {"removeAllChildrenWithCleanup(false)", [](Menu* m, MenuItem*) { m->removeAllChildrenWithCleanup(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        BoxItem* a = BoxItem::create(20, 20, 0, 0);
        // The replacement callback counts into the case's local, so each case starts at 0.
        a->setCallback([&fired](Ref*) { ++fired; });
        Menu* menu = menuOf({a});
        down(0, 32, 32);
        ASSERT_EQ(menu->getSelectedItem(), a);
        c.remove(menu, a); // the menu held the only reference: the item is gone
        // Removing the item also clears the menu's tracked item, so the move and up below find
        // nothing to fire.
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        move(0, 33, 32);
        up(0, 33, 32);
        EXPECT_EQ(fired, 0);
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
        // Removed so the next case's menu is alone under the finger.
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnItemOrTheMenu) {
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    int fired = 0;
    a->setCallback([&fired](Ref* sender) {
        // The item detaches itself while it is being activated.
        static_cast<Node*>(sender)->removeFromParent();
        ++fired; // the capture lives in the removed item's callback
    });
    Menu* menu = menuOf({a});
    down(0, 32, 32);
    up(0, 32, 32);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(menu->getChildrenCount(), 0);

    BoxItem* b = BoxItem::create(20, 20, 0, 0);
    Menu* other = menuOf({b});
    // Taken before the touch, so the check below sees exactly one fewer child.
    const auto sceneChildren = _scene->getChildrenCount();
    int removed = 0;
    // This callback removes the whole menu while the menu is handling the touch.
    b->setCallback([other, &removed](Ref*) {
        ++removed;
        other->removeFromParent();
    });
    down(0, 32, 32);
    up(0, 32, 32);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(_scene->getChildrenCount(), sceneChildren - 1);
}

TEST_F(MenuTest, DisablingTheMenuRefusesOnlyTheNextTouch) {
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    Menu* menu = menuOf({a});
    down(0, 32, 32);
    // Disabling mid-track lets the current touch finish and fire. Only the next down is refused.
    menu->setEnabled(false);
    up(0, 32, 32);
    EXPECT_EQ(a->fired, 1);
    down(0, 32, 32);
    up(0, 32, 32);
    EXPECT_EQ(a->fired, 1);
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingUnselects) {
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    Menu* menu = menuOf({a});
    // Retained so the menu outlives its removal and its state can still be read; the release comes
    // at the end.
    menu->retain();
    down(0, 32, 32);
    // Leaving the scene while tracking unselects the item and resets the menu to WAITING.
    menu->removeFromParent();
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    up(0, 32, 32);
    EXPECT_EQ(a->fired, 0);
    menu->release();
}

TEST_F(MenuTest, MenuFillsTheWindowAroundItsCentre) {
    BoxItem* a = BoxItem::create(20, 20, 0, 0);
    BoxItem* b = BoxItem::create(20, 20, 0, 0);
    Menu* menu = menuOf({a, b});
    // The menu is centred in the window and takes the window's size, which is why item offsets are
    // measured from (32, 32).
    EXPECT_EQ(menu->getPosition(), Vec2(32, 32));
    EXPECT_EQ(menu->getContentSize(), Size(64, 64));
    // z-orders follow the order of the list given to create.
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = -1>");
}

} // namespace
} // namespace gale
