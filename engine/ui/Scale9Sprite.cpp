/*
 * Draws an image cut by cap insets into a three-by-three grid, so that as the content size changes
 * the corners keep their size, the edge slices stretch along one axis and the centre along both.
 * updateWithSprite records the source rectangle, rotation, trim offset and untrimmed size of
 * _scale9Image; with slicing on, createSlicedSprites then cuts up to nine sprites from its texture
 * and lists them as protected children. updatePositions places and scales those slices for the
 * content size, and it runs lazily from sortAllProtectedChildren during visit once
 * _positionsAreDirty is set. With slicing off the whole image is drawn instead. Lifecycle calls go
 * to the slices by hand, and colour and opacity to both the slices and the image.
 */
#include "ui/Scale9Sprite.h"

#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/internal/Autoreleased.h"
#include "scene/internal/DrawOrder.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gale::ui {

namespace {

/// `bound` cut to `pixelRect`; an empty overlap keeps the larger origin with a zero size.
Rect clipTo(const Rect& bound, const Rect& pixelRect) {
    // Example: bound (0, 0, 10, 10) cut to (2, 3, 20, 20) gives (2, 3, 8, 7); bound (0, 0, 2, 2)
    // cut to (5, 5, 4, 4) gives (5, 5, 0, 0).
    const float x = std::max(bound.origin.x, pixelRect.origin.x);
    const float y = std::max(bound.origin.y, pixelRect.origin.y);
    const float right = std::min(bound.origin.x + bound.size.width, pixelRect.origin.x + pixelRect.size.width);
    const float bottom = std::min(bound.origin.y + bound.size.height, pixelRect.origin.y + pixelRect.size.height);
    return Rect(x, y, std::max(0.0f, right - x), std::max(0.0f, bottom - y));
}

/// Where a bound of the untrimmed image lies in a sheet that stores the image turned a quarter turn
/// clockwise: the image's x runs down the sheet and its y runs leftwards from `origin.x + height`.
/// The size stays the unturned one, as a rotated sprite rectangle is given.
Rect toRotatedTexture(const Rect& bound, const Rect& originalRect) {
    // Example: with originalRect at (100, 200) sized 40 by 30 and bound (0, 0, 10, 5), the result
    // is (100 + 30 - 5, 200 + 0, 10, 5) = (125, 200, 10, 5).
    return Rect(originalRect.origin.x + originalRect.size.height - (bound.origin.y + bound.size.height),
                originalRect.origin.y + bound.origin.x, bound.size.width, bound.size.height);
}

/// (stretched extent - fixed ends) / centre extent; 0 for a centre of no extent, which has no slice
/// to stretch and must not turn the other positions into infinities.
float stretchScale(float extent, float fixedEnds, float centre) {
    // Example: extent 150, fixed ends 30 + 30 and centre 30 give (150 - 60) / 30 = 3.
    return centre != 0.0f ? (extent - fixedEnds) / centre : 0.0f;
}

} // namespace

