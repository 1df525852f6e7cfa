/*
 * Keeps a node placed and sized against its parent by edge, margin, percent and stretch rules,
 * held in a component stored under one fixed name. refreshLayout builds one AxisRules per axis
 * from the component's fields, and placeAlongAxis rewrites the owner's position and size from the
 * parent's content size. It then calls LayoutRefresher::doLayout on the owner, which refreshes
 * each child carrying the component in turn, so one refresh runs down the tree. The percent
 * setters resize the owner at once and recompute that axis's margins from where the owner stands,
 * and the static layoutActive turns off every refresh made through doLayout.
 */
#include "ui/LayoutComponent.h"

#include "core/Vec2.h"
#include "scene/Node.h"
#include "scene/internal/Autoreleased.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace gale::ui {

namespace {

// The constructor gives the component this name, and doLayout looks components up by it.
constexpr const char* kComponentName = "__ui_layout";

/// One axis of the rules, x or y. The edge codes are shared by both edge enumerations (0 none, 1 left
/// or bottom, 2 right or top, 3 centre); "near" is the left or bottom side, "far" the right or top.
struct AxisRules {
    std::int32_t edge;
    float nearMargin;
    float farMargin;
    bool usingPositionPercent;
    float positionPercent;
    bool usingStretch;
    bool usingPercent;
    float percent;
    bool stretchFromFarMargin; // the stretched extent takes the far margin off first (as y does)
};

/// Places the owner along one axis: `position` and `extent` are its own along it, `parentExtent` its
/// parent's.
void placeAlongAxis(const AxisRules& rules, bool percentOnly, float parentExtent, float anchor, float& position,
                    float& extent) {
    enum : std::int32_t { None = 0, Near = 1, Far = 2, Centre = 3 };
    if (rules.edge != None && percentOnly) {
        return; // only the percent rules apply, and the edges are not one
    }
    switch (rules.edge) {
    case None:
        if (rules.usingStretch && !percentOnly) {
            extent = parentExtent * rules.percent;
            // Stretch on a free axis: with parent 400, percent 0.5, near margin 10 and anchor 0.5,
            // the extent is 200 and the position is 10 + 100 = 110, so the near side sits at the
            // margin. Under percentOnly the stretch is skipped and only the position and size
            // percents apply.
            position = rules.nearMargin + anchor * extent;
        } else {
            if (rules.usingPositionPercent) {
                position = parentExtent * rules.positionPercent;
            }
            if (rules.usingPercent) {
                extent = parentExtent * rules.percent;
            }
        }
        break;
    case Near:
    case Far:
        if (rules.usingPercent || rules.usingStretch) {
            extent = parentExtent * rules.percent;
        }
        // The near case keeps the near side at its margin and the far case keeps the far side at
        // its margin: with parent 400, far margin 20, extent 100 and anchor 0, the position is 400
        // - (20 + 100) = 280.
        position = rules.edge == Near ? rules.nearMargin + anchor * extent
                                      : parentExtent - (rules.farMargin + (1 - anchor) * extent);
        break;
    case Centre:
        // Centre stretching fills what the two margins leave, never below zero; both subtraction
        // orders give the same width up to float rounding. Without stretch, the position comes
        // from positionPercent even when usingPositionPercent is off.
        if (rules.usingStretch) {
            const float stretched = rules.stretchFromFarMargin ? parentExtent - rules.farMargin - rules.nearMargin
                                                               : parentExtent - rules.nearMargin - rules.farMargin;
            extent = std::max(0.0f, stretched);
            position = rules.nearMargin + anchor * extent;
        } else {
            if (rules.usingPercent) {
                extent = parentExtent * rules.percent;
            }
            position = parentExtent * rules.positionPercent;
        }
        break;
    default:
        break;
    }
}

/// Sets the owner's width, or its height when `vertical`, to `percent` of its parent's; false (and
/// nothing done) without a parent.
bool resizeToParentPercent(Node* owner, float percent, bool vertical) {
    if (!owner || !owner->getParent()) {
        return false;
    }
    Size size = owner->getContentSize();
    const Size parentSize = owner->getParent()->getContentSize();
    (vertical ? size.height : size.width) = (vertical ? parentSize.height : parentSize.width) * percent;
    owner->setContentSize(size);
    return true;
}

/// The owner's margins along one axis from where it stands.
void marginsAlongAxis(float position, float anchor, float extent, float parentExtent, float& nearMargin,
                      float& farMargin) {
    // The near margin is the box's near side, and the far margin is the gap from the box's far
    // side to the parent's: position 150, anchor 0.5, extent 100 and parent 400 give near 100 and
    // far 200.
    nearMargin = position - anchor * extent;
    farMargin = parentExtent - (position + (1 - anchor) * extent);
}

} // namespace

