// PlainPng - a whole-buffer decoder for the PNGs a game ships most: 8 bits a sample, not interlaced,
// grey, grey+alpha, RGB or RGBA, with no transparency chunk. It checks every chunk's CRC, inflates the
// image data in one call (libdeflate: several times faster than zlib's streaming inflate on flat
// artwork) and undoes the row filters in place. Anything else, and any damage, it declines, for the
// libpng path to decode or to report as it always has.
#pragma once

#include "renderer/internal/ImageCodecs.h"

#include <cstdint>

namespace gale::detail {

/// True with *out filled (the layouts decodePng gives, straight alpha; pixels from malloc) when `data`
/// is a plain PNG, decoded whole. False with *out untouched otherwise: not plain, or damaged in any
/// way. Nothing is logged.
bool decodePlainPng(const unsigned char* data, std::uint64_t size, DecodedPixels* out);

} // namespace gale::detail
