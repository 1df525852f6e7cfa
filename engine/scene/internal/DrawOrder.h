// The drawing order of a node and its children, written once for every walk that follows it:
// visiting, the visit of a node with protected children, and the event dispatcher's touch priorities.
// Written for any node class, so it needs no node header of its own.
#pragma once

#include "core/Vector.h"

#include <cstddef>

namespace gale::detail {

/// Walks a sorted child list around its owner: `visitChild` for each child with a negative local Z,
/// then `visitSelf`, then `visitChild` for the rest. The list is indexed with a bounds check at every
/// step, so a visit may add or remove children without leaving the walk on a dead element.
template <class Child, class VisitChild, class VisitSelf>
void visitInDrawOrder(const Vector<Child*>& children, VisitChild&& visitChild, VisitSelf&& visitSelf) {
    std::ptrdiff_t i = 0;
    for (; i < children.size(); ++i) {
        Child* child = children.at(i);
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
template <class Child, class VisitChild, class VisitSelf>
void visitWithProtected(const Vector<Child*>& children, const Vector<Child*>& protectedChildren, VisitChild&& visitChild,
                        VisitSelf&& visitSelf) {
    visitInDrawOrder(children, visitChild, [&] { visitInDrawOrder(protectedChildren, visitChild, visitSelf); });
}

} // namespace gale::detail
