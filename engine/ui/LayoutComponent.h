// LayoutComponent - keeps its owner's position and size in a fixed relation to the owner's parent:
// pinned to an edge with a margin, centred, at a percentage of the parent, or stretched between two
// margins. A refresh places the owner and then refreshes the components of the owner's children, so
// it runs down the whole subtree. Attached under the name "__ui_layout". Main thread only.
#pragma once

#include "scene/Component.h"

#include <cstdint>

namespace gale {
class Node;
struct Vec2;
} // namespace gale

namespace gale::ui {

class LayoutComponent : public Component {
public:
    enum class HorizontalEdge : std::int32_t { None = 0, Left = 1, Right = 2, Center = 3 };
    enum class VerticalEdge : std::int32_t { None = 0, Bottom = 1, Top = 2, Center = 3 };

    /// Autoreleased; null on failure.
    static LayoutComponent* create();
    bool init() override;

    /// Sets both percent-size flags.
    void setUsingPercentContentSize(bool on);
    /// `setPercentWidth(percent.x)`, then `setPercentHeight(percent.y)`.
    void setPercentContentSize(const Vec2& percent);
    /// Stores the fraction; with a parent, resizes the owner to it and recomputes the margins.
    void setPercentWidth(float percent);
    void setPercentHeight(float percent);
    /// Margins from the owner's current placement in its parent; nothing without a parent.
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    /// Places and sizes the owner by the rules, then refreshes its children's components.
    void refreshLayout();

    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    float getLeftMargin() const { return _leftMargin; }
    float getRightMargin() const { return _rightMargin; }
    float getBottomMargin() const { return _bottomMargin; }
    float getTopMargin() const { return _topMargin; }
    float getPercentWidth() const { return _percentWidth; }
    float getPercentHeight() const { return _percentHeight; }
    bool isUsingPercentWidth() const { return _usingPercentWidth; }
    bool isUsingPercentHeight() const { return _usingPercentHeight; }

protected:
    LayoutComponent();

    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0.0f; // points between the owner's edge and the parent's
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _active = true;
    bool _percentOnly = false;
};

class LayoutRefresher {
public:
    /// Refreshes the layout component of each child of `rootNode` that has one, in order; nothing
    /// while `layoutActive` is false.
    static void doLayout(Node* rootNode);
    /// Program-wide switch for every refresh; true at start.
    static bool layoutActive;
};

} // namespace gale::ui
