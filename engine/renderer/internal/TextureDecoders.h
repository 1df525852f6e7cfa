// TextureDecoders - software decoders for the GPU block formats (S3TC/DXT, ATC, ETC1, PVRTC 1) that
// turn compressed blocks into plain pixels when the GPU cannot sample them, and the PKM header test.
// Plain functions over byte buffers: no state, no GL, no allocation. Each one is told how many
// compressed bytes it may read and refuses (false and one log line, nothing written) input that is
// shorter than its block grid needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gale::detail {

/// Modes of decodeS3TC and decodeATITC: colour only, explicit 4-bit alpha, interpolated alpha.
constexpr int kS3TCModeDXT1 = 1;
constexpr int kS3TCModeDXT3 = 3;
constexpr int kS3TCModeDXT5 = 5;

/// Bytes of a grid of 4 x 4 blocks covering width x height: ceil(w/4) x ceil(h/4) x blockBytes; 0 when a
/// side is not positive.
std::uint64_t blockGridBytes(int width, int height, int blockBytes);
/// 8 for mode 1, 16 for modes 3 and 5, 0 for any other mode.
int s3tcBlockBytes(int mode);

/// DXT1, DXT3 or DXT5 blocks (by `mode`) into width x height RGBA8888 pixels, top row first. Blocks run
/// over ceil(w/4) x ceil(h/4), as they are stored; the parts of the right and bottom blocks outside the
/// image are not written, so levels of 2 x 2 or 1 x 1 and odd sizes decode whole. `out` holds
/// width x height x 4 bytes. False when the mode is unknown or `size` is short of the grid.
bool decodeS3TC(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height, int mode);
/// The ATC forms (mode 1 RGB, 3 explicit alpha, 5 interpolated alpha), laid out and clipped as above.
bool decodeATITC(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height, int mode);

/// ETC1 blocks into RGB888 (bytesPerPixel 3) or little-endian RGB565 (2) pixels; row y of the image
/// starts at y x stride. Only pixels inside width x height are written. 0 on success; -1 for another
/// bytes per pixel, a stride shorter than a row, or `size` short of the ceil(w/4) x ceil(h/4) grid.
int decodeETC1Image(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height,
                    int bytesPerPixel, int stride);

/// Length of a PKM header.
constexpr std::size_t kPKMHeaderSize = 16;
/// "PKM 10", format 0, and padded sizes at least the real ones and less than 4 above them. Reads 16 bytes.
bool isValidPKMHeader(const unsigned char* header);
std::uint16_t getPKMWidth(const unsigned char* header);
std::uint16_t getPKMHeight(const unsigned char* header);

/// Bytes of a PVRTC level: blocks of 8 x 4 (2 bits per pixel) or 4 x 4 pixels, at least 2 x 2 blocks.
std::uint64_t pvrtcDataSize(int width, int height, bool twoBitsPerPixel);
/// True when both sides are powers of two, the only sizes PVRTC's wrapping block grid can describe.
bool isPVRTCSize(int width, int height);
/// PVRTC 1 blocks (twiddled order) into width x height RGBA8888 pixels, top row first. False when a side
/// is not a power of two or `size` is short of pvrtcDataSize.
bool decodePVRTC(const unsigned char* data, std::size_t size, int width, int height, unsigned char* out,
                 bool twoBitsPerPixel);

} // namespace gale::detail
