/*
 * Builds frames from pixel geometry and derives their point values by dividing by the content
 * scale from SceneContext. It finds a frame's texture either from the stored texture or, when only
 * a file name is held, through the texture cache on demand. createWithTexture and clone allocate
 * with nothrow, initialise the frame and autorelease it. setGeometry is the only place pixels
 * become points, and both init paths go through it. getTexture never stores what it loads, so a
 * frame holding only a file name asks the cache again on every call.
 */
#include "scene/sprites/SpriteFrame.h"

#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"

#include <new>

namespace gale {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) {
        return nullptr;
    }
    // initWithTexture always returns true, so its result needs no check here.
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() = default;

// Pixel values are kept as given and point values are derived from them. With a scale of 2, a
// pixel rect (10, 20, 64, 32) becomes points (5, 10, 32, 16), and the offset and untrimmed size
// are halved the same way; the rotated flag is not scaled.
void SpriteFrame::setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                              const Size& untrimmedSizeInPixels) {
    const float scale = SceneContext::contentScale(nullptr);
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                 rectInPixels.size.height / scale);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    _originalSizeInPixels = untrimmedSizeInPixels;
    _originalSize = Size(untrimmedSizeInPixels.width / scale, untrimmedSizeInPixels.height / scale);
    _rotated = rotated;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(nullptr);
    _textureFilename = filename;
    setGeometry(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) {
        return nullptr;
    }
    // Passing the pixel values runs setGeometry again, so the copy's point values are recomputed
    // with the current content scale rather than copied; the file name carries over, and the
    // texture is set after.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    copy->setTexture(_texture.get());
    copy->autorelease();
    return copy;
}

void SpriteFrame::setTexture(Texture2D* texture) { _texture = texture; }

// The order matters: a stored texture wins, an empty file name gives null, and only then is the
// cache asked. The cache's result is returned but never kept, since the method is const.
Texture2D* SpriteFrame::getTexture() const {
    if (_texture) {
        return _texture.get();
    }
    if (_textureFilename.empty()) {
        return nullptr;
    }
    TextureCache* cache = SceneContext::textures(nullptr);
    return cache ? cache->addImage(_textureFilename) : nullptr;
}

} // namespace gale