Scale9Sprite* Scale9Sprite::create() {
    return detail::autoreleasedIf(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite() {
    cleanupSlicedSprites();
    // The image was attached with setParent alone, so that link is cut here by hand.
    if (_scale9Image) {
        _scale9Image->setParent(nullptr);
    }
}

// ---- Initialisation ----

bool Scale9Sprite::init() {
    // Without a sprite nothing is recorded and the result is true; a later setSpriteFrame or
    // updateWithSprite can fill the node.
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

// The insets come first in this overload; a zero rect stands for the whole texture, as
// updateWithSprite reads it.
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) {
        log("Scale9Sprite: initWithSpriteFrame without a frame");
        return false;
    }
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Scale9Sprite: no sprite frame named %s", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    if (sprite) {
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    }
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // Read before the slices are rebuilt, so the new slices can be given the node's current colour
    // and opacity below.
    const std::uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    cleanupSlicedSprites();

    if (sprite) {
        // A sprite without a frame is refused, and by then the old slices are already gone.
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (!frame) {
            return false;
        }
        // The first sprite given becomes _scale9Image, attached only by setParent; later calls
        // copy just that sprite's frame into the existing image and do not keep the sprite passed.
        if (!_scale9Image) {
            _scale9Image = sprite;
            _scale9Image->setParent(this);
        } else {
            _scale9Image->setSpriteFrame(frame);
        }
    }
    // A null sprite reuses the image already held, which is how setCapInsets and setScale9Enabled
    // rebuild; with no image at all the update fails.
    if (!_scale9Image || !_scale9Image->getSpriteFrame()) {
        return false;
    }

    Rect r = rect;
    // A zero rect means the whole texture: a 64 by 32 texture gives (0, 0, 64, 32). A zero
    // original size falls back to the rect's size, as for an untrimmed image.
    if (r.equals(Rect::ZERO) && _scale9Image->getTexture()) {
        const Size textureSize = _scale9Image->getTexture()->getContentSize();
        r = Rect(0, 0, textureSize.width, textureSize.height);
    }
    Size s = originalSize;
    if (s.equals(Size::ZERO)) {
        s = r.size;
    }
    // _capInsets keeps the insets as given, while _capInsetsInternal may be replaced by the
    // default thirds in createSlicedSprites.
    _capInsets = capInsets;
    _spriteRect = r;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = s;
    _preferredSize = s;
    _capInsetsInternal = capInsets;

    if (_scale9Enabled) {
        createSlicedSprites();
    }
    // Content and preferred size are reset to the untrimmed size, so a caller that wants to keep
    // its size must set it again afterwards, as setCapInsets does.
    setContentSize(s);

    // Only from the second update on, the colour and opacity read above are set again so the
    // rebuilt slices take them.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) {
        log("Scale9Sprite: setSpriteFrame without a frame");
        return false;
    }
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    const bool updated = updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(),
                                          spriteFrame->getOffset(), spriteFrame->getOriginalSize(), capInsets);
    // Example: an untrimmed size of 90 by 60 with insets (20, 10, 50, 30) gives left 20, top 10,
    // right 90 - 20 - 50 = 20 and bottom 60 - 10 - 30 = 20.
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    return updated;
}

// ---- Slicing ----

void Scale9Sprite::cleanupSlicedSprites() {
    for (RefPtr<Sprite>* slice :
         {&_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottomRight, &_bottom}) {
        if (*slice) {
            // A running slice leaves the scene through onExit before its parent link is cut.
            if ((*slice)->isRunning()) {
                (*slice)->onExit();
            }
            (*slice)->setParent(nullptr);
            *slice = nullptr;
        }
    }
    // The protected list, which make fills with slices, is emptied along with them.
    _protectedChildren.nodes.clear();
}

