#include "ui/LayoutManager.h"

#include "scene/internal/Autoreleased.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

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
        float x = anchor.x * size.width;
        float y = top;
        switch (parameter->getGravity()) {
        case Gravity::RIGHT:
            x = layoutSize.width - (1 - anchor.x) * size.width;
            break;
        case Gravity::CENTER_HORIZONTAL:
            x = layoutSize.width / 2 - size.width * (0.5f - anchor.x);
            break;
        default:
            break;
        }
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
        float y = layoutSize.height - (1 - anchor.y) * size.height;
        switch (parameter->getGravity()) {
        case Gravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case Gravity::CENTER_VERTICAL:
            y = layoutSize.height / 2 - size.height * (0.5f - anchor.y);
            break;
        default:
            break;
        }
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
    const Vec2 anchor = widget->getAnchorPoint();
    const Size size = widget->getContentSize();
    const float ax = anchor.x;
    const float ay = anchor.y;
    const float w = size.width;
    const float h = size.height;
    const Size layoutSize = layout->getLayoutContentSize();
    const float W = layoutSize.width;
    const float H = layoutSize.height;

    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    Widget* relative = getRelativeWidget(widget);
    const Align align = relativeParameterOf(widget)->getAlign();
    const int code = static_cast<int>(align);

    if (code >= 10 && code <= 21) {
        if (!relative) {
            return true; // no sibling: stays at the origin, moved by the margin only
        }
        if (_relativeWidgetParameter && !_relativeWidgetParameter->_put) {
            return false;
        }
    }
    float L = 0, R = 0, T = 0, B = 0, rw = 0, rh = 0;
    if (relative) {
        L = relative->getLeftBoundary();
        R = relative->getRightBoundary();
        T = relative->getTopBoundary();
        B = relative->getBottomBoundary();
        rw = relative->getContentSize().width;
        rh = relative->getContentSize().height;
    }

    const float left = ax * w;
    const float centreX = W / 2 - w * (0.5f - ax);
    const float right = W - (1 - ax) * w;
    const float top = H - (1 - ay) * h;
    const float centreY = H / 2 - h * (0.5f - ay);
    const float bottom = ay * h;
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        x = left;
        y = top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        x = centreX;
        y = top;
        break;
    case Align::PARENT_TOP_RIGHT:
        x = right;
        y = top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        x = left;
        y = centreY;
        break;
    case Align::CENTER_IN_PARENT:
        x = centreX;
        y = centreY;
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        x = right;
        y = centreY;
        break;
    case Align::PARENT_LEFT_BOTTOM:
        x = left;
        y = bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        x = centreX;
        y = bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
        x = right;
        y = bottom;
        break;
    case Align::LOCATION_ABOVE_LEFTALIGN:
        x = L + ax * w;
        y = T + ay * h;
        break;
    case Align::LOCATION_ABOVE_CENTER:
        x = L + rw / 2 + ax * w - w / 2;
        y = T + ay * h;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        x = R - (1 - ax) * w;
        y = T + ay * h;
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        x = L - (1 - ax) * w;
        y = T - (1 - ay) * h;
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        x = L - (1 - ax) * w;
        y = B + rh / 2 + ay * h - h / 2;
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        x = L - (1 - ax) * w;
        y = B + ay * h;
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        x = R + ax * w;
        y = T - (1 - ay) * h;
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        x = R + ax * w;
        y = B + rh / 2 + ay * h - h / 2;
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        x = R + ax * w;
        y = B + ay * h;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        x = L + ax * w;
        y = B - (1 - ay) * h;
        break;
    case Align::LOCATION_BELOW_CENTER:
        x = L + rw / 2 + ax * w - w / 2;
        y = B - (1 - ay) * h;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        x = R - (1 - ax) * w;
        y = B - (1 - ay) * h;
        break;
    default:
        break; // an unknown align stays at the origin
    }
    return true;
}

void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    RelativeLayoutParameter* parameter = relativeParameterOf(_currentWidget);
    const Margin& m = parameter->getMargin();
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        x += m.left;
        y -= m.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        y -= m.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        x -= m.right;
        y -= m.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        x += m.left;
        break;
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        x -= m.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        x += m.left;
        y += m.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        y += m.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        x -= m.right;
        y += m.bottom;
        break;
    case Align::LOCATION_ABOVE_LEFTALIGN:
        x += m.left;
        y += m.bottom;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        x -= m.right;
        y += m.bottom;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        x += m.left;
        y -= m.top;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        x -= m.right;
        y -= m.top;
        break;
    default:
        break;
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
