// LayoutProtocol - what a layout manager reads of the layout it arranges. The layout implements it;
// the managers include this, never the layout, so they and the layout do not include each other.
#pragma once

#include "core/Geometry.h"
#include "core/Vector.h"

namespace gale {
class Node;
} // namespace gale

namespace gale::ui {

class LayoutManager;

class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    /// A fresh autoreleased manager for the layout's type, or null (absolute).
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    /// The children in drawing order.
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

} // namespace gale::ui
