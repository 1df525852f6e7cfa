// TextureProtocol - the interfaces of nodes that draw with a blend function (BlendProtocol) and with
// one texture (TextureProtocol). Sprites and sprite batch nodes implement both; code that only needs
// to change the blending or swap the texture takes them through these.
#pragma once

#include "core/Types.h"

namespace gale {

class Texture2D;

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    /// Copies both factors.
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class TextureProtocol : public BlendProtocol {
public:
    /// Borrowed; may be null.
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace gale
