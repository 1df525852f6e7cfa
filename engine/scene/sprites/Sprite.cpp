// Sprite - quad geometry, texture choice, colours, dirty tracking and the self-rendered draw. The
// members that reach the batch node are defined with it, in SpriteBatchNode.cpp.
#include "scene/sprites/Sprite.h"

#include "scene/internal/WhiteTexture.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/sprites/Animation.h"
#include "scene/SceneContext.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace gale {

namespace {


// Scales every component by s; for example, (10, 20, 30, 40) at scale 2 gives (20, 40, 60, 80).
// Used to turn point rects into texture pixels.
Rect toPixels(const Rect& r, float s) {
    return {r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s};
}

// The whole texture in points: origin 0,0 and the texture's content size.
Rect wholeRect(const Texture2D* texture) {
    const Size size = texture->getContentSize();
    return {0, 0, size.width, size.height};
}

// Ends each create overload. On success the caller gets an autoreleased sprite; when init fails,
// the reference from new is dropped and null is returned. A failed allocation arrives here as null
// and also returns null.
Sprite* finish(Sprite* sprite, bool ok) {
    if (sprite && ok) {
        sprite->autorelease();
        return sprite;
    }
    if (sprite) {
        sprite->release();
    }
    return nullptr;
}


} // namespace

namespace detail {

// The shared 2x2 opaque white texture, made once and kept by the texture cache.
Texture2D* whiteTexture(const SceneContext* own) {
    const SceneContext* context = SceneContext::orConstruction(own);
    TextureCache* cache = context ? context->textureCache : nullptr;
    // Without a texture cache there is no white texture; setTexture then leaves _texture null and
    // draw skips the sprite.
    if (!cache) {
        return nullptr;
    }
    // The white texture is looked up by key first, so it is built at most once for each cache.
    if (Texture2D* texture = cache->getTextureForKey(Sprite::kWhiteTextureKey)) {
        return texture;
    }
    // Sixteen bytes for 2x2 pixels at four bytes each, every channel at 0xFF.
    unsigned char pixels[16];
    std::fill(std::begin(pixels), std::end(pixels), 0xFF);
    Image* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image && image->initWithRawData(pixels, sizeof pixels, 2, 2, 8, false)) {
        texture = cache->addImage(image, Sprite::kWhiteTextureKey);
    }
    // The image is released on both paths; what is returned is the cache's texture, or null when
    // building it failed.
    if (image) {
        image->release();
    }
    return texture;
}

} // namespace detail

// ---- creation ----

Sprite* Sprite::create() {
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->init());
}

Sprite* Sprite::create(const std::string& filename) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite: createWithSpriteFrame with a null frame");
        return nullptr;
    }
    Sprite* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithSpriteFrame(spriteFrame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// draw hands the command _worldQuad, whose positions updateWorldQuad has already run through the
// model-view.
Sprite::Sprite() { _quadCommand.setQuadsInWorldSpace(true); }

Sprite::~Sprite() = default;

// ---- initialisation ----

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

bool Sprite::initWithTexture(Texture2D* texture) {
    // A null texture gets an empty rect, and setTexture then swaps in the white texture.
    const Rect rect = texture ? wholeRect(texture) : Rect();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // Resets every piece of state a reused sprite could carry, so init can run again on a
        // sprite that is already live.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2();

        _quad = V3F_C4B_T2F_Quad();
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        _worldQuadValid = false;

        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP));
        // The texture is set before the rect because setTextureCoords divides by the texture's
        // pixel size and returns early when there is none.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // Runs even when Node::init fails, so every sprite leaves init marked dirty.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = SceneContext::textures(_sceneContext);
    // The file is loaded through the context's texture cache; when there is no cache or the load
    // fails, init is not run and false comes back.
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, wholeRect(texture));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = SceneContext::textures(_sceneContext);
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite: initWithSpriteFrame with a null frame");
        return false;
    }
    // Init takes only the texture and rect. setSpriteFrame then adds the frame's offset, rotation
    // and original size, and it runs even when init failed.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

