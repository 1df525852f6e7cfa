// The drawing order of a node and its children, written once for every walk that follows it:
// visiting, the visit of a node with protected children, and the event dispatcher's touch priorities.
#pragma once

#include "core/Vector.h"
#include "scene/Node.h"

#include <cstddef>

namespace gale::detail {

/// Walks a sorted child list around its owner: `visitChild` for each child with a negative local Z,
/// then `visitSelf`, then `visitChild` for the rest. The list is indexed with a bounds check at every
/// step, so a visit may add or remove children without leaving the walk on a dead element.
template <class VisitChild, class VisitSelf>
void visitInDrawOrder(const Vector<Node*>& children, VisitChild&& visitChild, VisitSelf&& visitSelf) {
    std::ptrdiff_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        visitChild(child);
    }
    visitSelf();
    for (; i < children.size(); ++i) {
        visitChild(children.at(i));
    }
}

/// The walk of a node that keeps protected children beside its ordinary ones, both lists sorted: the
/// ordinary children with negative Z, the protected ones with negative Z, `visitSelf`, the remaining
/// protected children, the remaining ordinary ones.
template <class VisitChild, class VisitSelf>
void visitWithProtected(const Vector<Node*>& children, const Vector<Node*>& protectedChildren, VisitChild&& visitChild,
                        VisitSelf&& visitSelf) {
    visitInDrawOrder(children, visitChild, [&] { visitInDrawOrder(protectedChildren, visitChild, visitSelf); });
}

} // namespace gale::detail
