// The shared 2x2 opaque white texture that sprites and particle systems without a texture draw with.
#pragma once

namespace gale {
class Texture2D;
struct SceneContext;
namespace detail {

/// Made once and kept under Sprite::kWhiteTextureKey by the texture cache of `own` (a node's context;
/// null: the construction context); null when there is no texture cache or the texture cannot be
/// made. Borrowed.
Texture2D* whiteTexture(const SceneContext* own);

} // namespace detail
} // namespace gale
