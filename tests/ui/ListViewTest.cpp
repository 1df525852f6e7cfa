// List views: items stacked with a margin and a gravity, the inner container sized to fit them, when
// re-stacking runs, and the selected-item events of a touch on a button inside an item.
#include "ui/ListView.h"

#include "ui/LayoutParameter.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace gale {
namespace {

using test::ProbeWidget;
using ui::ListView;

/// A list that shows which item it last selected.
class ProbeList : public ListView {
public:
    static ProbeList* create(const Size& size) {
        auto* list = new (std::nothrow) ProbeList();
        list->init();
        list->autorelease();
        list->setContentSize(size);
        return list;
    }
    std::int64_t selected() const { return _curSelectedIndex; }
    void onListEvent(const ListViewCallback& callback) { _listEventCallback = callback; }
};

ui::Margin marginOf(ui::Widget* item) {
    return item->getLayoutParameter()->getMargin();
}

class ListViewTest : public test::UISceneTest {};

TEST_F(ListViewTest, TheInnerContainerFitsTheItemsAndTheirMargins) {
    struct Case {
        int items;
        float margin;
        Size inner;
    };
    const Case cases[] = {
        {3, 10, Size(200, 140)}, // 3 x 40 + 2 x 10
        {3, 0, Size(200, 120)},
        {1, 10, Size(200, 100)}, // at least the view's height
        {0, 25, Size(200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        ProbeList* list = ProbeList::create(Size(200, 100));
        for (int i = 0; i < c.items; ++i) {
            list->addChild(ProbeWidget::create(50, 40));
        }
        list->setItemsMargin(c.margin);
        list->forceDoLayout();
        EXPECT_EQ(list->getInnerContainerSize(), c.inner);
    }
}

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheMarginBetweenThemAndTheGravityAcross) {
    ProbeList* list = ProbeList::create(Size(200, 100));
    std::vector<ProbeWidget*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(ProbeWidget::create(50, 40));
        list->addChild(items.back());
    }
    list->setItemsMargin(10);
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    list->forceDoLayout();
    EXPECT_EQ(marginOf(items[0]), ui::Margin::ZERO);
    EXPECT_EQ(marginOf(items[1]), ui::Margin(0, 10, 0, 0));
    EXPECT_EQ(marginOf(items[2]), ui::Margin(0, 10, 0, 0));
    // Centres in the 140-high inner container: 120, 70, 20; across the 200 width: 100.
    const float centres[] = {120, 70, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->getPosition(), Vec2(100, centres[i])) << i;
        EXPECT_EQ(items[i]->getLocalZOrder(), i);
    }
}

TEST_F(ListViewTest, ItemsAreReStackedOnlyWhenSomethingAskedForIt) {
    ProbeList* list = ProbeList::create(Size(200, 100));
    ProbeWidget* first = ProbeWidget::create(50, 40);
    ProbeWidget* second = ProbeWidget::create(50, 40);
    ProbeWidget* third = ProbeWidget::create(50, 40);
    list->addChild(first);
    list->addChild(second);
    list->addChild(third);
    list->setItemsMargin(10);
    list->forceDoLayout();

    // The same margin again asks for nothing: a parameter changed by hand stays.
    third->getLayoutParameter()->setMargin(ui::Margin(0, 3, 0, 0));
    list->setItemsMargin(10);
    list->forceDoLayout();
    EXPECT_EQ(marginOf(third), ui::Margin(0, 3, 0, 0));

    // Removing an item takes it out of the items but re-stacks nothing until asked.
    list->removeChild(first);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getItems().at(0), second);
    list->forceDoLayout();
    EXPECT_EQ(marginOf(second), ui::Margin(0, 10, 0, 0));
    list->setItemsMargin(12);
    list->forceDoLayout();
    EXPECT_EQ(marginOf(second), ui::Margin::ZERO);
    EXPECT_EQ(marginOf(third), ui::Margin(0, 12, 0, 0));

    // A list stacks one way: "both" leaves direction and stacking as they were.
    list->setDirection(ui::ScrollView::Direction::BOTH);
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::Type::VERTICAL);
}

TEST_F(ListViewTest, ACloneHasItsOwnItemsStackedTheSameWay) {
    ProbeList* list = ProbeList::create(Size(200, 100));
    for (int i = 0; i < 3; ++i) {
        list->addChild(ProbeWidget::create(50, 40));
    }
    list->setItemsMargin(10);
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getItems().size(), 3);
    EXPECT_NE(copy->getItems().at(0), list->getItems().at(0));
    EXPECT_EQ(copy->getItems().at(0)->getParent(), copy->getInnerContainer());
    EXPECT_EQ(copy->getLayoutType(), ui::Layout::Type::VERTICAL);
    copy->forceDoLayout();
    EXPECT_EQ(copy->getInnerContainerSize(), Size(200, 140));
    EXPECT_EQ(marginOf(copy->getItems().at(2)), ui::Margin(0, 10, 0, 0));
}

TEST_F(ListViewTest, ATouchOnAButtonInsideAnItemSelectsTheItem) {
    // A 100 x 100 list at the origin; items 100 x 40 with margin 10, each holding a 20 x 20 button at
    // its middle. The inner container is 140 high, so item 1's button is centred on (50, 30).
    struct Case {
        const char* name;
        float moveBy;
        std::vector<int> events; // 0 start, 1 end
    };
    const Case cases[] = {
        {"tap", 0, {0, 1}},
        {"drag taken over by the list", 6, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeList* list = ProbeList::create(Size(100, 100));
        std::vector<int> events;
        list->onListEvent([&events](Ref*, ListView::EventType type) { events.push_back(static_cast<int>(type)); });
        for (int i = 0; i < 3; ++i) {
            ui::Layout* item = ui::Layout::create();
            item->setContentSize(Size(100, 40));
            ProbeWidget* button = ProbeWidget::create(20, 20);
            button->setTouchEnabled(true);
            button->setPosition(Vec2(50, 20));
            item->addChild(button);
            list->addChild(item);
        }
        list->setItemsMargin(10);
        _scene->addChild(list);
        _driver.step();

        down(50, 30);
        if (c.moveBy != 0) {
            move(50, 30 + c.moveBy);
        }
        up(50, 30 + c.moveBy);
        EXPECT_EQ(list->selected(), 1);
        EXPECT_EQ(events, c.events);
        list->removeFromParent();
    }
}

} // namespace
} // namespace gale
