// ImageCodecs - the calls into libpng, libjpeg(-turbo), libtiff and libwebp behind Image: memory in,
// one pixel buffer out, and PNG/JPEG out to an open file. Every library error comes back here (no
// longjmp or abort escapes) and is logged once.
#pragma once

#include "renderer/PixelFormat.h"

#include <cstdint>
#include <cstdio>

namespace gale::detail {

/// A decoded picture, top row first. `pixels` comes from malloc; whoever takes it frees it.
struct DecodedPixels {
    unsigned char* pixels = nullptr;
    std::uint64_t size = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    bool premultiplied = false;
};

/// Each decoder returns false with *out untouched (and one log line) on damaged, truncated,
/// unsupported or oversized input.
/// PNG: grey -> I8, grey+alpha -> AI88, RGB -> RGB888, RGBA (also palette or tRNS) -> RGBA8888 straight.
bool decodePng(const unsigned char* data, std::uint64_t size, DecodedPixels* out);
/// JPEG: grey -> I8, anything else -> RGB888. Data the library reports as corrupt or cut short fails.
bool decodeJpeg(const unsigned char* data, std::uint64_t size, DecodedPixels* out);
/// TIFF: always RGBA8888 through the library's RGBA interface (premultiplied). Fails when a strip or
/// tile lies outside the data (checked before the raster is allocated) or the library reports any error.
bool decodeTiff(const unsigned char* data, std::uint64_t size, DecodedPixels* out);
/// WebP: always RGBA8888, straight alpha.
bool decodeWebp(const unsigned char* data, std::uint64_t size, DecodedPixels* out);

/// Writes width x height rows of `channels` (3 or 4) bytes per pixel as an 8-bit PNG.
bool encodePng(std::FILE* file, const unsigned char* pixels, int width, int height, int channels);
/// Writes width x height RGB rows as a baseline JPEG at quality 100.
bool encodeJpeg(std::FILE* file, const unsigned char* pixels, int width, int height);

} // namespace gale::detail
