#include "ui/LayoutComponent.h"

#include "core/Vec2.h"
#include "scene/Node.h"
#include "scene/internal/Autoreleased.h"

#include <algorithm>
#include <new>

namespace gale::ui {

namespace {
constexpr const char* kComponentName = "__ui_layout";
}

bool LayoutRefresher::layoutActive = true;

LayoutComponent::LayoutComponent() {
    _name = kComponentName;
}

LayoutComponent* LayoutComponent::create() {
    return detail::autoreleasedIf(new (std::nothrow) LayoutComponent(), [](LayoutComponent* c) { return c->init(); });
}

bool LayoutComponent::init() {
    return Component::init();
}

void LayoutComponent::setUsingPercentContentSize(bool on) {
    _usingPercentWidth = _usingPercentHeight = on;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    if (_owner && _owner->getParent()) {
        Size size = _owner->getContentSize();
        size.width = _owner->getParent()->getContentSize().width * percent;
        _owner->setContentSize(size);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    if (_owner && _owner->getParent()) {
        Size size = _owner->getContentSize();
        size.height = _owner->getParent()->getContentSize().height * percent;
        _owner->setContentSize(size);
        refreshVerticalMargin();
    }
}

void LayoutComponent::refreshHorizontalMargin() {
    if (!_owner || !_owner->getParent()) {
        return;
    }
    const float x = _owner->getPosition().x;
    const float ax = _owner->getAnchorPoint().x;
    const float w = _owner->getContentSize().width;
    const float parentWidth = _owner->getParent()->getContentSize().width;
    _leftMargin = x - ax * w;
    _rightMargin = parentWidth - (x + (1 - ax) * w);
}

void LayoutComponent::refreshVerticalMargin() {
    if (!_owner || !_owner->getParent()) {
        return;
    }
    const float y = _owner->getPosition().y;
    const float ay = _owner->getAnchorPoint().y;
    const float h = _owner->getContentSize().height;
    const float parentHeight = _owner->getParent()->getContentSize().height;
    _bottomMargin = y - ay * h;
    _topMargin = parentHeight - (y + (1 - ay) * h);
}

void LayoutComponent::refreshLayout() {
    if (!_active || !_owner || !_owner->getParent()) {
        return;
    }
    Node* owner = _owner;
    const Size parentSize = owner->getParent()->getContentSize();
    const Vec2 anchor = owner->getAnchorPoint();
    Size size = owner->getContentSize();
    Vec2 position = owner->getPosition();

    switch (_horizontalEdge) {
    case HorizontalEdge::None:
        if (_usingStretchWidth && !_percentOnly) {
            size.width = parentSize.width * _percentWidth;
            position.x = _leftMargin + anchor.x * size.width;
        } else {
            if (_usingPositionPercentX) {
                position.x = parentSize.width * _positionPercentX;
            }
            if (_usingPercentWidth) {
                size.width = parentSize.width * _percentWidth;
            }
        }
        break;
    case HorizontalEdge::Left:
        if (_percentOnly) {
            break;
        }
        if (_usingPercentWidth || _usingStretchWidth) {
            size.width = parentSize.width * _percentWidth;
        }
        position.x = _leftMargin + anchor.x * size.width;
        break;
    case HorizontalEdge::Right:
        if (_percentOnly) {
            break;
        }
        if (_usingPercentWidth || _usingStretchWidth) {
            size.width = parentSize.width * _percentWidth;
        }
        position.x = parentSize.width - (_rightMargin + (1 - anchor.x) * size.width);
        break;
    case HorizontalEdge::Center:
        if (_percentOnly) {
            break;
        }
        if (_usingStretchWidth) {
            size.width = std::max(0.0f, parentSize.width - _leftMargin - _rightMargin);
            position.x = _leftMargin + anchor.x * size.width;
        } else {
            if (_usingPercentWidth) {
                size.width = parentSize.width * _percentWidth;
            }
            position.x = parentSize.width * _positionPercentX;
        }
        break;
    }

    switch (_verticalEdge) {
    case VerticalEdge::None:
        if (_usingStretchHeight && !_percentOnly) {
            size.height = parentSize.height * _percentHeight;
            position.y = _bottomMargin + anchor.y * size.height;
        } else {
            if (_usingPositionPercentY) {
                position.y = parentSize.height * _positionPercentY;
            }
            if (_usingPercentHeight) {
                size.height = parentSize.height * _percentHeight;
            }
        }
        break;
    case VerticalEdge::Bottom:
        if (_percentOnly) {
            break;
        }
        if (_usingPercentHeight || _usingStretchHeight) {
            size.height = parentSize.height * _percentHeight;
        }
        position.y = _bottomMargin + anchor.y * size.height;
        break;
    case VerticalEdge::Top:
        if (_percentOnly) {
            break;
        }
        if (_usingPercentHeight || _usingStretchHeight) {
            size.height = parentSize.height * _percentHeight;
        }
        position.y = parentSize.height - (_topMargin + (1 - anchor.y) * size.height);
        break;
    case VerticalEdge::Center:
        if (_percentOnly) {
            break;
        }
        if (_usingStretchHeight) {
            size.height = std::max(0.0f, parentSize.height - _topMargin - _bottomMargin);
            position.y = _bottomMargin + anchor.y * size.height;
        } else {
            if (_usingPercentHeight) {
                size.height = parentSize.height * _percentHeight;
            }
            position.y = parentSize.height * _positionPercentY;
        }
        break;
    }

    owner->setPosition(position);
    owner->setContentSize(size);
    LayoutRefresher::doLayout(owner);
}

void LayoutRefresher::doLayout(Node* rootNode) {
    if (!layoutActive || !rootNode) {
        return;
    }
    // A refresh may reshape the tree below; walk a held copy of the list.
    const Vector<Node*> children = rootNode->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(kComponentName));
        if (component && child->getParent()) {
            component->refreshLayout();
        }
    }
}

} // namespace gale::ui