// ---- texture ----

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = SceneContext::textures(_sceneContext);
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // When the file fails to load, the sprite ends up with the white texture and an empty rect.
    setTextureRect(texture ? wholeRect(texture) : Rect());
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        // A null texture means the shared white one, so a sprite without an image still draws as a
        // tinted rectangle.
        texture = detail::whiteTexture(_sceneContext);
    }
    // A batched sprite keeps the batch node's texture, so the change is ignored. Setting the same
    // texture again also leaves the blend function as it is.
    if (!_batchNode && _texture != texture) {
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::updateBlendFunc() {
    _blendFunc = blendFuncForTexture(_texture.get());
    // A premultiplied-alpha blend turns on colour premultiplication in updateColor; any other
    // blend turns it off.
    setOpacityModifyRGB(_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED);
}

// ---- rect, coordinates and positions ----

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The frame's offset from centre is mirrored on each flipped axis before it is applied.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    // Centres the trimmed rect in the untrimmed size. For example, content 100x100, rect 80x60 and
    // offset (0, 0) give an offset position of (10, 20).
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // A batched sprite's quad is left for the batch node to rebuild; a self-rendered sprite
    // updates its local quad at once.
    if (_batchNode) {
        setDirty(true);
    } else {
        setLocalQuadPositions();
    }
}

void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

void Sprite::setLocalQuadPositions() {
    // Local positions start at the offset, so the example above spans (10, 20) to (90, 80) inside
    // the node's content box.
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
    _worldQuadValid = false;
}

void Sprite::setTextureCoords(Rect rect) {
    // The rect arrives in points and is scaled by the content scale into texture pixels, then
    // divided by the texture's pixel size to give 0..1 coordinates.
    rect = toPixels(rect, SceneContext::contentScale(_sceneContext));
    // A batched sprite samples the atlas texture, so its coordinates are relative to that
    // texture's size.
    Texture2D* texture = _batchNode ? _textureAtlas->getTexture() : _texture.get();
    if (!texture) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    if (_rectRotated) {
        float left = rect.origin.x / atlasWidth;
        // A turned rect occupies height by width in the texture, so width and height swap roles
        // here.
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The rect lies turned in the texture, so a horizontal flip runs along the texture's rows.
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        _quad.bl.texCoords = {left, top};
        _quad.br.texCoords = {left, bottom};
        _quad.tl.texCoords = {right, top};
        _quad.tr.texCoords = {right, bottom};
    } else {
        // For example, rect (32, 0, 16, 16) in a 64x64 texture at scale 1 gives left 0.5, right
        // 0.75, top 0 and bottom 0.25.
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        // The texture's v grows downwards from origin.y, so the quad's bottom vertices take the
        // larger v.
        _quad.bl.texCoords = {left, bottom};
        _quad.br.texCoords = {right, bottom};
        _quad.tl.texCoords = {left, top};
        _quad.tr.texCoords = {right, top};
    }
    // Any change to the local quad clears the cached world quad, and the next draw rebuilds it
    // fully.
    _worldQuadValid = false;
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        // Rebuilding with the current rect reapplies both the swapped texture coordinates and the
        // mirrored offset.
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

// ---- sprite frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (!newFrame) {
        log("Sprite: setSpriteFrame with a null frame ignored");
        return;
    }
    // The frame itself is kept. Its offset must be stored before setTextureRect, because that call
    // reads it to place the quad.
    _spriteFrame = newFrame;
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    // Compared first so an unchanged texture does not reach setTexture again.
    if (texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = newFrame->isRotated();
    // The frame's original size becomes the content size, so trimmed frames keep their untrimmed
    // footprint.
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // Builds a new autoreleased frame from the sprite's current state each time it is called;
    // Animate instead refills its own frame through writeSpriteFrame.
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) {
        return nullptr;
    }
    writeSpriteFrame(*frame);
    frame->autorelease();
    return frame;
}

