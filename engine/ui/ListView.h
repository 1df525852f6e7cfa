// ListView - a scroll view whose widget children, its items, are stacked in one direction with an
// equal gap (the items margin) and aligned across it by a gravity. It keeps the items in the order
// they were added, sizes the inner container to fit them, and reports the item a touch lands on with
// a start and an end event. Registered with the object factory as "ListView" by `registerWidgets`.
// Main thread only.
#pragma once

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale::ui {

class ListView : public ScrollView {
public:
    enum class Gravity : std::int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class EventType : std::int32_t { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    using ListViewCallback = std::function<void(Ref*, EventType)>;
    using SEL_ListViewEvent = void (Ref::*)(Ref*, int);

    /// Autoreleased; null on failure.
    static ListView* create();
    /// The scroll view's init, then vertical stacking. True.
    bool init() override;
    /// "ListView".
    std::string getDescription() const override;

    // Items. Adding goes to the inner container and appends a widget to the items; neither adding
    // nor removing re-stacks the items by itself.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /// The items in order (borrowed).
    const Vector<Widget*>& getItems() const { return _items; }

    /// Vertical or horizontal only; any other direction is ignored.
    void setDirection(Direction direction) override;
    /// Null is ignored; the model is retained.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _itemModel.get(); }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setGravity(Gravity gravity);

    /// Re-stacks the items: their order, their layout parameters and the inner container's size.
    void refreshView();
    void forceDoLayout() override;
    void doLayout() override;
    /// The scroll view's interception, then the selection of the item the touch is on.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

protected:
    ListView();
    ~ListView() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /// Gives the item the linear parameter its place needs: gravity across, margin before it.
    void remedyLayoutParameter(Widget* item);
    void selectedItemEvent(TouchEventType type);

    RefPtr<Widget> _itemModel;
    Vector<Widget*> _items; // retained, in the order they were added
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;          // points
    std::int64_t _curSelectedIndex = 0; // -1 when the touched widget is not an item
    bool _refreshViewDirty = true;
    Ref* _legacyListTarget = nullptr; // not retained: the target outlives the list
    SEL_ListViewEvent _legacyListSelector = nullptr;
    ListViewCallback _listEventCallback;
};

} // namespace gale::ui