void Scale9Sprite::createSlicedSprites() {
    const float w = _originalSize.width;
    const float h = _originalSize.height;
    // Marks where the trimmed pixels start inside the untrimmed image, rounded up to whole pixels:
    // an image 100 wide trimmed to 80 with no offset gives ceil(10) = 10.
    const Vec2 offsetPosition(std::ceil(_offset.x + (w - _spriteRect.size.width) / 2),
                              std::ceil(_offset.y + (h - _spriteRect.size.height) / 2));
    // Zero insets fall back to thirds: a 90 by 60 image gets (30, 20, 30, 20).
    if (_capInsetsInternal.equals(Rect::ZERO)) {
        _capInsetsInternal = Rect(w / 3, h / 3, w / 3, h / 3);
    }
    // Gives the untrimmed image's rectangle in the texture: the trimmed rect moved back by the
    // trim offset, with the offset's axes swapped for a rotated frame.
    const Rect originalRect =
        _spriteFrameRotated
            ? Rect(_spriteRect.origin.x - offsetPosition.y, _spriteRect.origin.y - offsetPosition.x, w, h)
            : Rect(_spriteRect.origin.x - offsetPosition.x, _spriteRect.origin.y - offsetPosition.y, w, h);

    const float leftWidth = _capInsetsInternal.origin.x;
    const float centerWidth = _capInsetsInternal.size.width;
    const float topHeight = _capInsetsInternal.origin.y;
    const float centerHeight = _capInsetsInternal.size.height;
    // The right column and bottom row take what the insets leave: a width of 90 with left and
    // centre 30 each leaves 30.
    const float rightWidth = originalRect.size.width - (leftWidth + centerWidth);
    const float bottomHeight = originalRect.size.height - (topHeight + centerHeight);

    // The nine bounds in the untrimmed image, y down, row by row.
    const float columnX[3] = {0, leftWidth, leftWidth + centerWidth};
    const float columnW[3] = {leftWidth, centerWidth, rightWidth};
    const float rowY[3] = {0, topHeight, topHeight + centerHeight};
    const float rowH[3] = {topHeight, centerHeight, bottomHeight};
    Rect bounds[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            bounds[row][column] = Rect(columnX[column], rowY[row], columnW[column], rowH[row]);
        }
    }
    // Copies taken before clipping; their sizes, not the clipped ones, set the fixed ends and the
    // stretch scale in updatePositions.
    Rect topLeftUnclipped = bounds[0][0];
    Rect centerUnclipped = bounds[1][1];
    Rect bottomRightUnclipped = bounds[2][2];

    // Trimmed images lack pixels at the rim; the bounds are cut to what the texture holds.
    if (_capInsetsInternal.origin.x + _capInsetsInternal.size.width <= w ||
        _capInsetsInternal.origin.y + _capInsetsInternal.size.height <= h) {
        // Each bound is cut to the trimmed pixels: with the pixels starting at x 10, a left column
        // from x 0 to 30 becomes x 10 to 30.
        const Rect pixelRect(offsetPosition.x, offsetPosition.y, _spriteRect.size.width, _spriteRect.size.height);
        for (auto& row : bounds) {
            for (Rect& bound : row) {
                bound = clipTo(bound, pixelRect);
            }
        }
    }

    auto toTexture = [&](const Rect& bound) {
        if (_spriteFrameRotated) {
            return toRotatedTexture(bound, originalRect);
        }
        return Rect(bound.origin.x + originalRect.origin.x, bound.origin.y + originalRect.origin.y, bound.size.width,
                    bound.size.height);
    };
    for (auto& row : bounds) {
        for (Rect& bound : row) {
            bound = toTexture(bound);
        }
    }
    topLeftUnclipped = toTexture(topLeftUnclipped);
    centerUnclipped = toTexture(centerUnclipped);
    bottomRightUnclipped = toTexture(bottomRightUnclipped);

    _topLeftSize = topLeftUnclipped.size;
    _centerSize = centerUnclipped.size;
    _bottomRightSize = bottomRightUnclipped.size;

    // Measures how far clipping moved the centre's middle, with the y difference taken the other
    // way round and, for a rotated frame, the axes swapped back. Example: an unclipped centre from
    // x 30 to 60 clipped to 30 to 55 gives an x offset of 42.5 - 45 = -2.5.
    const Rect& c = bounds[1][1];
    const Rect& o = centerUnclipped;
    if (_spriteFrameRotated) {
        _centerOffset = Vec2(-((o.origin.y + o.size.width / 2) - (c.origin.y + c.size.width / 2)),
                             (c.origin.x + c.size.height / 2) - (o.origin.x + o.size.height / 2));
    } else {
        _centerOffset = Vec2((c.origin.x + c.size.width / 2) - (o.origin.x + o.size.width / 2),
                             (o.origin.y + o.size.height / 2) - (c.origin.y + c.size.height / 2));
    }

    Texture2D* texture = _scale9Image->getTexture();
    auto make = [&](RefPtr<Sprite>& slice, const Rect& bound) {
        // A bound clipped to nothing, or one from a zero-width column, makes no slice; its member
        // stays null and place skips it.
        if (bound.size.width <= 0.0f || bound.size.height <= 0.0f) {
            return;
        }
        Sprite* sprite = Sprite::createWithTexture(texture, bound, _spriteFrameRotated);
        if (!sprite) {
            return;
        }
        slice = sprite;
        sprite->setParent(this);
        _protectedChildren.append(sprite);
    };
    // Made centre first, then edges, then corners; slices of equal order keep this order through
    // the sort.
    make(_centre, bounds[1][1]);
    make(_top, bounds[0][1]);
    make(_bottom, bounds[2][1]);
    make(_left, bounds[1][0]);
    make(_right, bounds[1][2]);
    make(_topLeft, bounds[0][0]);
    make(_topRight, bounds[0][2]);
    make(_bottomLeft, bounds[2][0]);
    make(_bottomRight, bounds[2][2]);
    // Slices made while the node is already in the scene missed its onEnter, so it is sent to them
    // here.
    if (_running) {
        forEachAttachedChild(_protectedChildren.nodes, &Node::onEnter);
    }
}

