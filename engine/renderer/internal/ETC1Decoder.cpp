// ETC1 block decoding and the PKM header that carries ETC1 files.
#include "renderer/internal/TextureDecoders.h"

#include "core/Log.h"

#include <cstring>

namespace gale::detail {

namespace {

// Each row is one intensity table. tables[half] picks the row and the 2-bit pixel index picks the
// column, so index 0 adds the small step and index 3 subtracts the large one.
constexpr int kModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                  {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
// A 3-bit two's-complement offset: 3 adds 3, while 4 subtracts 4.
constexpr int kDifferences[8] = {0, 1, 2, 3, -4, -3, -2, -1};

// PKM header fields and ETC1 index words are big-endian.
std::uint16_t readBE16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

unsigned char clampByte(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One 8-byte block into 16 RGB triples, pixels row by row.
void decodeBlock(const unsigned char* block, unsigned char rgb[16][3]) {
    int base[2][3];
    // For block[c] = 0xA3, first is 20 and offset code 3 adds 3, so second is 23. Masking wraps
    // the sum to 5 bits rather than clamping it. Repeating the top bits widens to 8 bits: (20 <<
    // 3) | (20 >> 2) = 165.
    if (block[3] & 2) { // differential: a 5-bit colour and a 3-bit signed offset per channel
        for (int c = 0; c < 3; ++c) {
            const int first = block[c] >> 3;
            const int second = (first + kDifferences[block[c] & 7]) & 0x1F;
            base[0][c] = (first << 3) | (first >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
    } else { // individual: two 4-bit colours per channel
        for (int c = 0; c < 3; ++c) {
            const int first = block[c] >> 4;
            const int second = block[c] & 0xF;
            // Repeating the nibble widens it: 0xA becomes 0xAA, which is 170.
            base[0][c] = first | (first << 4);
            base[1][c] = second | (second << 4);
        }
    }
    // The table indices of the two sub-blocks: the top 3 bits, and bits 2 to 4.
    const int tables[2] = {block[3] >> 5, (block[3] >> 2) & 7};
    const bool flipped = block[3] & 1;
    const unsigned high = readBE16(block + 4);
    const unsigned low = readBE16(block + 6);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int bit = x * 4 + y; // indices run column by column
            // The high word gives the index's upper bit and the low word its lower bit. Pixel x =
            // 1, y = 2 reads bit 6.
            const int index = static_cast<int>(((high >> bit) & 1) << 1 | ((low >> bit) & 1));
            // The flip bit splits the block into top and bottom rows instead of left and right
            // columns.
            const int half = flipped ? (y >= 2) : (x >= 2);
            const int modifier = kModifiers[tables[half]][index];
            for (int c = 0; c < 3; ++c) {
                // Output is row-major even though the index bits run column by column.
                rgb[y * 4 + x][c] = clampByte(base[half][c] + modifier);
            }
        }
    }
}

} // namespace

int decodeETC1Image(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height,
                    int bytesPerPixel, int stride) {
    if (bytesPerPixel != 2 && bytesPerPixel != 3) {
        log("Image: ETC1 output of %d bytes per pixel is not supported", bytesPerPixel);
        return -1;
    }
    // An empty image counts as success and writes nothing.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // The row size is computed in 64 bits so that width × bytesPerPixel cannot overflow int.
    if (static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * bytesPerPixel ||
        blockGridBytes(width, height, 8) > size) {
        log("Image: ETC1 data of %zu bytes is short of a %d x %d image", size, width, height);
        return -1;
    }
    unsigned char rgb[16][3];
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4, data += 8) {
            decodeBlock(data, rgb);
            // Edge blocks are clipped: for a width of 6, the second block column writes 2 pixels
            // per row but still consumes 8 bytes.
            const int rows = height - by < 4 ? height - by : 4;
            const int columns = width - bx < 4 ? width - bx : 4;
            for (int y = 0; y < rows; ++y) {
                unsigned char* pixel = out + static_cast<std::size_t>(by + y) * static_cast<std::size_t>(stride) +
                                       static_cast<std::size_t>(bx) * bytesPerPixel;
                for (int x = 0; x < columns; ++x, pixel += bytesPerPixel) {
                    const unsigned char* c = rgb[y * 4 + x];
                    if (bytesPerPixel == 3) {
                        std::memcpy(pixel, c, 3);
                    } else {
                        // Packs RGB565 low byte first, so white becomes 0xFFFF.
                        const unsigned word = ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3);
                        pixel[0] = static_cast<unsigned char>(word & 0xFF);
                        pixel[1] = static_cast<unsigned char>(word >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool isValidPKMHeader(const unsigned char* header) {
    // The tag must be followed by two zero bytes.
    if (std::memcmp(header, "PKM 10", 6) != 0 || readBE16(header + 6) != 0) {
        return false;
    }
    const unsigned paddedWidth = readBE16(header + 8);
    const unsigned paddedHeight = readBE16(header + 10);
    const unsigned width = readBE16(header + 12);
    const unsigned height = readBE16(header + 14);
    // The padded side may exceed the real side by at most 3: a width of 5 accepts padded widths 5
    // to 8.
    return paddedWidth >= width && paddedWidth < width + 4 && paddedHeight >= height && paddedHeight < height + 4;
}

// The real width, not the padded one.
std::uint16_t getPKMWidth(const unsigned char* header) {
    return readBE16(header + 12);
}

std::uint16_t getPKMHeight(const unsigned char* header) {
    return readBE16(header + 14);
}

} // namespace gale::detail
