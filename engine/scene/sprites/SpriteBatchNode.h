// SpriteBatchNode - draws every sprite of its subtree, all sharing its texture, with one batch command.
// The sprites' quads live in its texture atlas, transformed into its space, in scene-graph drawing
// order; it never visits its children. Children must be sprites of its texture; others are refused.
// Ownership: the atlas is owned; the descendants list borrows (the tree retains them), and every
// descendant is made self-rendered again when it leaves or when the batch node dies.
#pragma once

#include "scene/Node.h"
#include "scene/TextureProtocol.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/BatchCommand.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gale {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr std::int64_t kDefaultCapacity = 29;

    /// A batch node of the texture with room for `capacity` quads (0 means the default). Null only when
    /// memory runs out.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, std::int64_t capacity = kDefaultCapacity);

    /// False when the atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, std::int64_t capacity);
    /// An empty texture and the default capacity.
    bool init() override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); } // owned by this node
    /// Every sprite in the subtree; position i holds the sprite whose quad is atlas quad i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    using Node::addChild;
    /// The child must be a sprite of this node's texture (else refused, logged); it and its subtree
    /// join the atlas.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    /// Nothing when z is the child's current local Z.
    void reorderChild(Node* child, int zOrder) override;
    /// A null child is ignored; the child's subtree leaves the atlas and draws itself again.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /// Re-sorts the children and gives every descendant its atlas slot in drawing order.
    void sortAllChildren() override;
    /// Sorts, updates the transform, then draws; children are never visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    /// Refreshes dirty quads and queues the batch command; nothing when the atlas holds no quad.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    /// "<SpriteBatchNode | tag = %d>".
    std::string getDescription() const override;

    /// Makes room now for `quads` quads in the atlas and as many children, so that sprites joining later
    /// (up to that many) grow nothing in the frame they join. Never shrinks; false (the atlas logs why)
    /// when the atlas cannot grow.
    bool reserveCapacity(std::int64_t quads);

    /// Sets the reorder-dirty flag; the next visit re-sorts.
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    /// Joins the sprite and its subtree to the atlas at the end. False (the sprite stays
    /// self-rendered) when the atlas cannot grow.
    bool appendChild(Sprite* sprite);
    /// Takes the sprite and its subtree out of the atlas; each draws itself again.
    void removeSpriteFromAtlas(Sprite* sprite);

    // Used by labels, which place their letter quads directly.
    /// Binds the sprite to this batch at the index and inserts its quad there (the sprite does not
    /// join the tree or the descendants). Nothing (logged) when the atlas cannot grow or the index is
    /// beyond the quads in use.
    void insertQuadFromSprite(Sprite* sprite, std::int64_t index);
    /// Adds the child to the tree and the descendants with atlas index z, without touching the atlas.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

protected:
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    void updateBlendFunc();
    /// Grows the capacity by a third plus one; false when the atlas refuses.
    bool increaseAtlasCapacity();
    /// Gives the subtree of `sprite` its slots from `curIndex` on, in drawing order.
    void updateAtlasIndex(Sprite* sprite, std::int64_t* curIndex);
    void assignSlot(Sprite* sprite, std::int64_t* curIndex);
    void swap(std::int64_t oldIndex, std::int64_t newIndex);
    bool acceptsChild(Node* child) const;
    /// Makes the sort's scratch as long as the child list's room, in the frame the list grew.
    void keepSortRoom();

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants; // not retained
    // The sort's scratch, kept between sorts: each child with its place before the sort.
    std::vector<std::pair<Node*, std::size_t>> _sortScratch;
    RepeatedLog _growLog; // a full atlas refuses every sprite added after it, possibly each frame
};

} // namespace gale
