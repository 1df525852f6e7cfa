// Focus navigation through layouts: stepping along rows and columns, wrapping, skipping widgets that
// take no focus, entering a layout at the child nearest to the widget that had focus, leaving for the
// enclosing layout, the truncated distances of nested layouts, and the sizes and searches of layouts
// without plain widgets.
#include "ui/Layout.h"

#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <new>

namespace gale {
namespace {

using Dir = ui::Widget::FocusDirection;
using Type = ui::Layout::Type;

/// A widget of no size, so its centre is its position.
class Item : public ui::Widget {
public:
    // Builds an autoreleased widget at (x, y), and the layout it is added to later holds it. Focus
    // stays enabled unless `focusable` is false, which is how the cases mark a widget that
    // navigation has to pass over.
    static Item* create(float x, float y, bool focusable = true) {
        auto* item = new (std::nothrow) Item();
        item->init();
        item->autorelease();
        item->setPosition(Vec2(x, y));
        item->_focusEnabled = focusable;
        return item;
    }
};

/// A layout of the type holding the children in order; nothing arranges them here, so each keeps
/// the position it was given.
ui::Layout* layoutOf(Type type, std::initializer_list<ui::Widget*> children, bool loop = false) {
    ui::Layout* layout = ui::Layout::create();
    layout->setLayoutType(type);
    // With loop focus off, a move past either end leaves for the enclosing layout, or keeps focus
    // where it was if there is none; with it on, focus wraps to the other end.
    layout->setLoopFocus(loop);
    for (ui::Widget* child : children) {
        layout->addChild(child);
    }
    return layout;
}

// Hands focus from whichever widget holds it now to `widget`, so each case starts with its own
// start widget focused, whatever an earlier case left focused.
void focus(ui::Widget* widget) {
    widget->dispatchFocusEvent(ui::Widget::getCurrentFocusedWidget(), widget);
}

class LayoutFocusTest : public test::UINodeTest {};

TEST_F(LayoutFocusTest, FocusMovesThroughRowsAndColumns) {
    struct Scene {
        ui::Widget* start;
        Dir direction;
        ui::Widget* expected;
    };
    // Each case builds its widgets inside its own lambda, so no two cases share a widget or a
    // layout.
    struct Case {
        const char* name;
        std::function<Scene()> build;
    };
    const Case cases[] = {
        {"right from the second of three",
         [] {
             // Items sit 10 apart along x, so b at 10 lies between a and c, and a move right from
             // b reaches c.
             Item *a = Item::create(0, 0), *b = Item::create(10, 0), *c = Item::create(20, 0);
             layoutOf(Type::HORIZONTAL, {a, b, c});
             return Scene{b, Dir::RIGHT, c};
         }},
        {"right from the last, no wrap, nothing around: focus stays",
         [] {
             Item *a = Item::create(0, 0), *b = Item::create(10, 0), *c = Item::create(20, 0);
             layoutOf(Type::HORIZONTAL, {a, b, c});
             return Scene{c, Dir::RIGHT, c};
         }},
        {"right from the last of a looping row wraps to the first",
         [] {
             Item *a = Item::create(0, 0), *b = Item::create(10, 0), *c = Item::create(20, 0);
             layoutOf(Type::HORIZONTAL, {a, b, c}, true);
             return Scene{c, Dir::RIGHT, a};
         }},
        {"left from the first of a looping row wraps to the last",
         [] {
             Item *a = Item::create(0, 0), *b = Item::create(10, 0), *c = Item::create(20, 0);
             layoutOf(Type::HORIZONTAL, {a, b, c}, true);
             return Scene{a, Dir::LEFT, c};
         }},
        {"a widget that takes no focus is skipped",
         [] {
             // b takes no focus, so a move right from a passes over it and lands on c.
             Item *a = Item::create(0, 0), *b = Item::create(10, 0, false), *c = Item::create(20, 0);
             layoutOf(Type::HORIZONTAL, {a, b, c});
             return Scene{a, Dir::RIGHT, c};
         }},
        {"down into a column from above: the child nearest to the widget that had focus",
         [] {
             // From top at y 100, v1 at y 50 is 50 away and v2 at y 10 is 90 away, so the inner
             // column is entered at v1.
             Item *top = Item::create(0, 100), *v1 = Item::create(0, 50), *v2 = Item::create(0, 10);
             layoutOf(Type::VERTICAL, {top, layoutOf(Type::VERTICAL, {v1, v2})});
             return Scene{top, Dir::DOWN, v1};
         }},
        {"up into a column from below: its nearest child is its last",
         [] {
             // From bottom at y -40, v2 at y 10 is 50 away and v1 at y 50 is 90 away, so the
             // column is entered at v2.
             Item *v1 = Item::create(0, 50), *v2 = Item::create(0, 10), *bottom = Item::create(0, -40);
             layoutOf(Type::VERTICAL, {layoutOf(Type::VERTICAL, {v1, v2}), bottom});
             return Scene{bottom, Dir::UP, v2};
         }},
        {"right past the end of a row inside a looping row: the outer row's first",
         [] {
             Item *a = Item::create(0, 0), *c = Item::create(10, 0), *d = Item::create(20, 0);
             // Only the outer row loops. The move right from d leaves the inner row, and the outer
             // row has nothing after it, so it wraps to a.
             layoutOf(Type::HORIZONTAL, {a, layoutOf(Type::HORIZONTAL, {c, d})}, true);
             return Scene{d, Dir::RIGHT, a};
         }},
        {"up from a row leaves for the enclosing column",
         [] {
             Item *x = Item::create(0, 100), *h1 = Item::create(0, 0), *h2 = Item::create(10, 0);
             // Up runs across a horizontal row, so the row hands the move to its enclosing column,
             // whose child above the row is x.
             layoutOf(Type::VERTICAL, {x, layoutOf(Type::HORIZONTAL, {h1, h2})});
             return Scene{h2, Dir::UP, x};
         }},
        {"a plain node after a widget that takes no focus ends the row",
         [] {
             Item *a = Item::create(0, 0), *b = Item::create(10, 0, false);
             // The group node is not a widget; with b unfocusable and this node after it, the row
             // offers nothing past a.
             layoutOf(Type::HORIZONTAL, {a, b})->addChild(test::GroupNode::create());
             return Scene{a, Dir::RIGHT, a};
         }},
        {"down onto a row holding only an empty layout: nothing to focus, focus stays",
         [] {
             Item* top = Item::create(0, 100);
             // The inner row's only child is an empty layout, so the move down finds no widget and
             // top keeps focus.
             layoutOf(Type::VERTICAL, {top, layoutOf(Type::HORIZONTAL, {ui::Layout::create()})});
             return Scene{top, Dir::DOWN, top};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = c.build();
        focus(scene.start);
        // findNextFocusedWidget both returns the widget and moves focus to it. The two checks
        // after the return value confirm that the move happened, including when focus stays on the
        // start.
        ui::Widget* got = scene.start->findNextFocusedWidget(scene.direction, scene.start);
        EXPECT_EQ(got, scene.expected);
        EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), scene.expected);
        EXPECT_TRUE(scene.expected->isFocused());
    }
}

TEST_F(LayoutFocusTest, ANestedLayoutCountsItsNearestDistanceInWholePoints) {
    // The nested layout's child is 10.9 from the base, counted 10; the sibling's 10.5 is not cut.
    Item* base = Item::create(0, 0);
    ui::Layout* nested = layoutOf(Type::HORIZONTAL, {Item::create(10.9f, 0)});
    ui::Layout* row = layoutOf(Type::HORIZONTAL, {Item::create(0, 10.5f), nested});
    // From the origin, the sibling at (0, 10.5) is 10.5 away and the nested child at (10.9, 0)
    // counts as 10. So the nested layout, at index 1, is nearest and the sibling, at index 0, is
    // farthest.
    EXPECT_FLOAT_EQ(nested->calculateNearestDistance(base), 10);
    EXPECT_EQ(row->findNearestChildWidgetIndex(Dir::RIGHT, base), 1);
    EXPECT_EQ(row->findFarthestChildWidgetIndex(Dir::RIGHT, base), 0);

    // A farther child in the nested layout: its farthest distance (30.7, counted 30) now wins the
    // farthest search, while the nearest search still sees 10.
    nested->addChild(Item::create(30.7f, 0));
    // The nested layout now reaches 30 against the sibling's 10.5, so index 1 wins the farthest
    // search as well, while its nearest distance stays at the 10.9 child.
    EXPECT_FLOAT_EQ(nested->calculateFarthestDistance(base), 30);
    EXPECT_FLOAT_EQ(nested->calculateNearestDistance(base), 10);
    EXPECT_EQ(row->findFarthestChildWidgetIndex(Dir::RIGHT, base), 1);
    EXPECT_EQ(row->findNearestChildWidgetIndex(Dir::RIGHT, base), 1);
}

TEST_F(LayoutFocusTest, AccumulatedSizesTakeOffTheSharedExtentOnlyWithPlainWidgets) {
    auto box = [](float w, float h) {
        Item* item = Item::create(0, 0);
        // Set before the size, so each box counts as w x h. Two 20 x 10 boxes then add to 40 x 10
        // in a row and to 20 x 20 in a column.
        item->setIgnoreCustomSize(false);
        item->setContentSize(Size(w, h));
        return item;
    };
    struct Case {
        const char* name;
        ui::Layout* layout;
        Size size;
    };
    const Case cases[] = {
        {"row of two", layoutOf(Type::HORIZONTAL, {box(20, 10), box(20, 10)}), Size(40, 10)},
        {"column of two", layoutOf(Type::VERTICAL, {box(20, 10), box(20, 10)}), Size(20, 20)},
        {"row holding only a layout", layoutOf(Type::HORIZONTAL, {layoutOf(Type::VERTICAL, {box(20, 10)})}),
         Size(20, 10)},
        {"empty column", layoutOf(Type::VERTICAL, {}), Size(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Size size = c.layout->getLayoutAccumulatedSize();
        // The empty column has no child to measure, yet it must still give finite numbers, 0 x 0.
        EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(LayoutFocusTest, ALayoutWithoutPlainWidgetsKeepsItsChildSearch) {
    Item* base = Item::create(0, 0);
    ui::Layout* layouts = layoutOf(Type::HORIZONTAL, {ui::Layout::create()});
    // The callback is set first so the test can tell whether findProperSearchingFunctor replaces
    // it. With only a layout child it does not, and the call still returns 7.
    layouts->passFocusToChildCallback = [](Dir, ui::Widget*) { return 7; };
    layouts->findProperSearchingFunctor(Dir::LEFT, base);
    EXPECT_EQ(layouts->passFocusToChildCallback(Dir::LEFT, base), 7);

    // With a plain widget to compare with, the search is chosen again.
    ui::Layout* widgets = layoutOf(Type::HORIZONTAL, {Item::create(10, 0), Item::create(20, 0)});
    widgets->passFocusToChildCallback = [](Dir, ui::Widget*) { return 7; };
    widgets->findProperSearchingFunctor(Dir::RIGHT, base); // base left of the first: nearest
    // The callback set above no longer answers 7: base at x 0 lies left of both items, and the
    // item at x 10, at index 0, is nearest.
    EXPECT_EQ(widgets->passFocusToChildCallback(Dir::RIGHT, base), 0);
}

} // namespace
} // namespace gale
