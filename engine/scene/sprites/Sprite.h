// Sprite - a node showing one rectangle of a texture as a textured quad. Self-rendered, it keeps the
// quad in its own space and queues one quad command carrying its model-view. Batched (a descendant of
// a SpriteBatchNode), its quad is kept transformed into the batch node's space and written into the
// batch node's atlas, which draws every sprite of the batch at once.
// Ownership: the sprite retains its texture and sprite frame; the batch node and its atlas are
// borrowed and cleared by the batch node when the sprite leaves it. The members that reach the batch
// node (setBatchNode, updateTransform, the child operations, setReorderChildDirtyRecursively) are
// defined in SpriteBatchNode.cpp, so this unit includes nothing of the batch node.
#pragma once

#include "scene/Node.h"
#include "scene/TextureProtocol.h"

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "core/Vec2.h"
#include "renderer/QuadCommand.h"

#include <cstdint>
#include <string>

namespace gale {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    /// The key the shared 2x2 white texture is cached under; a sprite without a texture shows it.
    static constexpr const char* kWhiteTextureKey = "/ge_2x2_white_image";
    /// The atlas index of a sprite that has no slot in an atlas.
    static constexpr std::int64_t kIndexNotInitialized = -1;

    /// A sprite of the white texture with an empty rect. Never null.
    static Sprite* create();
    /// The whole image of the file. Null when the texture cache cannot load it.
    static Sprite* create(const std::string& filename);
    /// The rect (points) of the file's image. Null when the texture cache cannot load it.
    static Sprite* create(const std::string& filename, const Rect& rect);
    /// The whole texture; a null texture shows the white texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /// Null when the frame is null.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    /// Null when the sprite-frame cache has no frame (nor alias) of the name.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    // Batch membership, set by the batch node.
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    /// Non-null: the sprite draws through the batch node's atlas. Null: it draws itself again, with
    /// its quad rebuilt in its own space and no atlas slot.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // Texture.
    /// The file's texture (through the texture cache) and its whole rect; the white texture with an
    /// empty rect when the file cannot be loaded.
    virtual void setTexture(const std::string& filename);
    /// Null selects the shared white texture. A batched sprite keeps its texture (it draws with the
    /// batch node's).
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture.get(); }

    /// `setTextureRect` (rect, false, rect size).
    virtual void setTextureRect(const Rect& rect);
    /// The rect (points) shown, whether it is stored turned a quarter in the texture, and the content
    /// size the rect is placed in (its offset from the centre comes from the sprite frame).
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    /// Stores the rect only.
    virtual void setVertexRect(const Rect& rect);

    // Sprite frames.
    /// Nothing (logged) when the sprite-frame cache does not know the name.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    /// Shows the frame's texture, rect, rotation, offset and untrimmed size. Nothing when null.
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    /// True when the frame's rect, texture and offset are the ones shown.
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    /// A new autoreleased frame describing what is shown (a new object on every call).
    virtual SpriteFrame* getSpriteFrame() const;
    /// Describes the frame the sprite shows, as getSpriteFrame makes it, in an existing frame.
    void writeSpriteFrame(SpriteFrame& frame) const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    /// Shows frame `frameIndex` of the cached animation. Nothing (logged) when the animation is not
    /// cached or the index is outside its frames.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, std::ptrdiff_t frameIndex);

    // The batched quad needs recomputing.
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Initialisers; the `create` functions call them.
    /// The whole texture. A null texture shows the white texture with an empty rect.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    /// The one that does the work; a null texture shows the white texture.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    /// False (the sprite left without a frame) when the frame is null.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    /// False when the sprite-frame cache does not know the name.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    /// False, and the sprite is left as it was, when the texture cache cannot load the file.
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    /// Texture coordinates of the quad from the rect (points), the rotation and the flips.
    virtual void setTextureCoords(Rect rect);
    /// Premultiplied textures blend (ONE, ONE_MINUS_SRC_ALPHA) and premultiply the colours; others
    /// blend (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    virtual void updateBlendFunc();
    /// Marks this node and its ancestors below the batch node for re-sorting.
    virtual void setReorderChildDirtyRecursively();
    /// Sets dirty and recursive dirty, and marks every sprite child dirty.
    virtual void setDirtyRecursively(bool value);

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    // Used by the batch node.
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    std::int64_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(std::int64_t atlasIndex) { _atlasIndex = atlasIndex; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    /// The result of the last culling test.
    bool isInsideBounds() const { return _insideBounds; }

    // Node.
    /// "<Sprite | Tag = %d, TextureID = %d>".
    std::string getDescription() const override;
    bool init() override;
    /// Batched: recomputes the quad when dirty and writes it into the atlas; then the children.
    void updateTransform() override;
    /// Culls against the visible area (only when the transform changed) and queues the quad command
    /// with the quad in world space, recomputed only when the model-view or the quad changed.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    using Node::addChild;
    /// Batched: a sprite child joins the batch; anything else is refused (logged).
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    // Placement setters mark a batched quad dirty.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPositionZ(float positionZ) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;

protected:
    Sprite();
    ~Sprite() override;

    void updateColor() override;

    /// Marks the sprite (and its sprite children) dirty, once until the next recompute.
    void markDirty() {
        if (!_recursiveDirty) {
            markDirtyNow();
        }
    }
    void markDirtyNow();
    /// Quad positions in the sprite's own space from the offset position and the rect.
    void setLocalQuadPositions();
    /// Brings _worldQuad up to date for the model-view the sprite is drawn with.
    void updateWorldQuad(const Mat4& transform);
    /// Whether a child may join this sprite's batch (a sprite of the batch's texture); logs if not.
    bool acceptsBatchedChild(Node* child) const;

    TextureAtlas* _textureAtlas = nullptr; // the batch node's atlas while batched; not retained
    std::int64_t _atlasIndex = kIndexNotInitialized;
    SpriteBatchNode* _batchNode = nullptr; // not retained; null when self-rendered
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false; // an ancestor inside the batch is invisible
    Mat4 _transformToBatch;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    RefPtr<Texture2D> _texture;
    RefPtr<SpriteFrame> _spriteFrame; // the frame last given to setSpriteFrame
    QuadCommand _quadCommand;

    Rect _rect;          // points
    bool _rectRotated = false;
    Vec2 _offsetPosition; // lower-left corner of the quad in the content box (points)
    Vec2 _unflippedOffsetPositionFromCenter; // points
    V3F_C4B_T2F_Quad _quad; // in the sprite's own space; whoever changes it clears _worldQuadValid
    // The quad the sprite draws itself with, in world space: _quad through the model-view of version
    // _worldQuadVersion, while _worldQuadValid holds.
    V3F_C4B_T2F_Quad _worldQuad;
    std::uint32_t _worldQuadVersion = 0;
    bool _worldQuadValid = false;
    bool _quadUpright = false; // QuadCommand::isUprightRect(_quad) when _worldQuad was last made whole

    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
};

} // namespace gale
