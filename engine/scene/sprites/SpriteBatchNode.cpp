// SpriteBatchNode - atlas bookkeeping (append, remove, sort into drawing order) and the one-command draw;
// then the sprite's side of batching.
#include "scene/sprites/SpriteBatchNode.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/sprites/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace gale {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, std::int64_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode && batchNode->initWithTexture(texture, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    if (batchNode) {
        batchNode->release();
    }
    return nullptr;
}

// A null texture or one with premultiplied alpha gives the premultiplied blend here, and
// updateBlendFunc recomputes it once the atlas holds the texture.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, std::int64_t capacity) {
    _blendFunc = (texture && !texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                               : BlendFunc::ALPHA_PREMULTIPLIED;
    // init passes 0, so a zero or negative capacity becomes kDefaultCapacity.
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    auto* atlas = new (std::nothrow) TextureAtlas();
    // On failure the partly made atlas is released and _textureAtlas stays unset, so nothing else
    // in the node may be used.
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: cannot make an atlas of %lld quads", static_cast<long long>(capacity));
        if (atlas) {
            atlas->release();
        }
        return false;
    }
    _textureAtlas = RefPtr<TextureAtlas>::adopt(atlas);
    // Reads the texture back through the atlas and also sets opacityModifyRGB, which is true
    // exactly when the blend is premultiplied.
    updateBlendFunc();
    // Reserving to the capacity lets up to that many sprites join without the child and descendant
    // lists reallocating.
    _children.reserve(capacity);
    _descendants.reserve(static_cast<std::size_t>(capacity));
    // The sort's scratch is as long as the child list from the start: a batch whose first pieces come
    // in the middle of a game sorts them without allocating.
    _sortScratch.reserve(static_cast<std::size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColor));
    return true;
}

bool SpriteBatchNode::init() {
    // A batch made with init has an empty texture of its own, autoreleased, and the default
    // capacity.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return false;
    }
    texture->autorelease();
    return initWithTexture(texture, 0);
}

SpriteBatchNode::~SpriteBatchNode() {
    // The sprites may outlive this node (someone else retains them): they must not keep our atlas.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
}

void SpriteBatchNode::updateBlendFunc() {
    // For example, a texture with premultiplied alpha gives ALPHA_PREMULTIPLIED, so colours are
    // premultiplied by opacity as well.
    _blendFunc = blendFuncForTexture(getTexture());
    setOpacityModifyRGB(_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED);
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas) {
        _textureAtlas->setTexture(texture);
    }
    updateBlendFunc();
}

// ---- children ----

