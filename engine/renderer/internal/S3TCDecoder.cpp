// S3TC (DXT1/3/5) and ATC block decoding. Both share the 4 x 4 block grid and the two alpha block
// forms; they differ only in how the colour block builds its four-entry palette.
#include "renderer/internal/TextureDecoders.h"

#include "core/Log.h"

#include <cstring>

namespace gale::detail {

namespace {

using Palette = unsigned char[4][4]; // four RGBA entries

// Bytes are read one at a time, so the result does not depend on host byte order or alignment.
std::uint16_t readLE16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readLE32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

unsigned char expand5(unsigned v) {
    return static_cast<unsigned char>((v & 0x1F) << 3);
}
unsigned char expand6(unsigned v) {
    return static_cast<unsigned char>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4));
}

void setEntry(unsigned char* entry, unsigned r, unsigned g, unsigned b, unsigned a) {
    entry[0] = static_cast<unsigned char>(r);
    entry[1] = static_cast<unsigned char>(g);
    entry[2] = static_cast<unsigned char>(b);
    entry[3] = static_cast<unsigned char>(a);
}

// The two thirds between end points, per channel: (2a + b) x 21 >> 6.
void setThird(unsigned char* entry, const unsigned char* a, const unsigned char* b) {
    for (int c = 0; c < 3; ++c) {
        // 21 / 64 is close to one third, so this is about (2a + b) / 3. For a = 255 and b = 0 it
        // gives 510 x 21 >> 6 = 167.
        entry[c] = static_cast<unsigned char>(((2u * a[c] + b[c]) * 21u) >> 6);
    }
    entry[3] = 255;
}

void s3tcPalette(const unsigned char* block, bool colourOnly, Palette palette) {
    const std::uint16_t c0 = readLE16(block);
    const std::uint16_t c1 = readLE16(block + 2);
    // A 565 colour holds red in the top five bits, green in the middle six and blue in the low
    // five.
    setEntry(palette[0], expand5(c0 >> 11), expand6(c0 >> 5), expand5(c0), 255);
    setEntry(palette[1], expand5(c1 >> 11), expand6(c1 >> 5), expand5(c1), 255);
    // Only DXT1 blocks use the three-colour form, chosen when c0 <= c1. Its third entry is the
    // mean of the end points and its fourth is fully transparent. DXT3 and DXT5 colour blocks
    // always take the four-colour branch.
    if (colourOnly && c0 <= c1) {
        for (int c = 0; c < 3; ++c) {
            palette[2][c] = static_cast<unsigned char>((palette[0][c] + palette[1][c]) >> 1);
        }
        palette[2][3] = 255;
        setEntry(palette[3], 0, 0, 0, 0); // transparent black
    } else {
        setThird(palette[2], palette[0], palette[1]);
        setThird(palette[3], palette[1], palette[0]);
    }
}

void atcPalette(const unsigned char* block, Palette palette) {
    const std::uint16_t c0 = readLE16(block);
    const std::uint16_t c1 = readLE16(block + 2);
    unsigned char first[4];
    unsigned char second[4];
    setEntry(first, expand5(c0), expand6(c0 >> 4), expand5(c0 >> 10), 255);
    setEntry(second, expand5(c1), expand6(c1 >> 5), expand5(c1 >> 11), 255);
    // When the top bit of c0 is clear, the palette is first, two thirds between, then second.
    if ((c0 & 0x8000) == 0) {
        std::memcpy(palette[0], first, 4);
        setThird(palette[1], first, second);
        setThird(palette[2], second, first);
        std::memcpy(palette[3], second, 4);
        return;
    }
    // Mode bit set: black, first - second / 4 (on packed channels), first, second.
    setEntry(palette[0], 0, 0, 0, 0);
    const std::uint32_t rbFirst = first[0] | std::uint32_t{first[2]} << 16;
    const std::uint32_t rbSecond = second[0] | std::uint32_t{second[2]} << 16;
    const std::uint32_t gFirst = std::uint32_t{first[1]} << 8;
    const std::uint32_t gSecond = std::uint32_t{second[1]} << 8;
    // Red sits in bits 0 to 7 and blue in bits 16 to 23 of one word, with green in bits 8 to 15 of
    // another. This lets a single subtraction handle two channels, and the masks keep only each
    // channel's byte.
    const std::uint32_t packed =
        ((rbFirst - (rbSecond >> 2)) & 0x00FF00FEu) | ((gFirst - (gSecond >> 2)) & 0x0000FF00u);
    setEntry(palette[1], packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, 255);
    std::memcpy(palette[2], first, 4);
    std::memcpy(palette[3], second, 4);
}

// Sixteen alpha values, pixels row by row: 4-bit explicit values, or 3-bit indices into eight levels.
void explicitAlpha(const unsigned char* block, unsigned char alpha[16]) {
    for (int i = 0; i < 16; ++i) {
        // Two pixels share a byte, and the even pixel takes the low nibble.
        const unsigned nibble = (block[i / 2] >> ((i % 2) * 4)) & 0xF;
        // Multiplying by 17 maps 0..15 onto 0..255, for example 15 to 255 and 8 to 136.
        alpha[i] = static_cast<unsigned char>(nibble * 17);
    }
}