void Scale9Sprite::updatePositions() {
    const Size size = _contentSize;
    // Example: content 150 by 100 with corners 30 by 20 and a centre 30 by 20 gives scales (150 -
    // 60) / 30 = 3 and (100 - 40) / 20 = 3, so the centre spans 90 by 60.
    const float horizontalScale =
        stretchScale(size.width, _topLeftSize.width + _bottomRightSize.width, _centerSize.width);
    const float verticalScale =
        stretchScale(size.height, _topLeftSize.height + _bottomRightSize.height, _centerSize.height);
    const float leftWidth = _topLeftSize.width;
    const float bottomHeight = _bottomRightSize.height;
    const float rescaledWidth = _centerSize.width * horizontalScale;
    const float rescaledHeight = _centerSize.height * verticalScale;
    const Vec2 shift(horizontalScale * _centerOffset.x, verticalScale * _centerOffset.y);

    auto place = [](const RefPtr<Sprite>& slice, Vec2 anchor, Vec2 position, float scaleX, float scaleY) {
        if (slice) {
            slice->setAnchorPoint(anchor);
            slice->setPosition(position);
            slice->setScale(scaleX, scaleY);
        }
    };
    // Each corner is anchored at the corner it shares with the centre and keeps its size: in the
    // example the bottom-left fills x 0 to 30 and y 0 to 20, and the bottom-right starts at x 30 +
    // 90 = 120.
    place(_bottomLeft, {1, 1}, {leftWidth, bottomHeight}, 1, 1);
    place(_bottomRight, {0, 1}, {leftWidth + rescaledWidth, bottomHeight}, 1, 1);
    place(_topLeft, {1, 0}, {leftWidth, bottomHeight + rescaledHeight}, 1, 1);
    place(_topRight, {0, 0}, {leftWidth + rescaledWidth, bottomHeight + rescaledHeight}, 1, 1);
    // Edges stretch along their own side only; they and the centre move by the scaled centre
    // offset, so the clipped pixels stay where the untrimmed layout puts them.
    place(_left, {1, 0.5f}, {leftWidth, bottomHeight + rescaledHeight / 2 + shift.y}, 1, verticalScale);
    place(_right, {0, 0.5f}, {leftWidth + rescaledWidth, bottomHeight + rescaledHeight / 2 + shift.y}, 1,
          verticalScale);
    place(_top, {0.5f, 0}, {leftWidth + rescaledWidth / 2 + shift.x, bottomHeight + rescaledHeight}, horizontalScale,
          1);
    place(_bottom, {0.5f, 1}, {leftWidth + rescaledWidth / 2 + shift.x, bottomHeight}, horizontalScale, 1);
    place(_centre, {0.5f, 0.5f}, {leftWidth + rescaledWidth / 2 + shift.x, bottomHeight + rescaledHeight / 2 + shift.y},
          horizontalScale, verticalScale);

    // The whole image sits with its anchor at the same relative point of the content: anchor (0.5,
    // 0.5) and size 150 by 100 give (75, 50).
    if (_scale9Image) {
        const Vec2& anchor = _scale9Image->getAnchorPoint();
        _scale9Image->setPosition(size.width * anchor.x, size.height * anchor.y);
    }
}

