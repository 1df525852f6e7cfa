// The shared 2x2 opaque white texture that sprites and particle systems without a texture draw with.
#pragma once

namespace gale {
class Texture2D;
namespace detail {

/// Made once and kept by the director's texture cache under Sprite::kWhiteTextureKey; null when the
/// director has no texture cache or the texture cannot be made. Borrowed.
Texture2D* whiteTexture();

} // namespace detail
} // namespace gale
