// PixelFormat - the texture pixel formats shared by images and textures, with the CPU-side facts of
// each (bits per pixel, compressed, alpha). The GL enums of each format stay with the texture code;
// this header depends on nothing, so decoders can name formats without GL.
#pragma once

#include <cstdint>

namespace gale {

enum class PixelFormat : std::int32_t {
    NONE = -1,
    AUTO = 0, // as a request: keep the source format
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7, // intensity byte, then alpha byte
    RGBA4444 = 8,
    RGB5A1 = 9, // 16-bit word: red 15-11, green 10-6, blue 5-1, alpha bit 0
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

struct PixelFormatTraits {
    int bpp;         // bits per pixel
    bool compressed;
    bool alpha;
};

/// Facts of the thirteen formats a texture can hold; null for NONE, AUTO, ETC and the S3TC and ATC
/// formats, which have no entry.
const PixelFormatTraits* pixelFormatTraits(PixelFormat format);

} // namespace gale

namespace gale {

/// Largest width or height any image decoder accepts; a header claiming more is refused before anything
/// is allocated.
constexpr std::uint32_t kMaxImageSide = 16384;
/// Largest decoded pixel buffer any image decoder makes (256 MiB: 8192 x 8192 RGBA).
constexpr std::uint64_t kMaxImageBytes = 256ull * 1024 * 1024;

/// width x height x bytesPerPixel when both sides are 1..kMaxImageSide and the product is at most
/// kMaxImageBytes; 0 otherwise. Computed in 64 bits, so no header can make it wrap.
constexpr std::uint64_t checkedImageBytes(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel) {
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || bytesPerPixel == 0 ||
        bytesPerPixel > 16) {
        return 0;
    }
    const std::uint64_t bytes = width * height * bytesPerPixel;
    return bytes <= kMaxImageBytes ? bytes : 0;
}

} // namespace gale
