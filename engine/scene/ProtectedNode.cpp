#include "scene/ProtectedNode.h"

#include "core/Log.h"
#include "scene/internal/DrawOrder.h"

namespace gale {

ProtectedNode* ProtectedNode::create() {
    auto* node = new ProtectedNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode() {
    // A protected child retained elsewhere must not keep a link to this dying node.
    for (Node* child : _protectedChildren) {
        child->setParent(nullptr);
    }
}

// ---- Children ----

void ProtectedNode::addProtectedChild(Node* child) {
    if (!child) {
        log("ProtectedNode: addProtectedChild of a null child ignored");
        return;
    }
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
    if (!canAdoptChild(child)) {
        return;
    }

    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());
    enterAddedChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) const {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || !_protectedChildren.contains(child)) {
        return;
    }
    removeFromChildList(_protectedChildren, child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    removeAllFromChildList(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    // Through setLocalZOrder, which also tells the event dispatcher the drawing order changed.
    reorderInList(child, localZOrder, _reorderProtectedChildDirty, &Node::setLocalZOrder);
}

void ProtectedNode::sortAllProtectedChildren() { sortChildList(_protectedChildren, _reorderProtectedChildDirty); }

// ---- Lifecycle ----
// Each step runs on the ordinary children first, then on the protected ones.

void ProtectedNode::onEnter() {
    Node::onEnter();
    forEachAttachedChild(_protectedChildren, &Node::onEnter);
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachAttachedChild(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachAttachedChild(_protectedChildren, &Node::onExitTransitionDidStart);
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachAttachedChild(_protectedChildren, &Node::onExit);
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachAttachedChild(_protectedChildren, &Node::cleanup);
}

// ---- Visiting ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible || !isVisitableInPass(renderer)) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushVisitTransform(renderer, _modelViewTransform);
    visitAllChildren(renderer, flags);
    popVisitTransform(renderer);
}

void ProtectedNode::visitAllChildren(Renderer* renderer, std::uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();
    // The protected list is drawn in the place of this node's own draw within the ordinary list.
    auto visitChild = [&](Node* child) { child->visit(renderer, _modelViewTransform, flags); };
    detail::visitInDrawOrder(_children, visitChild, [&] {
        detail::visitInDrawOrder(_protectedChildren, visitChild, [&] {
            if (isVisitableInPass(renderer)) {
                draw(renderer, _modelViewTransform, flags);
            }
        });
    });
}

// ---- Colour and opacity ----

void ProtectedNode::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace gale
