// PVRTC 1 decoding (2 and 4 bits per pixel). Every 64-bit block holds two colours and modulation data;
// a pixel blends the two colours, each interpolated bilinearly between the four blocks nearest to it,
// by its modulation weight. Blocks are stored in twiddled order and wrap around at the edges, which
// is why only power-of-two sizes can be decoded.
#include "renderer/internal/TextureDecoders.h"

#include "core/Log.h"

namespace gale::detail {

namespace {

struct Colour {
    int r, g, b; // 5 bits each
    int a;       // 4 bits
};

struct Block {
    std::uint32_t modulation;
    std::uint32_t colour; // bit 0: modulation mode; bits 1-15: colour A; bits 16-31: colour B
};

int widen4(int v) {
    return (v << 1) | (v >> 3);
}

// Colour B: opaque RGB 5-5-5, or alpha 3 bits with RGB 4-4-4.
Colour colourB(std::uint32_t word) {
    if (word & 0x80000000u) {
        return {static_cast<int>((word >> 26) & 0x1F), static_cast<int>((word >> 21) & 0x1F),
                static_cast<int>((word >> 16) & 0x1F), 0xF};
    }
    return {widen4((word >> 24) & 0xF), widen4((word >> 20) & 0xF), widen4((word >> 16) & 0xF),
            static_cast<int>(((word >> 28) & 7) << 1)};
}

// Colour A: opaque RGB 5-5-4, or alpha 3 bits with RGB 4-4-3.
Colour colourA(std::uint32_t word) {
    if (word & 0x8000u) {
        return {static_cast<int>((word >> 10) & 0x1F), static_cast<int>((word >> 5) & 0x1F), widen4((word >> 1) & 0xF),
                0xF};
    }
    const int b3 = static_cast<int>((word >> 1) & 7);
    return {widen4((word >> 8) & 0xF), widen4((word >> 4) & 0xF), (b3 << 2) | (b3 >> 1),
            static_cast<int>(((word >> 12) & 7) << 1)};
}

int log2Of(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v) {
        ++bits;
    }
    return bits;
}

class Grid {
public:
    Grid(const unsigned char* data, unsigned blocksWide, unsigned blocksHigh, bool twoBit)
        : _data(data), _blocksWide(blocksWide), _blocksHigh(blocksHigh), _blockWidth(twoBit ? 8 : 4), _twoBit(twoBit) {
        const unsigned smaller = blocksWide < blocksHigh ? blocksWide : blocksHigh;
        _sharedBits = log2Of(smaller);
    }

    unsigned blocksWide() const { return _blocksWide; }
    unsigned blocksHigh() const { return _blocksHigh; }
    unsigned blockWidth() const { return _blockWidth; }

    // Row and column bits interleave (row bit lower) for as many bits as the smaller count has; the
    // rest of the larger coordinate sits above them.
    Block block(unsigned x, unsigned y) const {
        x &= _blocksWide - 1;
        y &= _blocksHigh - 1;
        std::uint32_t index = 0;
        for (int i = 0; i < _sharedBits; ++i) {
            index |= ((y >> i) & 1u) << (2 * i) | ((x >> i) & 1u) << (2 * i + 1);
        }
        const unsigned rest = _blocksWide > _blocksHigh ? x >> _sharedBits : y >> _sharedBits;
        index |= rest << (2 * _sharedBits);
        const unsigned char* p = _data + static_cast<std::size_t>(index) * 8;
        return {std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24,
                std::uint32_t{p[4]} | std::uint32_t{p[5]} << 8 | std::uint32_t{p[6]} << 16 | std::uint32_t{p[7]} << 24};
    }

    // Modulation weight in eighths of the pixel at (x, y) of the wrapped block plane, whose own block is
    // `b`; `punch` is set for the punch-through value, whose pixel is transparent.
    int weight(const Block& b, int x, int y, bool* punch) const {
        const int lx = wrapX(x) % static_cast<int>(_blockWidth);
        const int ly = wrapY(y) % 4;
        *punch = false;
        if (!_twoBit) {
            const unsigned m = (b.modulation >> (2 * (ly * 4 + lx))) & 3;
            if ((b.colour & 1) == 0) {
                static constexpr int kStandard[4] = {0, 3, 5, 8};
                return kStandard[m];
            }
            static constexpr int kPunchThrough[4] = {0, 4, 4, 8};
            *punch = m == 2;
            return kPunchThrough[m];
        }
        if ((b.colour & 1) == 0) {
            return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        }
        int mode = 0;
        const std::uint32_t bits = interpolatedBits(b.modulation, &mode);
        if (((lx ^ ly) & 1) == 0) {
            return kInterpolated[(bits >> (2 * ((ly * 8 + lx) / 2))) & 3];
        }
        const int left = stored(x - 1, y), right = stored(x + 1, y);
        const int up = stored(x, y - 1), down = stored(x, y + 1);
        switch (mode) {
        case 2:
            return (left + right + 1) / 2;
        case 3:
            return (up + down + 1) / 2;
        default:
            return (left + right + up + down + 2) / 4;
        }
    }

private:
    static constexpr int kInterpolated[4] = {0, 3, 5, 8};

    int wrapX(int x) const { return x & static_cast<int>(_blocksWide * _blockWidth - 1); }
    int wrapY(int y) const { return y & static_cast<int>(_blocksHigh * 4 - 1); }
    Block blockAt(int x, int y) const {
        return block(static_cast<unsigned>(wrapX(x)) / _blockWidth, static_cast<unsigned>(wrapY(y)) / 4);
    }