bool SpriteBatchNode::acceptsChild(Node* child) const {
    // The texture test compares pointers, so a sprite of another texture object showing the same
    // image is refused. Both refusals log.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children of a batch node");
        return false;
    }
    if (sprite->getTexture() != getTexture()) {
        log("SpriteBatchNode: a child sprite must use the batch node's texture");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (!child || !acceptsChild(child)) {
        return;
    }
    // A refused child never reaches the tree. The atlas is touched only when the tree really took
    // the child, and the sort scratch is grown first to match the child list's capacity.
    Node::addChild(child, zOrder, tag);
    if (child->getParent() == this) {
        keepSortRoom();
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (!child || !acceptsChild(child)) {
        return;
    }
    Node::addChild(child, zOrder, name);
    if (child->getParent() == this) {
        keepSortRoom();
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::keepSortRoom() {
    // After this, sortAllChildren can emplace one entry per child without reallocating, as long as
    // the child list has not outgrown its capacity.
    if (_sortScratch.capacity() < static_cast<std::size_t>(_children.capacity())) {
        _sortScratch.reserve(static_cast<std::size_t>(_children.capacity()));
    }
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    // A child of another parent, or a z order already held, changes nothing.
    if (!child || child->getParent() != this || zOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) {
        return;
    }
    // The atlas slot is freed while the sprite is still a child, before Node::removeChild lets it
    // go.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Every descendant is detached first, so each one drops the atlas pointer and rebuilds its
    // quad in its own space. Only then are the tree, the descendant list and the atlas emptied.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

// ---- atlas maintenance ----

bool SpriteBatchNode::increaseAtlasCapacity() {
    // Growth by about a third, counted from capacity plus one: 29 becomes 40, 2 becomes 4, and 0
    // becomes 1.
    const std::int64_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    if (!_textureAtlas->resizeCapacity(quantity)) {
        _growLog.log("SpriteBatchNode: cannot grow the atlas to %lld quads", static_cast<long long>(quantity));
        return false;
    }
    return true;
}

bool SpriteBatchNode::reserveCapacity(std::int64_t quads) {
    // The atlas only grows here, never shrinks. A quantity of zero or less reserves nothing and
    // still returns true.
    if (quads > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(quads)) {
        return false; // the atlas logged why
    }
    if (quads > 0) {
        _children.reserve(quads);
        _descendants.reserve(static_cast<std::size_t>(quads));
        keepSortRoom();
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    // Arrival order is not drawing order, so the next visit must sort and reassign slots.
    _reorderChildDirty = true;
    // When the atlas is full and cannot grow, the sprite stays a plain tree child with no batch
    // and no slot, and its children are not appended either.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        return false;
    }
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // Slots follow the descendant list: a third descendant gets slot 2. Its quad is written into
    // the atlas now and rewritten on the next updateTransform, because it is marked dirty.
    const auto index = static_cast<std::int64_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    // Depth first: the sprite and then each of its sprite children in list order. Non-sprite
    // children get no slot.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            appendChild(childSprite);
        }
    }
    return true;
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // The atlas compacts its quads when one is removed, so every later descendant's index moves
    // down by one. For example, removing slot 1 of 4 moves the sprites at 2 and 3 to 1 and 2.
    const std::int64_t index = sprite->getAtlasIndex();
    // A sprite may have lost its slot already (the atlas was emptied): leave the other quads alone.
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(index);
    }
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
    // A sprite's sprite children leave the atlas with it, each by the same removal and shift.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable: slot assignment resets the order of arrival, so ties keep their current order. Sorting
    // each child with its place as the last key gives the stable order in the kept scratch, where a
    // stable sort would take a buffer of its own each time.
    _sortScratch.clear();
    keepSortRoom(); // room made when the child list grew
    // Each entry is a child paired with its current place. The place is the last key, which
    // decides ties left by nodeComparisonLess. For example, z orders [1, 0, 1] sort to place 1,
    // then place 0, then place 2.
    for (Node* child : _children) {
        _sortScratch.emplace_back(child, _sortScratch.size());
    }
    std::sort(_sortScratch.begin(), _sortScratch.end(), [](const auto& a, const auto& b) {
        if (nodeComparisonLess(a.first, b.first)) {
            return true;
        }
        return !nodeComparisonLess(b.first, a.first) && a.second < b.second;
    });
    // The scratch holds exactly one entry per child, so writing back overwrites the whole child
    // list in the new order.
    auto slot = _children.begin();
    for (const auto& entry : _sortScratch) {
        *slot++ = entry.first;
    }
    if (!_children.empty()) {
        // Every child sorts its own children first, because slot assignment walks each sprite's
        // sorted child list.
        for (Node* child : _children) {
            child->sortAllChildren();
        }
        // Slots are handed out from 0 in drawing order, with a single counter shared by the whole
        // tree.
        std::int64_t index = 0;
        for (Node* child : _children) {
            updateAtlasIndex(dynamic_cast<Sprite*>(child), &index);
        }
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::assignSlot(Sprite* sprite, std::int64_t* curIndex) {
    // The index is set before swap, so swap renames only the sprite that held the target slot. For
    // example, a sprite at 3 that gets slot 1 trades quad and list place with the sprite at 1,
    // which moves to 3.
    const std::int64_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*curIndex);
    sprite->setOrderOfArrival(0);
    if (oldIndex != *curIndex) {
        swap(oldIndex, *curIndex);
    }
    ++*curIndex;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, std::int64_t* curIndex) {
    // Non-sprite children arrive here as null.
    if (!sprite || sprite->getBatchNode() != this) {
        return; // a sprite that could not join (the atlas did not grow) has no slot
    }
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        assignSlot(sprite, curIndex);
        return;
    }
    // The sprite takes its slot just before its first child with z order 0 or more, or after all
    // its children when every child is negative. For example, children with z −1, 0 and 2 are
    // drawn as −1, then the sprite, then 0, then 2.
    bool placed = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        assignSlot(sprite, curIndex);
        placed = true;
    }
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            assignSlot(sprite, curIndex);
            placed = true;
        }
        updateAtlasIndex(dynamic_cast<Sprite*>(child), curIndex);
    }
    if (!placed) {
        assignSlot(sprite, curIndex);
    }
}

