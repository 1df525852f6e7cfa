// What the machinery below the node does with the nodes it is handed: the action manager and the
// component table keep them alive, the component table unschedules its owner's update, and the event
// dispatcher watches them and walks their children in drawing order. Declared apart so that none of
// these units includes the node's header (the node includes theirs); the node's source defines them.
#pragma once

#include "core/WeakRef.h"

#include <functional>

namespace gale {
class Node;
} // namespace gale

namespace gale::detail {

void retainNode(Node* node);
void releaseNode(Node* node);
/// A reference that observes the node without retaining it; empty for null.
WeakRef<Node> observeNode(Node* node);
bool isNodeRunning(const Node* node);
/// The node's `unscheduleUpdate`.
void unscheduleNodeUpdate(Node* node);

/// Calls `visit` for each child of the node, in the order of its child list. With `holdChildren` the
/// walk runs over a copy of the list that retains the children, so a visit may change the list or
/// give up the last other reference to a child.
void forEachChild(Node* node, bool holdChildren, const std::function<void(Node*)>& visit);
/// Sorts the node's children, then walks them in drawing order: `visitChild` for each child with a
/// negative local Z, `visitSelf` with the node's global Z, `visitChild` for the rest.
void visitNodeInDrawOrder(Node* node, const std::function<void(Node*)>& visitChild,
                          const std::function<void(float globalZOrder)>& visitSelf);

} // namespace gale::detail
