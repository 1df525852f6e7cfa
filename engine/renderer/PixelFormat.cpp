/*
 * Maps each texture pixel format to a fixed entry of bits per pixel, compression and alpha, and
 * gives null for any format without an entry.
 */
#include "renderer/PixelFormat.h"

namespace gale {

// The entries are function-local constants, so the returned pointers stay valid for the whole
// program and callers never free them.
const PixelFormatTraits* pixelFormatTraits(PixelFormat format) {
    static constexpr PixelFormatTraits kBGRA8888{32, false, true};
    static constexpr PixelFormatTraits kRGBA8888{32, false, true};
    static constexpr PixelFormatTraits kRGBA4444{16, false, true};
    static constexpr PixelFormatTraits kRGB5A1{16, false, true};
    static constexpr PixelFormatTraits kRGB565{16, false, false};
    static constexpr PixelFormatTraits kRGB888{24, false, false};
    static constexpr PixelFormatTraits kA8{8, false, false}; // listed without alpha, as the format table has it
    static constexpr PixelFormatTraits kI8{8, false, false};
    static constexpr PixelFormatTraits kAI88{16, false, true};
    // For the PVRTC formats, bits per pixel counts the compressed data, 2 or 4, and the compressed
    // flag is set.
    static constexpr PixelFormatTraits kPVRTC2{2, true, false};
    static constexpr PixelFormatTraits kPVRTC2A{2, true, true};
    static constexpr PixelFormatTraits kPVRTC4{4, true, false};
    static constexpr PixelFormatTraits kPVRTC4A{4, true, true};
    switch (format) {
    case PixelFormat::BGRA8888: return &kBGRA8888;
    case PixelFormat::RGBA8888: return &kRGBA8888;
    case PixelFormat::RGBA4444: return &kRGBA4444;
    case PixelFormat::RGB5A1: return &kRGB5A1;
    case PixelFormat::RGB565: return &kRGB565;
    case PixelFormat::RGB888: return &kRGB888;
    case PixelFormat::A8: return &kA8;
    case PixelFormat::I8: return &kI8;
    case PixelFormat::AI88: return &kAI88;
    case PixelFormat::PVRTC2: return &kPVRTC2;
    case PixelFormat::PVRTC2A: return &kPVRTC2A;
    case PixelFormat::PVRTC4: return &kPVRTC4;
    case PixelFormat::PVRTC4A: return &kPVRTC4A;
    // NONE, AUTO, ETC, the S3TC and ATC formats, and any value outside the enum all return null.
    default: return nullptr;
    }
}

} // namespace gale
