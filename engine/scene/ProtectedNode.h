// ProtectedNode - a node with a second, private list of children kept apart from the ones
// `addChild` manages, so a derived class's internal parts never show among its users' children.
// Both lists are drawn together by local Z, follow the node's lifecycle and take its colour and
// opacity; the protected children take them whether or not the node cascades.
// Ownership follows core/Ref.h: the list retains its children; their parent links are borrowed.
#pragma once

#include "scene/Node.h"

namespace gale {

/// A node's protected children: a retaining list kept apart from its ordinary children, sorted by
/// (local Z, order of arrival) before a visit and given the node's displayed colour and opacity
/// whether or not the node cascades. ProtectedNode and the nine-slice sprite each keep one; the
/// owner sets each child's parent, Z and arrival and runs its lifecycle.
struct ProtectedChildren {
    Vector<Node*> nodes;       // retained; insertion order until sorted
    bool reorderDirty = false; // sort before the next visit

    ProtectedChildren() = default;
    /// Clears every child's parent link before the list releases them: a child retained elsewhere
    /// must not keep a link to its dying owner.
    ~ProtectedChildren();
    ProtectedChildren(const ProtectedChildren&) = delete;
    ProtectedChildren& operator=(const ProtectedChildren&) = delete;

    /// Appends `child` (retained) and marks the list for sorting.
    void append(Node* child);
    /// Sorts when marked and clears the mark. Children of equal (Z, arrival) keep their order.
    void sort();
    void updateDisplayedOpacity(std::uint8_t opacity) const;
    void updateDisplayedColor(const Color3B& color) const;
};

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
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren.nodes; }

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
    void onSceneContextChanged() override;
    ProtectedNode();

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    /// The children part of the visit (this node's transform already pushed): both lists sorted, then
    /// drawn interleaved as `visit` says, with this node's own draw (when the pass's camera sees it)
    /// in the place between. Clipping and sliced nodes visit their children through it.
    void visitAllChildren(Renderer* renderer, std::uint32_t flags);

    ProtectedChildren _protectedChildren; // with its reorder mark
};

} // namespace gale
