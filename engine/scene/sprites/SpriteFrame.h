// SpriteFrame - one named rectangle of a texture with the trimming data a sprite needs to place it:
// the rectangle, whether it is stored turned a quarter turn, the offset of the trimmed rectangle and
// the untrimmed size. Every value is kept in pixels and in points (pixels divided by the director's
// content scale factor). Depends on core and the renderer's textures.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vec2.h"
#include "scene/Action.h"

#include <string>

namespace gale {

class Texture2D;

class SpriteFrame : public Ref, public Clonable {
public:
    /// A new autoreleased frame on `texture` (retained when not null); all geometry in pixels.
    /// Null only when memory runs out.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    SpriteFrame() = default;
    ~SpriteFrame() override;

    /// Stores the texture (retained when not null) and the pixel values, and derives the points values.
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                         const Size& untrimmedSizeInPixels);
    /// The same with no texture: `getTexture` loads the named file through the texture cache.
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    /// A new autoreleased frame with the same file name, geometry and texture.
    SpriteFrame* clone() const override;

    /// Retains the new texture and releases the old one; null clears it.
    void setTexture(Texture2D* texture);
    /// The texture when set; else, with a file name, the texture cache's texture of that file (loaded
    /// on demand, not stored here; null when it cannot be loaded or no director texture cache exists);
    /// else null. Borrowed.
    Texture2D* getTexture() const;
    const std::string& getTextureFilename() const { return _textureFilename; }

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    /// Offset of the trimmed rectangle's centre from the untrimmed centre, in points.
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    /// Size of the image before trimming, in points.
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

private:
    void setGeometry(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                     const Size& untrimmedSizeInPixels);

    Vec2 _offset;                // points
    Size _originalSize;          // points
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;                  // points
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    RefPtr<Texture2D> _texture; // may be null
    std::string _textureFilename;  // may be empty
};

} // namespace gale
