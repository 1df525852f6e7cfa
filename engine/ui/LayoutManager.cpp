#include "ui/LayoutManager.h"

#include "scene/internal/Autoreleased.h"
#include "ui/LayoutParameter.h"
#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

namespace gale::ui {

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

/// The element's current parameter when it is linear, else null.
LinearLayoutParameter* linearParameterOf(Node* element) {
    auto* protocol = dynamic_cast<LayoutParameterProtocol*>(element);
    return protocol ? dynamic_cast<LinearLayoutParameter*>(protocol->getLayoutParameter()) : nullptr;
}

RelativeLayoutParameter* relativeParameterOf(Widget* widget) {
    return widget ? dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

/// Where a laid-out widget goes along one axis: a relative widget along both, a linear one across the
/// stacking direction by its gravity. "Start" is the left or bottom side, "end" the right or top.
/// With (a, e) the widget's anchor and extent along the axis, P the layout's extent, and (S, E, se)
/// the sibling's start and end boundaries and its extent:
enum class Place : std::uint8_t {
    ParentStart,         // a·e
    ParentCentre,        // P/2 − e·(0.5 − a)
    ParentEnd,           // P − (1 − a)·e
    StartOnSiblingStart, // S + a·e: start edges aligned
    StartOnSiblingEnd,   // E + a·e: just past the sibling
    EndOnSiblingStart,   // S − (1 − a)·e: just before the sibling
    EndOnSiblingEnd,     // E − (1 − a)·e: end edges aligned
    CentreOnSibling,     // S + se/2 + a·e − e/2
};

struct AxisSpan {
    float anchor;
    float extent;
    float layoutExtent;
    float siblingStart;
    float siblingEnd;
    float siblingExtent;
};

float placeAlong(Place place, const AxisSpan& s) {
    const float a = s.anchor;
    const float e = s.extent;
    switch (place) {
    case Place::ParentStart:
        return a * e;
    case Place::ParentCentre:
        return s.layoutExtent / 2 - e * (0.5f - a);
    case Place::ParentEnd:
        return s.layoutExtent - (1 - a) * e;
    case Place::StartOnSiblingStart:
        return s.siblingStart + a * e;
    case Place::StartOnSiblingEnd:
        return s.siblingEnd + a * e;
    case Place::EndOnSiblingStart:
        return s.siblingStart - (1 - a) * e;
    case Place::EndOnSiblingEnd:
        return s.siblingEnd - (1 - a) * e;
    case Place::CentreOnSibling:
        return s.siblingStart + s.siblingExtent / 2 + a * e - e / 2;
    }
    return 0.0f;
}

/// The margin follows the side the widget is placed by: placed by its start it moves away from that
/// side by the start margin (left, bottom), placed by its end by the end margin (right, top); a
/// centred widget takes none.
void applyMargin(Place place, float startMargin, float endMargin, float& position) {
    switch (place) {
    case Place::ParentStart:
    case Place::StartOnSiblingStart:
    case Place::StartOnSiblingEnd:
        position += startMargin;
        break;
    case Place::ParentEnd:
    case Place::EndOnSiblingStart:
    case Place::EndOnSiblingEnd:
        position -= endMargin;
        break;
    case Place::ParentCentre:
    case Place::CentreOnSibling:
        break;
    }
}

struct AlignPlaces {
    Place x;
    Place y;
};

/// Each align's placement, indexed by its code.
constexpr AlignPlaces kAlignPlaces[] = {
    {Place::ParentStart, Place::ParentEnd},                 // none
    {Place::ParentStart, Place::ParentEnd},                 // parent top left
    {Place::ParentCentre, Place::ParentEnd},                // parent top, centred horizontally
    {Place::ParentEnd, Place::ParentEnd},                   // parent top right
    {Place::ParentStart, Place::ParentCentre},              // parent left, centred vertically
    {Place::ParentCentre, Place::ParentCentre},             // centre of parent
    {Place::ParentEnd, Place::ParentCentre},                // parent right, centred vertically
    {Place::ParentStart, Place::ParentStart},               // parent bottom left
    {Place::ParentCentre, Place::ParentStart},              // parent bottom, centred horizontally
    {Place::ParentEnd, Place::ParentStart},                 // parent bottom right
    {Place::StartOnSiblingStart, Place::StartOnSiblingEnd}, // above, left edges aligned
    {Place::CentreOnSibling, Place::StartOnSiblingEnd},     // above, centred
    {Place::EndOnSiblingEnd, Place::StartOnSiblingEnd},     // above, right edges aligned
    {Place::EndOnSiblingStart, Place::EndOnSiblingEnd},     // left of, top edges aligned
    {Place::EndOnSiblingStart, Place::CentreOnSibling},     // left of, centred
    {Place::EndOnSiblingStart, Place::StartOnSiblingStart}, // left of, bottom edges aligned
    {Place::StartOnSiblingEnd, Place::EndOnSiblingEnd},     // right of, top edges aligned
    {Place::StartOnSiblingEnd, Place::CentreOnSibling},     // right of, centred
    {Place::StartOnSiblingEnd, Place::StartOnSiblingStart}, // right of, bottom edges aligned
    {Place::StartOnSiblingStart, Place::EndOnSiblingStart}, // below, left edges aligned
    {Place::CentreOnSibling, Place::EndOnSiblingStart},     // below, centred
    {Place::EndOnSiblingEnd, Place::EndOnSiblingStart},     // below, right edges aligned
};
static_assert(std::size(kAlignPlaces) == static_cast<std::size_t>(Align::LOCATION_BELOW_RIGHTALIGN) + 1);

/// The align's row, or null for a code outside the table (placed at the origin, no margin).
const AlignPlaces* placesOf(Align align) {
    const auto code = static_cast<std::int32_t>(align);
    return code >= 0 && code < static_cast<std::int32_t>(std::size(kAlignPlaces)) ? &kAlignPlaces[code] : nullptr;
}

/// Aligns from this code on place the widget against a sibling.
constexpr std::int32_t kFirstSiblingAlign = static_cast<std::int32_t>(Align::LOCATION_ABOVE_LEFTALIGN);

} // namespace

// ---- Linear vertical ----

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return detail::autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    float top = layoutSize.height;
    for (Node* element : layout->getLayoutElements()) {
        LinearLayoutParameter* parameter = linearParameterOf(element);
        if (!parameter) {
            continue;
        }
        const Vec2 anchor = element->getAnchorPoint();
        const Size size = element->getContentSize();
        top -= (1 - anchor.y) * size.height;
        const Gravity gravity = parameter->getGravity();
        const Place across = gravity == Gravity::RIGHT               ? Place::ParentEnd
                             : gravity == Gravity::CENTER_HORIZONTAL ? Place::ParentCentre
                                                                     : Place::ParentStart;
        float x = placeAlong(across, {anchor.x, size.width, layoutSize.width, 0, 0, 0});
        float y = top;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        element->setPosition(Vec2(x, y));
        top = element->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

// ---- Linear horizontal ----

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return detail::autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    float left = 0.0f;
    for (Node* element : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(element);
        LinearLayoutParameter* parameter = widget ? linearParameterOf(widget) : nullptr;
        if (!parameter) {
            continue;
        }
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        float x = left + anchor.x * size.width;
        const Gravity gravity = parameter->getGravity();
        const Place across = gravity == Gravity::BOTTOM            ? Place::ParentStart
                             : gravity == Gravity::CENTER_VERTICAL ? Place::ParentCentre
                                                                   : Place::ParentEnd;
        float y = placeAlong(across, {anchor.y, size.height, layoutSize.height, 0, 0, 0});
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        left = widget->getRightBoundary() + margin.right;
    }
}

// ---- Relative ----

RelativeLayoutManager* RelativeLayoutManager::create() {
    return detail::autoreleased(new (std::nothrow) RelativeLayoutManager());
}

void RelativeLayoutManager::collectWidgetChildren(LayoutProtocol* layout) {
    for (Node* element : layout->getLayoutElements()) {
        if (auto* widget = dynamic_cast<Widget*>(element)) {
            if (RelativeLayoutParameter* parameter = relativeParameterOf(widget)) {
                parameter->_put = false;
            }
            ++_unlayoutChildCount;
            _widgetChildren.pushBack(widget);
        }
    }
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    _relativeWidgetParameter = nullptr;
    RelativeLayoutParameter* parameter = relativeParameterOf(widget);
    if (!parameter || parameter->getRelativeToWidgetName().empty()) {
        return nullptr;
    }
    for (Widget* sibling : _widgetChildren) {
        RelativeLayoutParameter* siblingParameter = relativeParameterOf(sibling);
        if (siblingParameter && siblingParameter->getRelativeName() == parameter->getRelativeToWidgetName()) {
            _relativeWidgetParameter = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    Widget* widget = _currentWidget;
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    Widget* relative = getRelativeWidget(widget);
    const Align align = relativeParameterOf(widget)->getAlign();
    const AlignPlaces* places = placesOf(align);
    if (!places) {
        return true; // an unknown align stays at the origin
    }
    if (static_cast<std::int32_t>(align) >= kFirstSiblingAlign) {
        if (!relative) {
            return true; // no sibling: stays at the origin, moved by the margin only
        }
        if (_relativeWidgetParameter && !_relativeWidgetParameter->_put) {
            return false;
        }
    }

    const Vec2 anchor = widget->getAnchorPoint();
    const Size size = widget->getContentSize();
    const Size layoutSize = layout->getLayoutContentSize();
    AxisSpan x{anchor.x, size.width, layoutSize.width, 0, 0, 0};
    AxisSpan y{anchor.y, size.height, layoutSize.height, 0, 0, 0};
    if (relative) {
        x.siblingStart = relative->getLeftBoundary();
        x.siblingEnd = relative->getRightBoundary();
        x.siblingExtent = relative->getContentSize().width;
        y.siblingStart = relative->getBottomBoundary();
        y.siblingEnd = relative->getTopBoundary();
        y.siblingExtent = relative->getContentSize().height;
    }
    _finalPositionX = placeAlong(places->x, x);
    _finalPositionY = placeAlong(places->y, y);
    return true;
}

void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    RelativeLayoutParameter* parameter = relativeParameterOf(_currentWidget);
    if (const AlignPlaces* places = placesOf(parameter->getAlign())) {
        const Margin& m = parameter->getMargin();
        applyMargin(places->x, m.left, m.right, _finalPositionX);
        applyMargin(places->y, m.bottom, m.top, _finalPositionY);
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    collectWidgetChildren(layout);
    while (_unlayoutChildCount > 0) {
        for (Widget* widget : _widgetChildren) {
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (!parameter || parameter->_put) {
                continue;
            }
            _currentWidget = widget;
            if (!calculateFinalPositionWithRelativeWidget(layout)) {
                continue;
            }
            calculateFinalPositionWithRelativeAlign();
            widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->_put = true;
        }
        --_unlayoutChildCount;
    }
    _widgetChildren.clear();
    _currentWidget = nullptr;
    _relativeWidgetParameter = nullptr;
}

} // namespace gale::ui
