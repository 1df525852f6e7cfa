/*
 * Keeps a second, retaining child list beside the ordinary children and drives it through the same
 * Node helpers the ordinary list uses: canAdoptChild, removeFromChildList, reorderInList and
 * forEachAttachedChild. Adds and reorders set the list's reorder mark. visitAllChildren clears
 * that mark by sorting both lists before detail::visitWithProtected interleaves them with this
 * node's draw. Colour and opacity reach the protected children directly from this node's displayed
 * values, not through the cascade flags.
 */
#include "scene/ProtectedNode.h"

#include "core/Log.h"
#include "scene/internal/DrawOrder.h"

#include <algorithm>

namespace gale {

// ---- The list ----

ProtectedChildren::~ProtectedChildren() {
    // This runs before the member vector is destroyed, so each child is still retained while its
    // link is cleared.
    for (Node* child : nodes) {
        child->setParent(nullptr);
    }
}

void ProtectedChildren::append(Node* child) {
    // Reserving up front on the first append spares a small list several reallocations.
    if (nodes.empty()) {
        nodes.reserve(4);
    }
    // Any append may break the (Z, arrival) order, so the sort is deferred to the next visit
    // rather than done here.
    reorderDirty = true;
    nodes.pushBack(child);
}

void ProtectedChildren::sort() {
    if (reorderDirty) {
        std::stable_sort(nodes.begin(), nodes.end(), nodeComparisonLess);
        reorderDirty = false;
    }
}

// The children receive the value as given, so a caller passes the owner's displayed opacity, not
// the parent's.
void ProtectedChildren::updateDisplayedOpacity(std::uint8_t opacity) const {
    for (Node* child : nodes) {
        child->updateDisplayedOpacity(opacity);
    }
}

void ProtectedChildren::updateDisplayedColor(const Color3B& color) const {
    for (Node* child : nodes) {
        child->updateDisplayedColor(color);
    }
}

// ---- ProtectedNode ----

ProtectedNode* ProtectedNode::create() {
    // On init failure the node is deleted directly, because it has not yet been handed to the
    // autorelease pool.
    auto* node = new ProtectedNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ProtectedNode::ProtectedNode() = default;

// ---- Children ----

void ProtectedNode::addProtectedChild(Node* child) {
    // The check is needed here because reading the child's Z and tag would dereference null before
    // the three-argument overload could refuse it.
    if (!child) {
        log("ProtectedNode: addProtectedChild of a null child ignored");
        return;
    }
    // The child's current Z and tag are forwarded, so the setters in the full overload write back
    // the same values.
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        log("ProtectedNode: addProtectedChild of a null child ignored");
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A refusal returns before anything is touched, so the list and the child's parent, Z and tag
    // stay as they were.
    if (!canAdoptChild(child)) {
        return;
    }

    // Each add takes a fresh arrival number, so a later child with the same Z sorts after earlier
    // ones. The context is set before enterAddedChild, so a child entered here already sees its
    // tree's services.
    _protectedChildren.append(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());
    child->setSceneContext(_sceneContext);
    enterAddedChild(child);
}

void ProtectedNode::onSceneContextChanged() {
    for (Node* child : _protectedChildren.nodes) {
        child->setSceneContext(_sceneContext);
    }
}

// The search runs in the list's current order (sorted, or insertion order since the last sort), so
// with duplicate tags the result can change after a sort.
Node* ProtectedNode::getProtectedChildByTag(int tag) const {
    for (Node* child : _protectedChildren.nodes) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    // The membership test makes a foreign or already removed child a no-op, so removeFromChildList
    // only ever sees members.
    if (!child || !_protectedChildren.nodes.contains(child)) {
        return;
    }
    removeFromChildList(_protectedChildren.nodes, child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    // Only the first child with the tag is removed; others with the same tag stay.
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    removeAllFromChildList(_protectedChildren.nodes, cleanup);
}

// The list's own mark is passed by reference, so the new order takes effect at the next
// sortAllProtectedChildren.
void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    // Through setLocalZOrder, which also tells the event dispatcher the drawing order changed.
    reorderInList(child, localZOrder, _protectedChildren.reorderDirty, &Node::setLocalZOrder);
}

void ProtectedNode::sortAllProtectedChildren() { _protectedChildren.sort(); }

// ---- Lifecycle ----
// Each step runs on the ordinary children first, then on the protected ones.

void ProtectedNode::onEnter() {
    Node::onEnter();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onEnter);
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onExit);
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachAttachedChild(_protectedChildren.nodes, &Node::cleanup);
}

// ---- Visiting ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // The return comes before processParentFlags, so a hidden node's transform is not refreshed
    // and neither list is visited.
    if (!_visible || !isVisitableInPass(renderer)) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The push must stay paired with the pop below; children visit with this node's model-view
    // transform as their parent.
    pushVisitTransform(renderer, _modelViewTransform);
    visitAllChildren(renderer, flags);
    popVisitTransform(renderer);
}

void ProtectedNode::visitAllChildren(Renderer* renderer, std::uint32_t flags) {
    // Both lists are sorted first because the interleaving goes by local Z order.
    sortAllChildren();
    sortAllProtectedChildren();
    detail::visitWithProtected(
        _children, _protectedChildren.nodes, [&](Node* child) { child->visit(renderer, _modelViewTransform, flags); },
        [&] {
            // The check is repeated because clipping and sliced nodes enter visitAllChildren
            // without passing through the check in this visit.
            if (isVisitableInPass(renderer)) {
                draw(renderer, _modelViewTransform, flags);
            }
        });
}

// ---- Colour and opacity ----

void ProtectedNode::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // The base call computes _displayedOpacity, so this must come after it.
    _protectedChildren.updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    _protectedChildren.updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // Once cascading is off, the protected children are reset to full opacity (255), not left at
    // the last cascaded value.
    _protectedChildren.updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    // In the same way, the colour is reset to white, which applies no tint.
    _protectedChildren.updateDisplayedColor(Color3B::WHITE);
}

} // namespace gale
