// PowerOfTwo - rounding sizes up to powers of two for textures and render targets. Header-only;
// depends on nothing.
#pragma once

#include <cstdint>

namespace gale {

/// The smallest power of two that is at least x: 0 gives 0, and anything above 2^31 gives 0 (the
/// answer does not fit in 32 bits).
constexpr std::uint32_t geNextPOT(std::uint32_t x) {
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

} // namespace gale