// Read by every LayoutRefresher::doLayout call; setting it to false stops all refreshes started
// through doLayout.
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
    // Only the flags change; nothing is resized until refreshLayout or a percent setter runs.
    _usingPercentWidth = _usingPercentHeight = on;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    // Each axis is resized and has its margins refreshed on its own.
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    // Margins are refreshed from the new size so that they describe where the owner now stands;
    // without a parent, the percent is stored but nothing is resized.
    if (resizeToParentPercent(_owner, percent, false)) {
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    if (resizeToParentPercent(_owner, percent, true)) {
        refreshVerticalMargin();
    }
}

void LayoutComponent::refreshHorizontalMargin() {
    if (_owner && _owner->getParent()) {
        marginsAlongAxis(_owner->getPosition().x, _owner->getAnchorPoint().x, _owner->getContentSize().width,
                         _owner->getParent()->getContentSize().width, _leftMargin, _rightMargin);
    }
}

void LayoutComponent::refreshVerticalMargin() {
    if (_owner && _owner->getParent()) {
        marginsAlongAxis(_owner->getPosition().y, _owner->getAnchorPoint().y, _owner->getContentSize().height,
                         _owner->getParent()->getContentSize().height, _bottomMargin, _topMargin);
    }
}

void LayoutComponent::refreshLayout() {
    // The current position and size are the starting result, so an axis whose rules set nothing
    // keeps its values; position is applied before size, and then the owner's own children are
    // refreshed.
    if (!_active || !_owner || !_owner->getParent()) {
        return;
    }
    Node* owner = _owner;
    const Size parentSize = owner->getParent()->getContentSize();
    const Vec2 anchor = owner->getAnchorPoint();
    Size size = owner->getContentSize();
    Vec2 position = owner->getPosition();

    const AxisRules horizontal{.edge = static_cast<std::int32_t>(_horizontalEdge),
                               .nearMargin = _leftMargin,
                               .farMargin = _rightMargin,
                               .usingPositionPercent = _usingPositionPercentX,
                               .positionPercent = _positionPercentX,
                               .usingStretch = _usingStretchWidth,
                               .usingPercent = _usingPercentWidth,
                               .percent = _percentWidth,
                               .stretchFromFarMargin = false};
    const AxisRules vertical{.edge = static_cast<std::int32_t>(_verticalEdge),
                             .nearMargin = _bottomMargin,
                             .farMargin = _topMargin,
                             .usingPositionPercent = _usingPositionPercentY,
                             .positionPercent = _positionPercentY,
                             .usingStretch = _usingStretchHeight,
                             .usingPercent = _usingPercentHeight,
                             .percent = _percentHeight,
                             .stretchFromFarMargin = true};
    placeAlongAxis(horizontal, _percentOnly, parentSize.width, anchor.x, position.x, size.width);
    placeAlongAxis(vertical, _percentOnly, parentSize.height, anchor.y, position.y, size.height);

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
    // The cast drops children without a component of this kind, and a child whose parent was
    // cleared by an earlier sibling's refresh is skipped.
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(kComponentName));
        if (component && child->getParent()) {
            component->refreshLayout();
        }
    }
}

} // namespace gale::ui
