// Layout's part of keyboard and game-pad focus: stepping between children, wrapping, handing focus
// into and out of nested layouts, and choosing the child nearest to (or farthest from) the widget
// that had focus.
#include "ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace gale::ui {

namespace {

bool isFocusable(const Widget* widget) {
    return widget && widget->isFocusEnabled();
}

/// The world point at the middle of the widget's size (a layout's accumulated size).
Vec2 focusCentre(Widget* widget) {
    const auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

float centreDistance(Widget* a, Widget* b) {
    return (focusCentre(a) - focusCentre(b)).length();
}

bool isKnownDirection(Widget::FocusDirection direction) {
    const auto value = static_cast<std::int32_t>(direction);
    return value >= 0 && value <= 3;
}

/// The two directions that step along a layout's children: left and right in a horizontal layout, up
/// and down in a vertical one. None for a layout of another type.
struct StackingDirections {
    Widget::FocusDirection back;
    Widget::FocusDirection forward;
};

std::optional<StackingDirections> stackingDirectionsOf(Layout::Type type) {
    using Direction = Widget::FocusDirection;
    switch (type) {
    case Layout::Type::HORIZONTAL:
        return StackingDirections{Direction::LEFT, Direction::RIGHT};
    case Layout::Type::VERTICAL:
        return StackingDirections{Direction::UP, Direction::DOWN};
    default:
        return std::nullopt;
    }
}

/// The nearest or the farthest search over a layout's children.
struct DistanceSearch {
    float worst; // beaten by any distance
    bool (*beats)(float candidate, float best);
    float (Layout::*nestedDistance)(Widget* base); // the same search inside a child layout
};

constexpr DistanceSearch kNearest{std::numeric_limits<float>::max(), [](float a, float b) { return a < b; },
                                  &Layout::calculateNearestDistance};
constexpr DistanceSearch kFarthest{std::numeric_limits<float>::lowest(), [](float a, float b) { return a > b; },
                                   &Layout::calculateFarthestDistance};

// Both walks take a layout's own child list: a scroll view answers getChildren with its inner
// container's.

/// The best child distance to `base`: a child layout's own, or a focusable widget's centre distance,
/// each truncated to whole points; `search.worst` with no candidate.
float bestChildDistance(const Vector<Node*>& children, Widget* base, const DistanceSearch& search) {
    float best = search.worst;
    for (Node* child : children) {
        float candidate = 0.0f;
        if (auto* nested = dynamic_cast<Layout*>(child)) {
            candidate = std::trunc((nested->*search.nestedDistance)(base));
        } else if (auto* widget = dynamic_cast<Widget*>(child); isFocusable(widget)) {
            candidate = std::trunc(centreDistance(widget, base));
        } else {
            continue;
        }
        if (search.beats(candidate, best)) {
            best = candidate;
        }
    }
    return best;
}

/// The index of the focusable child at the best distance to `base` (a child layout by its own
/// search, not truncated); the first on ties, 0 when none is focusable.
int bestChildIndex(const Vector<Node*>& children, Widget* base, const DistanceSearch& search) {
    int found = 0;
    float best = search.worst;
    for (std::ptrdiff_t i = 0; i < children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(children.at(i));
        if (!isFocusable(widget)) {
            continue;
        }
        auto* nested = dynamic_cast<Layout*>(widget);
        const float distance = nested ? (nested->*search.nestedDistance)(base) : centreDistance(widget, base);
        if (search.beats(distance, best)) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

} // namespace

// ---- Sizes and distances ----

Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int plainWidgets = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            size = size + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++plainWidgets;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                margin = parameter->getMargin();
            }
            const Size content = widget->getContentSize();
            size = size + Size(content.width + (margin.right + margin.left) * 0.5f,
                               content.height + (margin.top + margin.bottom) * 0.5f);
        }
    }
    // Stacked widgets share the cross extent: keep one widget's worth of it on average.
    if (plainWidgets > 0) {
        const auto n = static_cast<float>(plainWidgets);
        if (_layoutType == Type::HORIZONTAL) {
            size.height -= (n - 1.0f) * size.height / n;
        } else if (_layoutType == Type::VERTICAL) {
            size.width -= (n - 1.0f) * size.width / n;
        }
    }
    return size;
}

float Layout::calculateNearestDistance(Widget* base) { return bestChildDistance(_children, base, kNearest); }

float Layout::calculateFarthestDistance(Widget* base) { return bestChildDistance(_children, base, kFarthest); }

// ---- Choosing a child ----

