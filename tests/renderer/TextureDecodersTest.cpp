#include "renderer/internal/TextureDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace gale::detail {
namespace {

using Bytes = std::vector<unsigned char>;
using Rgba = std::array<int, 4>;

Bytes le16(unsigned v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}
Bytes le32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 2-bit indices for 16 pixels, pixel i in bits 2i.
std::uint32_t indices(const std::array<int, 16>& perPixel) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<std::uint32_t>(perPixel[i] & 3) << (2 * i);
    }
    return bits;
}
std::uint32_t allIndices(int index) {
    return indices({index, index, index, index, index, index, index, index, index, index, index, index, index, index,
                    index, index});
}
constexpr std::array<int, 16> kCycle = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

Bytes colourBlock(unsigned c0, unsigned c1, std::uint32_t bits) {
    return le16(c0) + le16(c1) + le32(bits);
}

// 48 bits of 3-bit alpha indices, pixel i in bits 3i.
Bytes alphaIndices(const std::array<int, 16>& perPixel) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<std::uint64_t>(perPixel[i] & 7) << (3 * i);
    }
    Bytes out;
    for (int i = 0; i < 6; ++i) {
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

Rgba at(const Bytes& pixels, int width, int x, int y) {
    const unsigned char* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

struct BlockCase {
    const char* name;
    bool atc;
    int mode;
    Bytes block;
    Rgba expected[4]; // pixels 0..3 of the first row
};

TEST(TextureDecoders, S3TCAndATCBlocksGiveTheirPalettes) {
    const std::array<int, 16> alphaSixSeven = {6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7};
    const BlockCase cases[] = {
        // c0 == c1 in DXT1: three colours and transparent black for index 3.
        {"dxt1 equal end points",
         false,
         1,
         colourBlock(0xF800, 0xF800, indices(kCycle)),
         {{248, 0, 0, 255}, {248, 0, 0, 255}, {248, 0, 0, 255}, {0, 0, 0, 0}}},
        {"dxt1 thirds",
         false,
         1,
         colourBlock(0xFFFF, 0x0000, indices(kCycle)),
         {{248, 255, 248, 255}, {0, 0, 0, 255}, {162, 167, 162, 255}, {81, 83, 81, 255}}},
        // DXT3 and DXT5 always use four colours; alpha comes from their own block.
        {"dxt3 explicit alpha",
         false,
         3,
         Bytes{0x0F, 0xA5, 0, 0, 0, 0, 0, 0} + colourBlock(0x001F, 0xF800, allIndices(0)),
         {{0, 0, 248, 255}, {0, 0, 248, 0}, {0, 0, 248, 85}, {0, 0, 248, 170}}},
        {"dxt5 equal alpha end points use eight values",
         false,
         5,
         Bytes{100, 100} + alphaIndices(alphaSixSeven) + colourBlock(0x07E0, 0x07E0, allIndices(0)),
         {{0, 255, 0, 100}, {0, 255, 0, 100}, {0, 255, 0, 100}, {0, 255, 0, 100}}},
        {"dxt5 rising alpha end points keep 0 and 255",
         false,
         5,
         Bytes{10, 20} + alphaIndices(alphaSixSeven) + colourBlock(0x07E0, 0x07E0, allIndices(0)),
         {{0, 255, 0, 0}, {0, 255, 0, 255}, {0, 255, 0, 0}, {0, 255, 0, 255}}},
        {"dxt5 falling alpha end points",
         false,
         5,
         Bytes{200, 60} + alphaIndices({0, 1, 2, 7}) + colourBlock(0, 0, allIndices(0)),
         {{0, 0, 0, 200}, {0, 0, 0, 60}, {0, 0, 0, 180}, {0, 0, 0, 80}}},
        // ATC: the first colour's bits 0-4 land in byte 0, bits 4-9 in byte 1, bits 10-14 in byte 2.
        {"atc four colours",
         true,
         1,
         colourBlock(0x001F, 0xF800, indices(kCycle)),
         {{248, 4, 0, 255}, {162, 2, 81, 255}, {81, 1, 162, 255}, {0, 0, 248, 255}}},
        {"atc mode bit",
         true,
         1,
         colourBlock(0x8000 | 0x7C00, 0x001F, indices(kCycle)),
         {{0, 0, 0, 0}, {194, 0, 247, 255}, {0, 0, 248, 255}, {248, 0, 0, 255}}},
        {"atc interpolated alpha",
         true,
         5,
         Bytes{255, 0} + alphaIndices({0, 1, 2, 3}) + colourBlock(0x001F, 0, allIndices(0)),
         {{248, 4, 0, 255}, {248, 4, 0, 0}, {248, 4, 0, 218}, {248, 4, 0, 182}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(4 * 4 * 4, 0xEE);
        const bool ok = c.atc ? decodeATITC(c.block.data(), c.block.size(), out.data(), 4, 4, c.mode)
                              : decodeS3TC(c.block.data(), c.block.size(), out.data(), 4, 4, c.mode);
        ASSERT_TRUE(ok);
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(at(out, 4, x, 0), c.expected[x]);
        }
    }
}

// Levels whose sides are not multiples of 4 decode the stored ceil(w/4) x ceil(h/4) grid, clipped.
TEST(TextureDecoders, S3TCOddAndTinyLevelsDecodeWhole) {
    const unsigned colours[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F};
    Bytes grid; // 2 x 2 blocks for 6 x 8, then one block for each of 2 x 2 and 1 x 1
    for (int i = 0; i < 4; ++i) {
        grid = grid + colourBlock(colours[i], 0, allIndices(0));
    }
    Bytes out(6 * 8 * 4, 0xEE);
    ASSERT_TRUE(decodeS3TC(grid.data(), grid.size(), out.data(), 6, 8, 1));
    EXPECT_EQ(at(out, 6, 3, 3), (Rgba{248, 0, 0, 255}));
    EXPECT_EQ(at(out, 6, 4, 0), (Rgba{0, 255, 0, 255})); // second block of row 0, not the next row's
    EXPECT_EQ(at(out, 6, 5, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(out, 6, 0, 4), (Rgba{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 6, 5, 7), (Rgba{248, 255, 0, 255}));
    EXPECT_EQ(out.size(), 6u * 8 * 4); // nothing written past the image (ASan would report it)

    for (int side : {2, 1}) {
        SCOPED_TRACE(side);
        const Bytes block = colourBlock(colours[4], 0, allIndices(0));
        Bytes small(static_cast<std::size_t>(side * side * 4), 0xEE);
        ASSERT_TRUE(decodeS3TC(block.data(), block.size(), small.data(), side, side, 1));
        for (int i = 0; i < side * side; ++i) {
            EXPECT_EQ(at(small, side, i % side, i / side), (Rgba{0, 255, 248, 255}));
        }
    }
}

TEST(TextureDecoders, ShortInputAndUnknownModesAreRefusedUntouched) {
    const Bytes block = colourBlock(0xF800, 0, allIndices(0));
    Bytes out(8 * 4 * 4, 0xEE);
    const Bytes untouched = out;
    EXPECT_FALSE(decodeS3TC(block.data(), block.size(), out.data(), 8, 4, 1));  // needs two blocks
    EXPECT_FALSE(decodeATITC(block.data(), block.size(), out.data(), 4, 4, 3)); // needs 16 bytes
    EXPECT_FALSE(decodeS3TC(block.data(), block.size(), out.data(), 4, 4, 2));
    EXPECT_FALSE(decodePVRTC(block.data(), block.size(), 8, 8, out.data(), false)); // needs 32 bytes
    EXPECT_FALSE(decodePVRTC(Bytes(64).data(), 64, 12, 8, out.data(), false));      // not a power of two
    EXPECT_EQ(decodeETC1Image(block.data(), block.size(), out.data(), 5, 4, 3, 15), -1);
    EXPECT_EQ(decodeETC1Image(block.data(), block.size(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(out, untouched);
}

Bytes etc1Block(unsigned char r, unsigned char g, unsigned char b, unsigned char control, std::uint16_t msb,
                std::uint16_t lsb) {
    return {r,
            g,
            b,
            control,
            static_cast<unsigned char>(msb >> 8),
            static_cast<unsigned char>(msb),
            static_cast<unsigned char>(lsb >> 8),
            static_cast<unsigned char>(lsb)};
}

TEST(TextureDecoders, ETC1BlocksAndClipping) {
    struct Case {
        const char* name;
        Bytes block;
        std::array<int, 3> topLeft, topRight, bottomLeft;
    };
    const Case cases[] = {
        // Individual, no flip: left half red 15, right half 0, all index 0 (+2).
        {"individual", etc1Block(0xF0, 0x00, 0x00, 0x00, 0x0000, 0x0000), {255, 2, 2}, {2, 2, 2}, {255, 2, 2}},
        // Differential, flipped: top red 16 (132), bottom 16 + 1 (140); index 3 (-8) of table 0.
        {"differential flipped",
         etc1Block(16 << 3 | 1, 0, 0, 0x03, 0xFFFF, 0xFFFF),
         {124, 0, 0},
         {124, 0, 0},
         {132, 0, 0}},
        // Table 0 for the left half, table 7 for the right; column x uses index 1, 2, 1, 2.
        {"second table",
         etc1Block(0x88, 0x88, 0x88, 0x1C, 0xF0F0, 0x0F0F),
         {144, 144, 144},
         {89, 89, 89},
         {144, 144, 144}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(4 * 4 * 3, 0);
        ASSERT_EQ(decodeETC1Image(c.block.data(), c.block.size(), out.data(), 4, 4, 3, 12), 0);
        auto rgb = [&](int x, int y) {
            const unsigned char* p = &out[static_cast<std::size_t>(y * 12 + x * 3)];
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(rgb(0, 0), c.topLeft);
        EXPECT_EQ(rgb(3, 0), c.topRight);
        EXPECT_EQ(rgb(0, 3), c.bottomLeft);
    }

    // 5 x 5 reads four blocks and writes only the 25 pixels; the rest of each padded row stays.
    Bytes blocks;
    for (unsigned char r : {0xF0, 0x80, 0x40, 0x00}) {
        blocks = blocks + etc1Block(static_cast<unsigned char>(r | r >> 4), 0, 0, 0, 0, 0);
    }
    const int stride = 5 * 3 + 4;
    Bytes out(static_cast<std::size_t>(stride * 6), 0xAB);
    ASSERT_EQ(decodeETC1Image(blocks.data(), blocks.size(), out.data(), 5, 5, 3, stride), 0);
    for (int y = 0; y < 6; ++y) {
        for (int i = 0; i < stride; ++i) {
            const bool inside = y < 5 && i < 15;
            if (!inside) {
                EXPECT_EQ(out[static_cast<std::size_t>(y * stride + i)], 0xAB) << y << "," << i;
            }
        }
    }
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[4 * 3], 0x88 + 2);       // (4, 0): second block
    EXPECT_EQ(out[4 * stride], 0x44 + 2);  // (0, 4): third block
    EXPECT_EQ(out[4 * stride + 4 * 3], 2); // (4, 4): fourth block
    EXPECT_EQ(decodeETC1Image(blocks.data(), 31, out.data(), 5, 5, 3, stride), -1);

    // RGB565 output, low byte first.
    Bytes word(2, 0);
    ASSERT_EQ(decodeETC1Image(blocks.data(), 8, word.data(), 1, 1, 2, 2), 0);
    EXPECT_EQ(word, (Bytes{0x00, 0xF8}));
}

TEST(TextureDecoders, PKMHeader) {
    const Bytes good = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 5, 0, 5};
    EXPECT_TRUE(isValidPKMHeader(good.data()));
    EXPECT_EQ(getPKMWidth(good.data()), 5);
    EXPECT_EQ(getPKMHeight(good.data()), 5);
    struct Case {
        const char* name;
        int at;
        unsigned char value;
    };
    const Case cases[] = {
        {"format 1", 7, 1}, {"padded width 4 above", 9, 9}, {"padded height below", 11, 4}, {"magic", 3, '2'}};
    for (const Case& c : cases) {
        Bytes header = good;
        header[static_cast<std::size_t>(c.at)] = c.value;
        EXPECT_FALSE(isValidPKMHeader(header.data())) << c.name;
    }
}

// One PVRTC block: modulation word, then colour word (colour A in bits 0-15, B in 16-31).
Bytes pvrtcBlock(std::uint32_t modulation, std::uint32_t colourA, std::uint32_t colourB, bool modeBit = false) {
    return le32(modulation) + le32(colourB << 16 | colourA | (modeBit ? 1u : 0u));
}
constexpr std::uint32_t kOpaqueBlackA = 0x8000;
constexpr std::uint32_t kOpaqueWhiteB = 0xFFFF;
constexpr std::uint32_t opaqueA(int r5, int g5, int b4) {
    return 0x8000u | static_cast<std::uint32_t>(r5 << 10 | g5 << 5 | b4 << 1);
}

TEST(TextureDecoders, PVRTCBlocks) {
    // Uniform blocks decode to one colour everywhere, for both block sizes, and sizes below 2 x 2 blocks.
    struct Uniform {
        const char* name;
        int width, height;
        bool twoBit;
        std::uint32_t colourA;
        Rgba expected;
    };
    const Uniform uniforms[] = {
        {"4 bits 8x8", 8, 8, false, opaqueA(31, 0, 0), {255, 0, 0, 255}},
        {"4 bits 4x4", 4, 4, false, opaqueA(0, 31, 15), {0, 255, 255, 255}},
        {"2 bits 16x8", 16, 8, true, opaqueA(16, 8, 4), {132, 66, 66, 255}},
        {"4 bits 1x1", 1, 1, false, 0x7ABC, {}}, // translucent colour A: alpha 7 -> 14 -> 238
        {"4 bits 32x8", 32, 8, false, opaqueA(1, 2, 3), {8, 16, 49, 255}},
    };
    for (const Uniform& u : uniforms) {
        SCOPED_TRACE(u.name);
        const std::uint64_t size = pvrtcDataSize(u.width, u.height, u.twoBit);
        Bytes data;
        for (std::uint64_t i = 0; i < size / 8; ++i) {
            data = data + pvrtcBlock(0, u.colourA, 0);
        }
        Bytes out(static_cast<std::size_t>(u.width * u.height * 4), 0xEE);
        ASSERT_TRUE(decodePVRTC(data.data(), data.size(), u.width, u.height, out.data(), u.twoBit));
        const Rgba first = at(out, u.width, 0, 0);
        if (u.expected != Rgba{}) {
            EXPECT_EQ(first, u.expected);
        } else {
            // 0x7ABC: alpha 7, red 0xA, green 0xB, blue 0b110 (4-4-3 bits), widened to 5 and 4 bits.
            EXPECT_EQ(first, (Rgba{173, 189, 222, 238}));
        }
        for (int i = 0; i < u.width * u.height; ++i) {
            ASSERT_EQ(at(out, u.width, i % u.width, i / u.width), first) << i;
        }
    }
    EXPECT_EQ(pvrtcDataSize(4, 4, false), 32u);
    EXPECT_EQ(pvrtcDataSize(8, 8, false), 32u);
    EXPECT_EQ(pvrtcDataSize(16, 8, true), 32u);
    EXPECT_EQ(pvrtcDataSize(32, 32, true), 256u);

    // Blocks are twiddled: on a 4 x 2 block grid the file holds (0,0), (0,1), (1,0), (1,1), (2,0), ...
    // Each block's centre pixel shows its own colour alone.
    Bytes twiddled;
    const int order[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    for (const auto& xy : order) {
        twiddled = twiddled + pvrtcBlock(0, opaqueA(xy[0] * 8, xy[1] * 16, 0), 0);
    }
    Bytes out(16 * 8 * 4);
    ASSERT_TRUE(decodePVRTC(twiddled.data(), twiddled.size(), 16, 8, out.data(), false));
    for (const auto& xy : order) {
        const int r5 = xy[0] * 8;
        const int g5 = xy[1] * 16;
        EXPECT_EQ(at(out, 16, xy[0] * 4 + 2, xy[1] * 4 + 2), (Rgba{r5 << 3 | r5 >> 2, g5 << 3 | g5 >> 2, 0, 255}))
            << xy[0] << "," << xy[1];
    }

    // Modulation: standard weights 0, 3, 5, 8 eighths between black A and white B; in punch-through
    // mode 0, 4, 4, 8 with the third value transparent.
    struct Modulated {
        const char* name;
        bool modeBit;
        Rgba expected[4];
    };
    const Modulated modulated[] = {
        {"standard", false, {{0, 0, 0, 255}, {95, 95, 95, 255}, {159, 159, 159, 255}, {255, 255, 255, 255}}},
        {"punch-through", true, {{0, 0, 0, 255}, {127, 127, 127, 255}, {127, 127, 127, 0}, {255, 255, 255, 255}}},
    };
    for (const Modulated& m : modulated) {
        SCOPED_TRACE(m.name);
        Bytes data;
        for (int i = 0; i < 4; ++i) {
            data = data + pvrtcBlock(indices(kCycle), kOpaqueBlackA, kOpaqueWhiteB, m.modeBit);
        }
        Bytes pixels(8 * 8 * 4);
        ASSERT_TRUE(decodePVRTC(data.data(), data.size(), 8, 8, pixels.data(), false));
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(at(pixels, 8, x, 1), m.expected[x]) << x;
        }
    }

    // 2 bits: a direct block takes one bit per pixel; an interpolated block stores 2-bit values on the
    // even squares and averages the four neighbours on the odd ones.
    Bytes direct;
    Bytes interpolated;
    for (int i = 0; i < 4; ++i) {
        direct = direct + pvrtcBlock(0x000000FF, kOpaqueBlackA, kOpaqueWhiteB); // row 0, x 0-7 set
        interpolated = interpolated + pvrtcBlock(0xAAAAAAAA, kOpaqueBlackA, kOpaqueWhiteB, true);
    }
    Bytes pixels(16 * 8 * 4);
    ASSERT_TRUE(decodePVRTC(direct.data(), direct.size(), 16, 8, pixels.data(), true));
    EXPECT_EQ(at(pixels, 16, 3, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(pixels, 16, 3, 1), (Rgba{0, 0, 0, 255}));
    ASSERT_TRUE(decodePVRTC(interpolated.data(), interpolated.size(), 16, 8, pixels.data(), true));
    // Stored values are 2 (weight 5), except the first, whose low bit copies bit 1: 3 (weight 8). The
    // odd squares average their four neighbours, across block edges: (8 + 5 + 5 + 5 + 2) / 4 = 6.
    EXPECT_EQ(at(pixels, 16, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(pixels, 16, 1, 0), (Rgba{191, 191, 191, 255}));
    EXPECT_EQ(at(pixels, 16, 2, 0), (Rgba{159, 159, 159, 255}));
    EXPECT_EQ(at(pixels, 16, 3, 0), (Rgba{159, 159, 159, 255}));
}

} // namespace
} // namespace gale::detail