    // In the 2-bit interpolated mode a set bit 0 picks horizontal-only (bit 20 clear) or vertical-only
    // (bit 20 set) interpolation; the values' own low bits then come from bits 1 and 21.
    static std::uint32_t interpolatedBits(std::uint32_t bits, int* mode) {
        *mode = 1;
        if (bits & 1u) {
            *mode = (bits & (1u << 20)) ? 3 : 2;
            bits = (bits & (1u << 21)) ? bits | (1u << 20) : bits & ~(1u << 20);
        }
        return (bits & 2u) ? bits | 1u : bits & ~1u;
    }

    // The weight a neighbour stores: its own bit in a direct block, its 2-bit value in an interpolated
    // one (neighbours of an interpolated pixel always hold a stored value).
    int stored(int x, int y) const {
        const Block b = blockAt(x, y);
        const int lx = wrapX(x) % static_cast<int>(_blockWidth);
        const int ly = wrapY(y) % 4;
        if ((b.colour & 1) == 0) {
            return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        }
        int mode = 0;
        const std::uint32_t bits = interpolatedBits(b.modulation, &mode);
        return kInterpolated[(bits >> (2 * ((ly * 8 + lx) / 2))) & 3];
    }

    const unsigned char* _data;
    unsigned _blocksWide;
    unsigned _blocksHigh;
    unsigned _blockWidth;
    bool _twoBit;
    int _sharedBits = 0;
};

} // namespace

bool isPVRTCSize(int width, int height) {
    return width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

std::uint64_t pvrtcDataSize(int width, int height, bool twoBitsPerPixel) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::uint64_t across = static_cast<std::uint64_t>(width) / (twoBitsPerPixel ? 8 : 4);
    const std::uint64_t down = static_cast<std::uint64_t>(height) / 4;
    return (across < 2 ? 2 : across) * (down < 2 ? 2 : down) * 8;
}

bool decodePVRTC(const unsigned char* data, std::size_t size, int width, int height, unsigned char* out,
                 bool twoBitsPerPixel) {
    if (!isPVRTCSize(width, height)) {
        log("Image: PVRTC level of %d x %d is not a power of two each way", width, height);
        return false;
    }
    if (pvrtcDataSize(width, height, twoBitsPerPixel) > size) {
        log("Image: PVRTC data of %zu bytes is short of a %d x %d level", size, width, height);
        return false;
    }
    const unsigned blockWidth = twoBitsPerPixel ? 8 : 4;
    const unsigned across = static_cast<unsigned>(width) / blockWidth;
    const unsigned down = static_cast<unsigned>(height) / 4;
    const Grid grid(data, across < 2 ? 2 : across, down < 2 ? 2 : down, twoBitsPerPixel);
    const int bw = static_cast<int>(blockWidth);
    const int planeWidth = static_cast<int>(grid.blocksWide()) * bw;
    const int planeHeight = static_cast<int>(grid.blocksHigh()) * 4;
    // Total bilinear weight: bw x 4. The shifts widen 5-bit colour and 4-bit alpha sums to 8 bits.
    const int colourHigh = twoBitsPerPixel ? 2 : 1; // sum << 3 / weight
    const int colourLow = twoBitsPerPixel ? 7 : 6;  // sum >> 2 / weight
    const int alphaHigh = twoBitsPerPixel ? 1 : 0;  // sum << 4 / weight
    const int alphaLow = twoBitsPerPixel ? 5 : 4;   // sum / weight

    // Each cell spans the pixels between the centres of four neighbouring blocks.
    for (unsigned cy = 0; cy < grid.blocksHigh(); ++cy) {
        for (unsigned cx = 0; cx < grid.blocksWide(); ++cx) {
            const Block corners[4] = {grid.block(cx, cy), grid.block(cx + 1, cy), grid.block(cx, cy + 1),
                                      grid.block(cx + 1, cy + 1)};
            Colour a[4];
            Colour b[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = colourA(corners[i].colour);
                b[i] = colourB(corners[i].colour);
            }
            for (int py = 0; py < 4; ++py) {
                const int y = (static_cast<int>(cy) * 4 + 2 + py) % planeHeight;
                if (y >= height) {
                    continue;
                }
                for (int px = 0; px < bw; ++px) {
                    const int x = (static_cast<int>(cx) * bw + bw / 2 + px) % planeWidth;
                    if (x >= width) {
                        continue;
                    }
                    const int w[4] = {(bw - px) * (4 - py), px * (4 - py), (bw - px) * py, px * py};
                    int sumA[4] = {0, 0, 0, 0};
                    int sumB[4] = {0, 0, 0, 0};
                    for (int i = 0; i < 4; ++i) {
                        sumA[0] += a[i].r * w[i], sumA[1] += a[i].g * w[i], sumA[2] += a[i].b * w[i];
                        sumA[3] += a[i].a * w[i];
                        sumB[0] += b[i].r * w[i], sumB[1] += b[i].g * w[i], sumB[2] += b[i].b * w[i];
                        sumB[3] += b[i].a * w[i];
                    }
                    // The pixel's own block is one of the four corners.
                    const Block& own = corners[(py >= 2 ? 2 : 0) + (px >= bw / 2 ? 1 : 0)];
                    bool punch = false;
                    const int m = grid.weight(own, x, y, &punch);
                    unsigned char* pixel = out + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                  static_cast<std::size_t>(x)) *
                                                     4;
                    for (int c = 0; c < 4; ++c) {
                        const int high = c < 3 ? colourHigh : alphaHigh;
                        const int low = c < 3 ? colourLow : alphaLow;
                        const int va = (sumA[c] >> high) + (sumA[c] >> low);
                        const int vb = (sumB[c] >> high) + (sumB[c] >> low);
                        pixel[c] = static_cast<unsigned char>((va * (8 - m) + vb * m) / 8);
                    }
                    if (punch) {
                        pixel[3] = 0;
                    }
                }
            }
        }
    }
    return true;
}

} // namespace gale::detail
