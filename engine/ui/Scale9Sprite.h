// Scale9Sprite - one image stretched to any size without distorting its borders: cap insets cut it
// into a three-by-three grid of slices; the corners keep their size, the edges stretch along one
// axis and the centre along both. The image may be trimmed or stored rotated in its sheet. With
// nine-slicing off the whole image is drawn unstretched at the node's anchor. The slices are this
// node's own and never show among its children. Main thread only; ownership follows core/Ref.h.
#pragma once

#include "core/Geometry.h"
#include "core/RefPtr.h"
#include "core/Vec2.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"
#include "ui/FlippedByScale.h"

#include <string>

namespace gale {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
} // namespace gale

namespace gale::ui {

/// Flips are carried as the sign of the node's scale (FlippedByScale).
class Scale9Sprite : public FlippedByScale<Node> {
public:
    /// An empty node, autoreleased; null on failure.
    static Scale9Sprite* create();

    bool init() override;
    /// A missing file leaves the node empty and still succeeds (nothing to draw).
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    /// False (logged) when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    /// Slices `sprite` when given; true either way.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    /// Takes `sprite`'s frame as the image and re-slices it; the content size becomes the image's
    /// untrimmed size. False when the sprite (or the image kept from before) has no frame.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual bool setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);

    /// Re-slices with new insets; the content size stays.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    const Size& getOriginalSize() const { return _originalSize; }
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    /// The whole image (borrowed), or null before one is set.
    Sprite* getSprite() const { return _scale9Image.get(); }
    /// The slices in drawing order (borrowed).
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren.nodes; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    /// Lays the slices out when the size changed and sorts them when one was added.
    virtual void sortAllProtectedChildren();

protected:
    Scale9Sprite();
    ~Scale9Sprite() override;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

private:
    void createSlicedSprites();
    void cleanupSlicedSprites();
    void updatePositions();

    bool _spritesGenerated = false;
    Rect _spriteRect; // the image's rectangle in its texture (points)
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal; // left width, top height, centre size, in image units
    bool _positionsAreDirty = true;
    RefPtr<Sprite> _scale9Image;
    RefPtr<Sprite> _topLeft;
    RefPtr<Sprite> _top;
    RefPtr<Sprite> _topRight;
    RefPtr<Sprite> _left;
    RefPtr<Sprite> _centre;
    RefPtr<Sprite> _right;
    RefPtr<Sprite> _bottomLeft;
    RefPtr<Sprite> _bottom;
    RefPtr<Sprite> _bottomRight;
    bool _scale9Enabled = true;
    Size _topLeftSize; // slice sizes before stretching
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset; // shift of the centre column and row caused by trimming
    Size _originalSize; // the image's untrimmed size
    Vec2 _offset;       // the trimmed image's offset within the untrimmed one
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
    ProtectedChildren _protectedChildren; // the slices, with their reorder mark
};

} // namespace gale::ui
