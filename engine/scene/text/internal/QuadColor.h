// The colour the letter and atlas quads take from a node's displayed colour and opacity: with the
// opacity also multiplied into red, green and blue when the texture's alpha is premultiplied.
#pragma once

#include "core/Types.h"

#include <cstdint>

namespace gale::detail {

inline Color4B quadColor(const Color3B& displayedColor, std::uint8_t displayedOpacity, bool opacityModifyRGB) {
    Color4B color(displayedColor.r, displayedColor.g, displayedColor.b, displayedOpacity);
    if (opacityModifyRGB) {
        color.r = static_cast<std::uint8_t>(color.r * displayedOpacity / 255.0f);
        color.g = static_cast<std::uint8_t>(color.g * displayedOpacity / 255.0f);
        color.b = static_cast<std::uint8_t>(color.b * displayedOpacity / 255.0f);
    }
    return color;
}

} // namespace gale::detail
