// ProtectedNode - a node with a second, private list of children kept apart from the ones
// `addChild` manages, so a derived class's internal parts never show among its users' children.
// Both lists are drawn together by local Z, follow the node's lifecycle and take its colour and
// opacity; the protected children take them whether or not the node cascades.
// Ownership follows core/Ref.h: the list retains its children; their parent links are borrowed.
#pragma once

#include "scene/Node.h"

namespace gale {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    /// The child keeps its local Z order and tag. The same refusals as `addChild`: a null child, a
    /// child that already has a parent, this node or one of its ancestors (logged; nothing changes).
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    /// Sets the child's local Z order and tag, and enters it when this node is running.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    /// The first protected child with the tag (borrowed), or null.
    virtual Node* getProtectedChildByTag(int tag) const;
    /// Exits the child when this node is running, cleans it up when asked, clears its parent and
    /// releases it. Nothing when it is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup);
    virtual void removeProtectedChildByTag(int tag, bool cleanup);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    /// Moves the child behind its protected siblings of the same local Z; applied at the next sort.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    /// Sorts the protected children by (local Z, order of arrival) when an add or reorder asked for it.
    virtual void sortAllProtectedChildren();
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    /// An invisible node, or one the visiting camera does not see, visits no child of either list.
    /// Otherwise: ordinary children with negative Z, protected ones with negative Z, this node's
    /// draw, the remaining protected children, the remaining ordinary ones.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

protected:
    ProtectedNode();
    /// Clears every protected child's parent link, then releases them.
    ~ProtectedNode() override;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    /// The children part of the visit (this node's transform already pushed): both lists sorted, then
    /// drawn interleaved as `visit` says, with this node's own draw (when the pass's camera sees it)
    /// in the place between. Clipping and sliced nodes visit their children through it.
    void visitAllChildren(Renderer* renderer, std::uint32_t flags);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace gale