void SpriteBatchNode::swap(std::int64_t oldIndex, std::int64_t newIndex) {
    const auto count = static_cast<std::int64_t>(_descendants.size());
    // An index outside the descendants is logged and nothing moves.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        log("SpriteBatchNode: atlas slot %lld or %lld out of range", static_cast<long long>(oldIndex),
            static_cast<long long>(newIndex));
        return;
    }
    // The quads are swapped in the atlas storage directly, and the descendant list is kept in the
    // same order as the atlas.
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)], _descendants[static_cast<std::size_t>(newIndex)]);
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, std::int64_t index) {
    if (!sprite || index < 0) {
        return;
    }
    // Grows until the index is below the capacity and a free slot exists. If growth fails, it
    // returns silently.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            return;
        }
    }
    // Inserting past the quads in use would leave a gap, so it is refused.
    if (index > _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode: quad index %lld is beyond the %lld quads in use", static_cast<long long>(index),
            static_cast<long long>(_textureAtlas->getTotalQuads()));
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    // Marking the sprite dirty and updating right away replaces the quad just inserted with its
    // transformed one.
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    if (!child) {
        return this;
    }
    // Only a child the tree took (it keeps the sprite alive) may join the descendants.
    Node::addChild(child, z, tag);
    if (child->getParent() != this) {
        return this;
    }
    child->setAtlasIndex(z);
    // The descendant list stays ordered by atlas index: the child is put before the first sprite
    // whose index is at least z.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](const Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    reorderBatch(false);
    return this;
}

// ---- drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // An invisible batch returns before sorting, so its children keep their old slots and their
    // dirty quads.
    if (!_visible || !isVisitableInPass(renderer)) {
        return;
    }
    // Sorting comes before drawing, so the atlas quads are in drawing order when the command is
    // made.
    sortAllChildren();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    pushVisitTransform(renderer, _modelViewTransform);
    // The children are not visited one by one; draw brings their quads into the atlas and queues a
    // single command.
    draw(renderer, _modelViewTransform, flags);
    popVisitTransform(renderer);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // An empty atlas skips even the children's updates.
    if (_textureAtlas->getTotalQuads() == 0) {
        return;
    }
    for (Node* child : _children) {
        // Dirty sprites write their quads into the atlas here, so the quads are current before the
        // command is queued. This happens even when no renderer is given.
        child->updateTransform();
    }
    if (!renderer) {
        return;
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas.get(), transform, flags);
    renderer->addCommand(&_batchCommand);
}

std::string SpriteBatchNode::getDescription() const {
    char buffer[64];
    // snprintf cuts the description to fit the 64-byte buffer.
    std::snprintf(buffer, sizeof buffer, "<SpriteBatchNode | tag = %d>", _tag);
    return buffer;
}