void interpolatedAlpha(const unsigned char* block, unsigned char alpha[16]) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    unsigned levels[8] = {a0, a1};
    // When a0 >= a1 there are six levels between the end points, for example a0 = 70 and a1 = 0
    // gives levels[2] = 420 / 7 = 60. Otherwise there are four levels between them, and 0 and 255
    // fill the last two slots.
    if (a0 >= a1) {
        for (unsigned i = 1; i < 7; ++i) {
            levels[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (unsigned i = 1; i < 5; ++i) {
            levels[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        levels[6] = 0;
        levels[7] = 255;
    }
    // The six index bytes are gathered little-endian into 48 bits, three bits for each of the
    // sixteen pixels.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= std::uint64_t{block[2 + i]} << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<unsigned char>(levels[(bits >> (3 * i)) & 7]);
    }
}

template <typename PaletteFn>
bool decodeBlocks(const char* name, const unsigned char* data, std::size_t size, unsigned char* out, int width,
                  int height, int mode, PaletteFn makePalette) {
    // An unknown mode is refused before any other check, even for an empty image.
    const int blockBytes = s3tcBlockBytes(mode);
    if (blockBytes == 0) {
        log("Image: unknown %s mode %d", name, mode);
        return false;
    }
    // An image with no pixels needs no data and decodes to nothing.
    if (width <= 0 || height <= 0) {
        return true;
    }
    // The whole grid is checked up front, so the loops below never read past `size`.
    if (blockGridBytes(width, height, blockBytes) > size) {
        log("Image: %s data of %zu bytes is short of a %d x %d level", name, size, width, height);
        return false;
    }
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    Palette palette;
    unsigned char alpha[16];
    for (int by = 0; by < blocksHigh; ++by) {
        // Blocks are stored row of blocks by row of blocks, and `data` moves one block at a time.
        for (int bx = 0; bx < blocksWide; ++bx, data += blockBytes) {
            const unsigned char* colour = data;
            // DXT3 and DXT5 blocks start with 8 alpha bytes, and their colour half follows.
            if (mode == kS3TCModeDXT3) {
                explicitAlpha(data, alpha);
                colour += 8;
            } else if (mode == kS3TCModeDXT5) {
                interpolatedAlpha(data, alpha);
                colour += 8;
            }
            // Only DXT1 may pick the three-colour form; the ATC palette ignores this flag.
            makePalette(colour, mode == kS3TCModeDXT1, palette);
            const std::uint32_t indices = readLE32(colour + 4);
            // Edge blocks are clipped. A width of 6 gives two blocks across, and the second block
            // writes only its first 2 columns.
            const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
            const int columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
            for (int y = 0; y < rows; ++y) {
                // bx x 16 is four pixels of four bytes each, the left edge of this block within
                // the row.
                unsigned char* pixel = out + static_cast<std::size_t>(by * 4 + y) * rowBytes + bx * 16;
                for (int x = 0; x < columns; ++x, pixel += 4) {
                    const int i = y * 4 + x;
                    std::memcpy(pixel, palette[(indices >> (2 * i)) & 3], 4);
                    // DXT1 keeps the palette's own alpha, which is 0 only for the transparent
                    // entry.
                    if (mode != kS3TCModeDXT1) {
                        pixel[3] = alpha[i];
                    }
                }
            }
        }
    }
    return true;
}

} // namespace

std::uint64_t blockGridBytes(int width, int height, int blockBytes) {
    if (width <= 0 || height <= 0 || blockBytes <= 0) {
        return 0;
    }
    // The sides are widened to 64 bits before rounding up, so large sizes cannot overflow int. For
    // 5 x 3 with 8-byte blocks the result is 2 x 1 x 8 = 16.
    return ((static_cast<std::uint64_t>(width) + 3) / 4) * ((static_cast<std::uint64_t>(height) + 3) / 4) *
           static_cast<std::uint64_t>(blockBytes);
}

int s3tcBlockBytes(int mode) {
    switch (mode) {
    case kS3TCModeDXT1:
        return 8;
    case kS3TCModeDXT3:
    case kS3TCModeDXT5:
        return 16;
    default:
        return 0;
    }
}

bool decodeS3TC(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height, int mode) {
    // The same grid walk is shared by both formats; only the palette function differs.
    return decodeBlocks(
        "S3TC", data, size, out, width, height, mode,
        [](const unsigned char* block, bool colourOnly, Palette palette) { s3tcPalette(block, colourOnly, palette); });
}

bool decodeATITC(const unsigned char* data, std::size_t size, unsigned char* out, int width, int height, int mode) {
    return decodeBlocks("ATC", data, size, out, width, height, mode,
                        [](const unsigned char* block, bool, Palette palette) { atcPalette(block, palette); });
}

} // namespace gale::detail
