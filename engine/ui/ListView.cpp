/*
 * Keeps a list of the widget children that land in the scroll view's inner container and stacks
 * them. refreshView numbers the items by z order, gives each a linear layout parameter built from
 * the list's direction, gravity and items margin, and sizes the inner container to fit them.
 * Settings only set _refreshViewDirty, and doLayout or forceDoLayout runs the re-stack once per
 * change. A touch intercepted from any descendant is walked up to the item under it, which becomes
 * the selected index, and a highlighted sender fires a start event on began and an end event
 * otherwise.
 */
#include "ui/ListView.h"

#include "core/Log.h"
#include "scene/internal/Autoreleased.h"
#include "ui/LayoutParameter.h"

#include <new>

namespace gale::ui {

ListView* ListView::create() {
    return detail::autoreleasedIf(new (std::nothrow) ListView(), [](ListView* v) { return v->init(); });
}

ListView::ListView() {
    setTouchEnabled(true);
}

ListView::~ListView() {
    _items.clear();
}

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    setLayoutType(Type::VERTICAL);
    return true;
}

std::string ListView::getDescription() const {
    return "ListView";
}

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

// ---- Items ----

void ListView::addChild(Node* child) {
    if (!child) {
        log("ListView: a null child is not added");
        return;
    }
    // Both short overloads forward to the name overload, taking the child's own z order and name.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("ListView: a null child is not added");
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    // Only a widget that the scroll view actually parented to the inner container becomes an item;
    // other nodes stay children without a place in _items.
    if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->getParent() == _innerContainer) {
        _items.pushBack(widget);
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->getParent() == _innerContainer) {
        _items.pushBack(widget);
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Taken out of the items first, so the list keeps no entry for a child the scroll view
        // then detaches.
        _items.eraseObject(widget);
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

// ---- Settings ----

void ListView::setDirection(Direction direction) {
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    default:
        return; // a list stacks one way only
    }
    ScrollView::setDirection(direction);
}

void ListView::setItemModel(Widget* model) {
    if (!model) {
        log("ListView: a null item model is ignored");
        return;
    }
    _itemModel = RefPtr<Widget>(model);
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) {
        return;
    }
    _itemsMargin = margin;
    // An unchanged value costs nothing; a change only marks the view, and the stacking is redone
    // at the next doLayout or forceDoLayout.
    _refreshViewDirty = true;
}

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) {
        return;
    }
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    _refreshViewDirty = true;
}

// ---- Stacking ----

void ListView::remedyLayoutParameter(Widget* item) {
    // A parameter of another kind is replaced: the inner container stacks by linear parameters.
    RefPtr<LinearLayoutParameter> parameter(dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter()));
    if (!parameter) {
        parameter = RefPtr<LinearLayoutParameter>(LinearLayoutParameter::create());
        if (!parameter) {
            log("ListView: no layout parameter could be made for an item");
            return;
        }
    }
    const bool first = _items.getIndex(item) == 0; // an item not found counts as a later one
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    switch (_direction) {
    case Direction::VERTICAL:
        // Only gravities across the stacking direction apply; a vertical list set to TOP, BOTTOM
        // or CENTER_VERTICAL, the default included, leaves the parameter's gravity as it was.
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
            break;
        default:
            break;
        }
        // The gap goes before every item but the first, so with an items margin of 10 the first
        // item gets no margin and each later one a top margin of 10.
        parameter->setMargin(first ? Margin::ZERO : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
        break;
    case Direction::HORIZONTAL:
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearGravity::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearGravity::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearGravity::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        parameter->setMargin(first ? Margin::ZERO : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
        break;
    default:
        break;
    }
    item->setLayoutParameter(parameter.get());
}

void ListView::refreshView() {
    const std::ptrdiff_t count = _items.size();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        // Z order follows the position in _items, so the children's drawing order, in which the
        // layout's elements come, is the order the items were added.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // There is one gap fewer than items: three items 40, 50 and 60 high with a margin of 10 give 2
    // × 10 + 150 = 170, and no items give 0.
    const float gaps = count > 0 ? static_cast<float>(count - 1) : 0.0f;
    float total = gaps * _itemsMargin;
    switch (_direction) {
    case Direction::VERTICAL:
        for (Widget* item : _items) {
            total += item->getContentSize().height;
        }
        // Across the stacking direction the inner container takes the list's own size.
        setInnerContainerSize(Size(_contentSize.width, total));
        break;
    case Direction::HORIZONTAL:
        for (Widget* item : _items) {
            total += item->getContentSize().width;
        }
        setInnerContainerSize(Size(total, _contentSize.height));
        break;
    default:
        break;
    }
}

void ListView::doLayout() {
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::forceDoLayout() {
    // The re-stack comes before the inner container's arrangement, so that arrangement places the
    // items with their new parameters and size.
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
    if (_innerContainer) {
        _innerContainer->forceDoLayout();
    }
}

// ---- Selection ----

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    ScrollView::interceptTouchEvent(type, sender, touch);
    // Move events neither change the selection nor fire an event; a null sender is ignored as
    // well.
    if (!sender || type == TouchEventType::MOVED) {
        return;
    }
    // The item is the widget on the way up from the sender whose parent is the inner container;
    // a non-widget on the way leaves the selection as it was.
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (parent && parent == _innerContainer) {
            _curSelectedIndex = _items.getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    // Only a highlighted sender reports, though the index above is updated either way.
    if (sender->isHighlighted()) {
        selectedItemEvent(type);
    }
}

void ListView::selectedItemEvent(TouchEventType type) {
    // Any type other than BEGAN gives the end event.
    const EventType event =
        type == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    RefPtr<ListView> hold(this); // a listener may remove the list
    // The receivers are called in this order: the legacy selector, the list callback, then the
    // generic callback with the event as an int.
    if (_legacyListTarget && _legacyListSelector) {
        (_legacyListTarget->*_legacyListSelector)(this, static_cast<int>(event));
    }
    if (_listEventCallback) {
        _listEventCallback(this, event);
    }
    if (_genericEventCallback) {
        _genericEventCallback(this, static_cast<int>(event));
    }
}

// ---- Copy ----

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) {
        return;
    }
    ScrollView::copySpecialProperties(model);
    // An unset item model is not copied, so this list keeps its own model and nothing is logged.
    if (model->_itemModel) {
        setItemModel(model->_itemModel.get());
    }
    // Through the setters, so the list is marked dirty only when a value differs.
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _legacyListTarget = model->_legacyListTarget;
    _legacyListSelector = model->_legacyListSelector;
    _listEventCallback = model->_listEventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) {
        return;
    }
    // Each item is cloned in order; an item whose clone fails is skipped.
    for (Widget* item : model->_items) {
        if (Widget* copy = item->clone()) {
            // The copy is not in _items yet, so it gets a later item's margin here; the dirty mark
            // below makes refreshView redo every item's parameter once all are listed.
            remedyLayoutParameter(copy);
            addChild(copy);
        }
    }
    _refreshViewDirty = true;
}

} // namespace gale::ui