int Layout::findFirstFocusEnabledWidgetIndex() const {
    for (std::ptrdiff_t i = 0; i < _children.size(); ++i) {
        if (isFocusable(dynamic_cast<Widget*>(_children.at(i)))) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    return isKnownDirection(direction) ? bestChildIndex(_children, base, kNearest) : 0;
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    return isKnownDirection(direction) ? bestChildIndex(_children, base, kFarthest) : 0;
}

Widget* Layout::findFirstNonLayoutWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::getChildWidgetByIndex(std::ptrdiff_t index) const {
    const std::ptrdiff_t count = _children.size();
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(index, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    for (std::ptrdiff_t i = std::min(index, count) - 1; i >= 0; --i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const {
    return std::any_of(_children.begin(), _children.end(),
                       [](Node* child) { return isFocusable(dynamic_cast<Widget*>(child)); });
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* base) {
    if (!base) {
        return;
    }
    Widget* first = findFirstNonLayoutWidget();
    if (!first) {
        return; // nothing to compare with: the current search stays
    }
    const Vec2 b = focusCentre(base);
    const Vec2 f = focusCentre(first);
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = b.x > f.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(b.x > f.x);
        break;
    case FocusDirection::UP:
        nearest = b.y < f.y;
        break;
    case FocusDirection::DOWN:
        nearest = b.y > f.y;
        break;
    default:
        return;
    }
    if (nearest) {
        passFocusToChildCallback = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    } else {
        passFocusToChildCallback = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    }
}

// ---- Moving focus ----

Widget* Layout::focusChild(FocusDirection direction, Widget* current, Widget* child) {
    if (auto* layout = dynamic_cast<Layout*>(child)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, child);
    return child;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // A child layout with nothing to focus hands the search back here; choosing again would pick
    // the same child for ever.
    if (!checkFocusEnabledChild() || _handingFocusToChild) {
        return this;
    }
    Widget* previous = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, previous);
    const int index = passFocusToChildCallback ? passFocusToChildCallback(direction, previous)
                                               : findNearestChildWidgetIndex(direction, previous);
    Widget* widget = getChildWidgetByIndex(index);
    if (!widget) {
        return this;
    }
    RefPtr<Layout> hold(this); // a focus callback may take the layout out of the tree
    _handingFocusToChild = true;
    Widget* focused = focusChild(direction, current, widget);
    _handingFocusToChild = false;
    return focused;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    if (!isKnownDirection(direction)) {
        return false;
    }
    for (Widget* level = widget; level;) {
        auto* parent = dynamic_cast<Layout*>(level->getParent());
        if (!parent) {
            return true;
        }
        const Vector<Node*>& siblings = parent->_children;
        const auto along = stackingDirectionsOf(parent->getLayoutType());
        if (!along) {
            return false;
        }
        if ((direction == along->back && siblings.front() != level) ||
            (direction == along->forward && siblings.back() != level)) {
            return false;
        }
        level = parent;
    }
    return true;
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    for (Widget* level = widget; level;) {
        auto* parent = dynamic_cast<Layout*>(level->getParent());
        if (!parent) {
            return false;
        }
        if (parent->isLoopFocus()) {
            const auto along = stackingDirectionsOf(parent->getLayoutType());
            if (!along) {
                return false;
            }
            if (direction == along->back || direction == along->forward) {
                return true;
            }
        }
        level = parent;
    }
    return false;
}

Widget* Layout::focusPastEnd(FocusDirection direction, Widget* current) {
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
    }
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    const std::ptrdiff_t count = _children.size();
    std::ptrdiff_t i = _children.getIndex(current) + 1; // 0 when current is not a child
    bool wrapped = false;
    while (true) {
        while (i < count) {
            Widget* widget = getChildWidgetByIndex(i);
            if (!widget) {
                return current;
            }
            if (isFocusable(widget)) {
                return focusChild(direction, current, widget);
            }
            current = widget;
            // Always forward: a widget found before `i` (only non-widgets after it) ends the walk.
            i = std::max(_children.getIndex(widget), i) + 1;
        }
        if (!_loopFocus) {
            return focusPastEnd(direction, current);
        }
        if (!checkFocusEnabledChild() || wrapped) {
            return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
        }
        wrapped = true;
        i = 0;
    }
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    const std::ptrdiff_t index = _children.getIndex(current);
    std::ptrdiff_t i = index < 0 ? -1 : index - 1;
    bool wrapped = false;
    while (true) {
        while (i >= 0) {
            Widget* widget = getChildWidgetByIndex(i);
            if (!widget) {
                return current;
            }
            if (isFocusable(widget)) {
                return focusChild(direction, current, widget);
            }
            current = widget;
            // Always backward: a widget found after `i` (only non-widgets before it) ends the walk.
            i = std::min(_children.getIndex(widget), i) - 1;
        }
        if (!_loopFocus) {
            return focusPastEnd(direction, current);
        }
        if (!checkFocusEnabledChild() || wrapped) {
            return dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
        }
        wrapped = true;
        i = _children.size() - 1;
    }
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    auto* parentLayout = dynamic_cast<Layout*>(_parent);
    if (_isFocusPassing || isFocused()) {
        // Focus is entering or leaving this layout.
        _isFocusPassing = false;
        if (_passFocusToChildEnabled) {
            Widget* widget = passFocusToChild(direction, current);
            if (!widget) {
                return nullptr;
            }
            if (dynamic_cast<Layout*>(widget) && parentLayout) {
                parentLayout->_isFocusPassing = true;
                return parentLayout->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        if (parentLayout) {
            parentLayout->_isFocusPassing = true;
            return parentLayout->findNextFocusedWidget(direction, this);
        }
        return this;
    }
    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current))) {
        return current;
    }
    const auto along = stackingDirectionsOf(getLayoutType());
    if (!along || !isKnownDirection(direction)) {
        return current;
    }
    if (direction == along->back) {
        return getPreviousFocusedWidget(direction, current);
    }
    if (direction == along->forward) {
        return getNextFocusedWidget(direction, current);
    }
    // Across the stacking direction focus leaves the layout, unless this is an end nothing wraps.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction)) {
        return current;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// ---- The widget's focus search ----

// A widget hands the search to the layout it is in (or to the layout it was asked about); kept here
// with the layouts' search, so the widget's unit needs nothing of the layout.
Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (nextFocusCallback) {
        if (nextFocusCallback(direction)) {
            Widget* next = nextFocusCallback(direction);
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    if (isFocused() || currentLayout) {
        if (auto* parentLayout = dynamic_cast<Layout*>(_parent)) {
            return parentLayout->findNextFocusedWidget(direction, current);
        }
        return currentLayout ? currentLayout->findNextFocusedWidget(direction, current) : current;
    }
    return current;
}

} // namespace gale::ui
