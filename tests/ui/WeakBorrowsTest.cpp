// The pointers kept across frames without retaining: for each, the target dies while the owner still
// points at it, then the owner acts (a touch, a focus move, a dispatch, a scheduler tick). The weak
// reference must read null and the owner must not reach the dead object (ASan watches).
#include "core/Scheduler.h"
#include "core/WeakRef.h"
#include "scene/EventListener.h"
#include "scene/layers/Layer.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "ui/Widget.h"

#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace gale {
namespace {

/// A box that counts its activations.
class BoxItem : public MenuItem {
public:
    static BoxItem* create(float size, float x, float y, int* fired) {
        auto* item = new (std::nothrow) BoxItem();
        item->initWithCallback([fired](Ref*) { ++*fired; });
        item->setContentSize(Size(size, size));
        item->setPosition(Vec2(x, y));
        item->autorelease();
        return item;
    }
};

/// A menu subclass that removes a child through the layer's own removal, as a game's menu may,
/// so the menu's bookkeeping never hears of it.
class BypassingMenu : public Menu {
public:
    static BypassingMenu* create(MenuItem* item) {
        auto* menu = new (std::nothrow) BypassingMenu();
        Vector<MenuItem*> items;
        items.pushBack(item);
        menu->initWithArray(items);
        menu->autorelease();
        return menu;
    }
    void dropQuietly(Node* child) { Layer::removeChild(child, true); }
};

/// A timer and update target that is not a node, so nothing unschedules it when it dies.
class Ticker : public Ref {
public:
    explicit Ticker(int* calls) : _calls(calls) {}
    void tick(float) { ++*_calls; }
    void update(float) { ++*_calls; }

private:
    int* _calls;
};

// What a case leaves behind: the reference to the doomed target, how it dies, and what the owner
// does afterwards (with its own checks).
struct Borrow {
    WeakRef<Ref> target;
    std::function<void()> release;
    std::function<void()> ownerActs;
};

class WeakBorrowsTest : public test::UISceneTest {
protected:
    void clearPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(WeakBorrowsTest, OwnersActAfterTheirTargetDied) {
    int calls = 0;
    struct Case {
        const char* name;
        std::function<Borrow()> build;
    };
    const Case cases[] = {
        {"menu's selected item, the finger still down",
         [&] {
             auto* item = BoxItem::create(40, 0, 0, &calls); // the menu's origin is the window's centre
             auto* menu = BypassingMenu::create(item);
             _scene->addChild(menu);
             down(64, 64);
             EXPECT_EQ(menu->getSelectedItem(), item);
             return Borrow{item, [=, this] { menu->dropQuietly(item); },
                           [=, this] {
                               EXPECT_EQ(menu->getSelectedItem(), nullptr);
                               up(64, 64);
                               EXPECT_EQ(menu->getState(), Menu::State::WAITING);
                               menu->removeFromParent();
                           }};
         }},
        {"layer's touch listener, dropped by the dispatcher",
         [&] {
             auto* layer = LayerColor::create();
             _scene->addChild(layer);
             layer->setTouchEnabled(true);
             EventListener* listener = layer->getTouchListener();
             return Borrow{listener, [=, this] { _director->getEventDispatcher()->removeEventListenersForTarget(layer); },
                           [=, this] {
                               EXPECT_EQ(layer->getTouchListener(), nullptr);
                               layer->setTouchEnabled(false); // would remove the dead listener
                               layer->setTouchEnabled(true);
                               EXPECT_NE(layer->getTouchListener(), nullptr);
                               layer->removeFromParent();
                           }};
         }},
        {"listener's node, the listener kept by someone else",
         [&] {
             auto* node = test::GroupNode::create();
             node->setContentSize(Size(kSize, kSize));
             _scene->addChild(node);
             auto* listener = EventListenerTouchOneByOne::create();
             listener->retain();
             listener->onTouchBegan = [&](Touch*, Event*) { return ++calls > 0; };
             _director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
             EXPECT_EQ(listener->getAssociatedNode(), node);
             return Borrow{node, [=, this] { node->removeFromParent(); },
                           [=, this] {
                               EXPECT_EQ(listener->getAssociatedNode(), nullptr);
                               down(10, 10);
                               up(10, 10);
                               EXPECT_EQ(calls, 0);
                               listener->release();
                           }};
         }},
        {"focused widget, with the navigator pointing at another",
         [&] {
             auto* focused = test::ProbeWidget::create(10, 10);
             auto* first = test::ProbeWidget::create(10, 10);
             auto* next = test::ProbeWidget::create(10, 10);
             for (ui::Widget* w : {focused, first, next}) {
                 _scene->addChild(w);
             }
             ui::Widget::setFocusNavigator(new ui::WidgetFocusNavigator());
             focused->dispatchFocusEvent(nullptr, focused);
             ui::Widget::getFocusNavigator()->setFirstFocusedWidget(first);
             return Borrow{first, [=, this] { first->removeFromParent(); },
                           [=, this] {
                               EXPECT_EQ(ui::Widget::getFocusNavigator()->getFirstFocusedWidget(), nullptr);
                               next->dispatchFocusEvent(focused, next);
                               EXPECT_EQ(ui::Widget::getFocusNavigator()->getFirstFocusedWidget(), next);
                               // The focused widget's death ends the navigator and the focus.
                               next->removeFromParent();
                               clearPool();
                               EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
                               EXPECT_EQ(ui::Widget::getFocusNavigator(), nullptr);
                               focused->dispatchFocusEvent(ui::Widget::getCurrentFocusedWidget(), focused);
                               EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), focused);
                               focused->removeFromParent();
                           }};
         }},
        {"scheduler's timer and update target, never unscheduled",
         [&] {
             auto* ticker = new Ticker(&calls);
             Scheduler* scheduler = _director->getScheduler();
             scheduler->schedule(static_cast<SEL_SCHEDULE>(&Ticker::tick), ticker, 0.0f, false);
             scheduler->scheduleUpdate(ticker, 0, false);
             return Borrow{ticker, [=, this] { ticker->release(); },
                           [&] {
                               _driver.step();
                               _driver.step();
                               EXPECT_EQ(calls, 0);
                           }};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Borrow borrow = c.build();
        _driver.step(); // the pool lets go: only the owners' references keep anything alive
        calls = 0;
        ASSERT_NE(borrow.target.get(), nullptr);
        borrow.release();
        clearPool();
        EXPECT_EQ(borrow.target.get(), nullptr);
        EXPECT_TRUE(borrow.target.expired());
        borrow.ownerActs();
        _driver.step();
    }
}

} // namespace
} // namespace gale