void Scale9Sprite::sortAllProtectedChildren() {
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
    // Slices take no order of arrival: equal ones keep the order they were made in.
    _protectedChildren.sort();
}

// ---- Settings ----

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const Size contentSize = _contentSize;
    // The content size is saved and restored around the rebuild, which resets it to the untrimmed
    // size.
    updateWithSprite(_scale9Image.get(), _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    setContentSize(contentSize);
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    // The slices are dropped either way; turning slicing on cuts them again from the current
    // image, which also resets the content size to the untrimmed size.
    cleanupSlicedSprites();
    markTransformDirty();
    if (_scale9Enabled && _scale9Image) {
        updateWithSprite(_scale9Image.get(), _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // With slicing off, the image follows the node's anchor so updatePositions lays it over the
    // content; with slicing on, the image's anchor is left alone.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// ---- Lifecycle ----

void Scale9Sprite::onEnter() {
    Node::onEnter();
    // The slices hang off _protectedChildren rather than the ordinary children, so this and each
    // lifecycle call below is passed on to them after the node's own.
    forEachAttachedChild(_protectedChildren.nodes, &Node::onEnter);
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onEnterTransitionDidFinish);
}

void Scale9Sprite::onExit() {
    Node::onExit();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onExit);
}

void Scale9Sprite::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachAttachedChild(_protectedChildren.nodes, &Node::onExitTransitionDidStart);
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    forEachAttachedChild(_protectedChildren.nodes, &Node::cleanup);
}

// ---- Drawing ----

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // An invisible node skips its ordinary children, its slices and its image too.
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushVisitTransform(renderer, _modelViewTransform);

    sortAllChildren();
    // Pending slice positions are brought up to date here, before anything is drawn.
    sortAllProtectedChildren();

    auto visitChild = [&](Node* child) { child->visit(renderer, _modelViewTransform, flags); };
    // With slicing off there are no slices: the whole image takes their place, on its side of the
    // node's own draw.
    Sprite* image = _scale9Enabled ? nullptr : _scale9Image.get();
    const bool imageBehind = image && image->getLocalZOrder() < 0;
    detail::visitWithProtected(_children, _protectedChildren.nodes, visitChild, [&] {
        if (imageBehind) {
            visitChild(image);
        }
        if (isVisitableInPass(renderer)) {
            draw(renderer, _modelViewTransform, flags);
        }
        if (image && !imageBehind) {
            visitChild(image);
        }
    });

    popVisitTransform(renderer);
}

// ---- Colour and opacity ----

void Scale9Sprite::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity); // the ordinary children only when cascading
    // The image and the slices take the node's displayed opacity whether or not it cascades.
    if (_scale9Image) {
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    }
    _protectedChildren.updateDisplayedOpacity(_displayedOpacity);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_scale9Image) {
        _scale9Image->updateDisplayedColor(_displayedColor);
    }
    _protectedChildren.updateDisplayedColor(_displayedColor);
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // The slices go back to full opacity once the node stops passing its own opacity down.
    _protectedChildren.updateDisplayedOpacity(255);
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
    // The slices and the image go back to white once the node stops passing its colour down.
    _protectedChildren.updateDisplayedColor(Color3B::WHITE);
    if (_scale9Image) {
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace gale::ui