void Sprite::writeSpriteFrame(SpriteFrame& frame) const {
    // Rect, offset and size are kept in points and are scaled back to pixels here, matching the
    // units a frame holds.
    const float s = SceneContext::contentScale(_sceneContext);
    frame.initWithTexture(_texture.get(), toPixels(_rect, s), _rectRotated, _unflippedOffsetPositionFromCenter * s,
                          Size(_contentSize.width * s, _contentSize.height * s));
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) {
        return false;
    }
    const Texture2D* frameTexture = frame->getTexture();
    // Compares the rect, texture and offset that setSpriteFrame copies from a frame, with textures
    // matched by name rather than by pointer. Rotation is not compared; Animate checks it
    // separately.
    return frame->getRect().equals(_rect) && frameTexture && _texture &&
           frameTexture->getName() == _texture->getName() && frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, std::ptrdiff_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite: no animation named '%s'", animationName.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    // An index outside the frame list is logged and ignored, leaving the current frame in place.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: frame %td is outside animation '%s'", frameIndex, animationName.c_str());
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- colour ----

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplies the colour by the opacity: each channel is scaled by opacity / 255 and
    // truncated, so opacity 0 gives black and 255 leaves the colour as it is.
    if (_opacityModifyRGB) {
        const float alpha = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<std::uint8_t>(static_cast<float>(color.r) * alpha);
        color.g = static_cast<std::uint8_t>(static_cast<float>(color.g) * alpha);
        color.b = static_cast<std::uint8_t>(static_cast<float>(color.b) * alpha);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    _worldQuadValid = false;

    if (_batchNode) {
        // With a known atlas slot the quad is written straight into the atlas; otherwise the
        // sprite is marked dirty for the batch node to place it later.
        if (_atlasIndex != kIndexNotInitialized) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

// ---- drawing (self-rendered) ----

// Inlined into draw, its one caller.
[[gnu::always_inline]] inline void Sprite::updateWorldQuad(const Mat4& transform) {
    // The visit hands the sprite its own model-view, which changes only with a new version; any other
    // matrix is used for this draw alone.
    if (&transform == &_modelViewTransform) {
        // A valid cache means the colours and texture coordinates in _worldQuad still match _quad.
        if (_worldQuadValid) {
            if (_worldQuadVersion != _modelViewVersion) {
                // Only the model-view moved: the colours and texture coordinates stand.
                _worldQuadVersion = _modelViewVersion;
                QuadCommand::transformPositions(transform, _quad, _worldQuad, _quadUpright);
            }
            return;
        }
        // The first draw after a local change, or after a draw with another matrix, copies the
        // whole quad and records the upright test, then transforms the copy.
        _worldQuadValid = true;
        _worldQuadVersion = _modelViewVersion;
    } else {
        // Any other matrix overwrites _worldQuad, so the cache is marked invalid and the next draw
        // with the model-view rebuilds it.
        _worldQuadValid = false;
    }
    _worldQuad = _quad;
    _quadUpright = QuadCommand::isUprightRect(_quad);
    QuadCommand::transformPositions(transform, _quad, _worldQuad, _quadUpright);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // _texture is null only when no white texture could be made; such a sprite queues nothing.
    if (!renderer || !_texture) {
        return;
    }
    // Visibility is tested again only when the transform changed; otherwise the last result
    // stands.
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (_insideBounds) {
        updateWorldQuad(transform);
        // One world-space quad per command. Sprites with the same texture name, program state and
        // blend function can then batch in the renderer.
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_worldQuad, 1,
                          transform, flags);
        renderer->addCommand(&_quadCommand);
    }
}

// ---- dirty marking ----

void Sprite::setDirtyRecursively(bool value) {
    // Whatever value is passed for this sprite, sprite children are always marked dirty, and their
    // own children after them.
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::markDirtyNow() {
    _recursiveDirty = true;
    setDirty(true);
    // Descends only when there are children, so a leaf sprite sets its two flags and returns.
    if (!_children.empty()) {
        setDirtyRecursively(true);
    }
}

void Sprite::setPosition(const Vec2& position) {
    // The float overload below already calls markDirty, so this path marks the sprite twice.
    setPosition(position.x, position.y);
    markDirty();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirty();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirty();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirty();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirty();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirty();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirty();
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirty();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirty();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirty();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirty();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirty();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markDirty();
}

// ---- description ----

std::string Sprite::getDescription() const {
    unsigned int textureId = 0;
    // A batched sprite reports the atlas texture it is drawn with, not its own _texture.
    if (_batchNode && _textureAtlas && _textureAtlas->getTexture()) {
        textureId = _textureAtlas->getTexture()->getName();
    } else if (_texture) {
        textureId = _texture->getName();
    }
    char buffer[96];
    // snprintf cuts the text to fit the 96-byte buffer and always ends it with a terminator.
    std::snprintf(buffer, sizeof buffer, "<Sprite | Tag = %d, TextureID = %u>", _tag, textureId);
    return buffer;
}

} // namespace gale
