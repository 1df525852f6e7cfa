// LayoutManager - places the widget children of a layout by their layout parameters: the linear
// managers stack them top to bottom or left to right with a gravity across the stacking direction,
// the relative manager places each against the layout's edges or next to a named sibling. The layout
// makes a fresh manager for each arrangement. Main thread only.
#pragma once

#include "core/Ref.h"
#include "core/Vector.h"

#include <cstdint>

namespace gale::ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    /// Moves the layout's elements; elements without a parameter of the manager's kind stay.
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

class LinearVerticalLayoutManager : public LayoutManager {
public:
    /// Autoreleased; null on failure.
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

/// Placing a widget against a sibling waits for the sibling; there are as many passes as widget
/// children, so a chain no longer than that resolves, and a widget in a cycle keeps its position.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;

    /// Every widget child, its parameter's placed mark cleared.
    void collectWidgetChildren(LayoutProtocol* layout);
    /// The sibling `_currentWidget` is placed against, or null.
    Widget* getRelativeWidget(Widget* widget);
    /// Computes the final position of `_currentWidget`; false when its sibling is not placed yet.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    std::int64_t _unlayoutChildCount = 0; // passes still to run
    Vector<Widget*> _widgetChildren;      // retained for one arrangement
    Widget* _currentWidget = nullptr;     // not retained; one of _widgetChildren
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetParameter = nullptr; // not retained; the sibling's parameter
};

} // namespace gale::ui