// ---- the sprite's side of batching ----
// A batched sprite's members that reach its batch node: joining and leaving it, the transform into
// its space, and the children it hands on. They are defined here, with the batch they work with, so
// the sprite's own unit needs nothing of the batch node.

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    // Leaving the batch clears the slot, the atlas and the dirty flags. The quad is rebuilt in the
    // sprite's own space because the batched quad is in the batch node's space.
    if (!_batchNode) {
        _atlasIndex = kIndexNotInitialized;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        setLocalQuadPositions();
    } else {
        // The transform to the batch is identity until the first updateTransform computes it.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

void Sprite::updateTransform() {
    if (isDirty()) {
        // Nothing is recomputed for a clean sprite; its children are still updated below.
        const bool parentIsBatch = !_parent || _parent == static_cast<Node*>(_batchNode);
        // Only a sprite nested in another sprite of the batch needs its parent as a sprite.
        auto* parentSprite = parentIsBatch ? nullptr : dynamic_cast<Sprite*>(_parent);
        // A hidden sprite, or the child of one, is collapsed to four vertices at the origin, so
        // its slot draws nothing. _shouldBeHidden carries this down to its children.
        if (!_visible || (!parentIsBatch && parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentIsBatch || !parentSprite) {
                // A sprite nested in another sprite multiplies by that parent's transform to the
                // batch, which is already computed because children are updated after their
                // parent.
                _transformToBatch = getNodeToParentTransform();
            } else {
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float* m = _transformToBatch.m;
            // Only the 2D affine part of the matrix is used, and z comes from _positionZ. For
            // example, a translation of (10, 20) with a 32x16 rect at offset (0, 0) gives bl (10,
            // 20) and tr (42, 36).
            auto corner = [&](float x, float y) { return Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], _positionZ); };
            _quad.bl.vertices = corner(x1, y1);
            _quad.br.vertices = corner(x2, y1);
            _quad.tl.vertices = corner(x1, y2);
            _quad.tr.vertices = corner(x2, y2);
        }
        // A sprite without a slot keeps the quad only in itself.
        if (_textureAtlas && _atlasIndex != kIndexNotInitialized) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        // The world quad is made from _quad, so it must be rebuilt.
        _worldQuadValid = false;
        _recursiveDirty = false;
        setDirty(false);
    }
    if (!_children.empty()) {
        Node::updateTransform();
    }
}

// Children while batched.

bool Sprite::acceptsBatchedChild(Node* child) const {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite: a batched sprite accepts only sprites as children");
        return false;
    }
    // The test compares against the atlas's texture, since a batched sprite's own texture may
    // differ.
    if (sprite->getTexture() != _textureAtlas->getTexture()) {
        log("Sprite: a batched sprite's child must use the batch node's texture");
        return false;
    }
    return true;
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
    // A sprite with no batch adds any child as a plain node. A batched one refuses children it
    // cannot batch before the tree sees them.
    if (_batchNode && child && !acceptsBatchedChild(child)) {
        return;
    }
    Node::addChild(child, zOrder, tag);
    if (_batchNode && child && child->getParent() == this) {
        // An accepted child joins the atlas with its sprite children, and the reorder marks run up
        // to the batch node so slots are reassigned.
        _batchNode->appendChild(static_cast<Sprite*>(child));
        if (!_reorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (_batchNode && child && !acceptsBatchedChild(child)) {
        return;
    }
    Node::addChild(child, zOrder, name);
    if (_batchNode && child && child->getParent() == this) {
        _batchNode->appendChild(static_cast<Sprite*>(child));
        if (!_reorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
}

void Sprite::reorderChild(Node* child, int zOrder) {
    if (!child || child->getParent() != this) {
        return;
    }
    // The batch is told before the z order changes.
    if (_batchNode && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The slot is freed while the child is still attached, before the tree lets it go.
    if (_batchNode && child && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode) {
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable. A sprite's child list is short and mostly in order already: an insertion sort handles it
    // in place, where std::stable_sort would take a buffer at every reorder. Long lists keep the
    // library's sort, whose time does not grow with the square of the length.
    constexpr std::ptrdiff_t kInsertionSortMost = 64;
    // Insertion moves an element only past strictly greater ones, so equal z orders keep their
    // order. For example, [2, 0, 1] becomes [0, 1, 2] in place.
    if (_children.size() <= kInsertionSortMost) {
        const auto first = _children.begin();
        for (auto next = first; next != _children.end(); ++next) {
            Node* moving = *next;
            auto hole = next;
            for (; hole != first && nodeComparisonLess(moving, *(hole - 1)); --hole) {
                *hole = *(hole - 1);
            }
            *hole = moving;
        }
    } else {
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    }
    // Children are sorted here only when batched, because the batch draws the tree without
    // visiting each node.
    if (_batchNode) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    // Returning when already marked keeps the walk from repeating up the tree.
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    // Non-sprite nodes in between are passed over. The first sprite ancestor below the batch node
    // continues the marking, and the batch node itself is not marked here.
    for (Node* node = _parent; node && node != static_cast<Node*>(_batchNode); node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
            break; // it walks on upwards itself
        }
    }
}

} // namespace gale
