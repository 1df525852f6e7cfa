/*
 * Tests the loading of compressed texture containers (PVR versions 2 and 3, PKM, DDS and KTX) into
 * `Image`, and their upload to `Texture2D`. A shared table of fixtures gives each file's format,
 * size, level count and probe texels; decoding tests compare the CPU data against it, and GL tests
 * on a headless context draw each texture and read the same texels back. Other tests hand-edit
 * header fields or truncate files and expect a refusal with exactly one log line and an empty
 * image, and check that PVRTC stays compressed only where the GPU facts allow it.
 */
#include "renderer/Image.h"

#include "support/GLRecorder.h"
#include "TextureDraw.h"
#include "support/RendererGLTest.h"
#include "support/TestSupport.h"

#include "core/Log.h"
#include "renderer/Configuration.h"
#include "renderer/Texture2D.h"
#include "renderer/internal/CompressedContainers.h"
#include "renderer/internal/GPUFacts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gale {
namespace {

using Bytes = std::vector<unsigned char>;
using Rgba = std::array<int, 4>;

// Reads a fixture in binary; a missing file gives an empty vector and a test failure, but still
// returns so the caller's own checks fail next.
Bytes fixture(const std::string& name) {
    std::ifstream in(test::fixturePath("compressed/" + name), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Writes `value` little-endian into the four bytes from `at`, so 0x0102 becomes bytes 02 01 00 00.
// The vector must already hold at least `at + 4` bytes: indexing is not checked.
void putLE32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Counts the log lines written while it lives.
class LogCounter {
public:
    // Installing the observer replaces any earlier one, so only one counter should live at a time.
    LogCounter() {
        detail::setLogObserver([this](std::string_view) { ++_lines; });
    }
    // Clearing the observer on destruction stops the lambda being called through a dangling
    // `this`.
    ~LogCounter() { detail::setLogObserver({}); }
    int lines() const { return _lines; }

private:
    int _lines = 0;
};

// One level-0 texel by column and row, with its expected 8-bit RGBA.
struct Probe {
    int x, y;
    Rgba rgba;
};

// One fixture's expected decode: container type, decoded render format, size, mipmap count and
// sample texels. A file without a mip chain, such as the PKM, expects 0 levels.
struct FixtureCase {
    const char* file;
    Image::Format fileType;
    PixelFormat format;
    int width, height, levels;
    std::vector<Probe> probes; // level 0 texels
};

constexpr Rgba kRed5{248, 0, 0, 255};

// Built once on first call and shared by the decoding, prefix and drawing tests.
const std::vector<FixtureCase>& fixtureCases() {
    static const std::vector<FixtureCase> cases = {
        {"rgba_mips_v2.pvr",
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         2,
         2,
         2,
         {{0, 0, {255, 0, 0, 255}}, {1, 0, {0, 255, 0, 255}}, {0, 1, {0, 0, 255, 255}}, {1, 1, {255, 255, 255, 255}}}},
        {"pvrtc4_v2.pvr",
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         8,
         8,
         1,
         {{2, 2, {255, 0, 0, 255}}, {6, 2, {0, 255, 0, 255}}, {2, 6, {0, 0, 255, 255}}, {6, 6, {255, 255, 255, 255}}}},
        {"premultiplied_v3.pvr",
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         2,
         1,
         1,
         {{0, 0, {50, 60, 70, 128}}, {1, 0, {1, 2, 3, 255}}}},
        {"etc1_mips_v3.pvr",
         Image::Format::PVR,
         PixelFormat::RGB888,
         8,
         8,
         4,
         {{1, 1, {255, 2, 2, 255}}, {5, 1, {2, 255, 2, 255}}, {1, 5, {2, 2, 255, 255}}, {5, 5, {255, 255, 255, 255}}}},
        {"pvrtc2_v3.pvr",
         Image::Format::PVR,
         PixelFormat::RGBA8888,
         16,
         8,
         1,
         {{4, 2, {255, 0, 0, 255}},
          {12, 2, {0, 255, 0, 255}},
          {4, 6, {0, 0, 255, 255}},
          {12, 6, {255, 255, 255, 255}}}},
        {"etc1_5x5.pkm",
         Image::Format::ETC,
         PixelFormat::RGB888,
         5,
         5,
         0,
         {{1, 1, {255, 2, 2, 255}}, {4, 1, {2, 255, 2, 255}}, {1, 4, {2, 2, 255, 255}}, {4, 4, {255, 255, 255, 255}}}},
        {"dxt1_mips.dds",
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         8,
         8,
         4,
         {{1, 1, kRed5}, {5, 1, {0, 255, 0, 255}}, {1, 5, {0, 0, 248, 255}}, {5, 5, {248, 255, 248, 255}}}},
        {"dxt3.dds",
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         4,
         4,
         1,
         {{0, 0, kRed5}, {3, 1, {248, 0, 0, 170}}, {0, 2, {248, 0, 0, 85}}, {3, 3, {248, 0, 0, 0}}}},
        {"dxt5_6x8.dds",
         Image::Format::S3TC,
         PixelFormat::RGBA8888,
         6,
         8,
         1,
         {{1, 1, {248, 0, 0, 200}}, {5, 1, {0, 255, 0, 200}}, {1, 6, {0, 0, 248, 200}}, {5, 7, {248, 255, 248, 200}}}},
        {"atc_rgb.ktx",
         Image::Format::ATITC,
         PixelFormat::RGBA8888,
         8,
         4,
         1,
         {{1, 1, kRed5}, {6, 2, {0, 0, 248, 255}}}},
        {"atc_alpha_mips.ktx", Image::Format::ATITC, PixelFormat::RGBA8888, 4, 4, 3, {{0, 0, {0, 255, 0, 64}}}},
    };
    return cases;
}

// Reads a texel from tightly packed rows of `width * bytesPerPixel`: in a 2 x 2 RGBA image, (1, 1)
// starts at byte (1 * 2 + 1) * 4 = 12. RGB888 data has no alpha byte, so 255 is reported.
Rgba texel(const Image& image, int x, int y) {
    const int bytesPerPixel = image.getRenderFormat() == PixelFormat::RGB888 ? 3 : 4;
    const unsigned char* p = image.getData() + (y * image.getWidth() + x) * bytesPerPixel;
    return {p[0], p[1], p[2], bytesPerPixel == 4 ? p[3] : 255};
}

TEST(CompressedImage, FixturesDecodeToTheirPixels) {
    for (const FixtureCase& c : fixtureCases()) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = fixture(c.file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        EXPECT_EQ(image.getFileType(), c.fileType);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        ASSERT_EQ(image.getNumberOfMipmaps(), c.levels);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(texel(image, p.x, p.y), p.rgba) << p.x << "," << p.y;
        }
        // Each level holds its whole decoded size, and level 0 is the image's data.
        const int bytesPerPixel = c.format == PixelFormat::RGB888 ? 3 : 4;
        int w = c.width, h = c.height;
        // Each level halves, floored and kept at least 1: the 8 x 8 DXT1 chain expects 256, 64, 16
        // and 4 bytes of RGBA.
        for (int i = 0; i < c.levels; ++i) {
            EXPECT_EQ(image.getMipmaps()[i].len, w * h * bytesPerPixel) << "level " << i;
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
        if (c.levels > 0) {
            EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
        }
    }
}

TEST(CompressedImage, SmallerLevelsAndFlags) {
    struct Case {
        const char* file;
        int level;
        Rgba first;
    };
    // Each case gives the first texel of a smaller level, which shows that level was decoded from
    // its own data rather than copied from level 0.
    const Case cases[] = {
        {"rgba_mips_v2.pvr", 1, {10, 20, 30, 40}},   {"etc1_mips_v3.pvr", 1, {255, 255, 2, 255}},
        {"etc1_mips_v3.pvr", 3, {255, 2, 255, 255}}, {"dxt1_mips.dds", 1, {248, 255, 0, 255}},
        {"dxt1_mips.dds", 2, {0, 255, 248, 255}},    {"dxt1_mips.dds", 3, {248, 0, 248, 255}},
        {"atc_alpha_mips.ktx", 2, {0, 255, 0, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " level " + std::to_string(c.level));
        const Bytes bytes = fixture(c.file);
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        const unsigned char* p = image.getMipmaps()[c.level].address;
        const bool rgb = image.getRenderFormat() == PixelFormat::RGB888;
        EXPECT_EQ((Rgba{p[0], p[1], p[2], rgb ? 255 : p[3]}), c.first);
    }

    // Premultiplied alpha: version 3 from its flag; version 2 from the process-wide setting; DDS, KTX
    // and PKM keep the image's initial true.
    auto premultiplied = [](const char* file) {
        const Bytes bytes = fixture(file);
        Image image;
        EXPECT_TRUE(image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        return image.hasPremultipliedAlpha();
    };
    EXPECT_TRUE(premultiplied("premultiplied_v3.pvr"));
    EXPECT_FALSE(premultiplied("rgba_mips_v2.pvr"));
    // The setting is process-wide, so it is set back to false right after use to keep later tests
    // unaffected.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    EXPECT_TRUE(premultiplied("rgba_mips_v2.pvr"));
    Image::setPVRImagesHavePremultipliedAlpha(false);
    EXPECT_TRUE(premultiplied("dxt3.dds"));
    EXPECT_TRUE(premultiplied("atc_rgb.ktx"));

    // A DDS mipmap count beyond the 1 x 1 level stops the walk there; the image counts the levels it holds.
    Bytes deep = fixture("dxt1_mips.dds");
    putLE32(deep, 28, 10);
    Image image;
    ASSERT_TRUE(image.initWithImageData(deep.data(), static_cast<std::int64_t>(deep.size())));
    EXPECT_EQ(image.getNumberOfMipmaps(), 4);
}

// Where the GPU samples PVRTC, the levels stay compressed as packets inside one copy of the payload.
TEST(CompressedImage, PVRTCKeptForAGPUThatSamplesIt) {
    const Bytes bytes = fixture("pvrtc4_v2.pvr");
    // Only PVRTC support is set, so other compressed formats still map to decoded forms.
    detail::DeviceSupport support;
    support.pvrtc = true;
    detail::ContainerImage parsed;
    ASSERT_TRUE(detail::parsePVR(bytes.data(), bytes.size(), support, false, &parsed));
    EXPECT_EQ(parsed.format, PixelFormat::PVRTC4A);
    EXPECT_FALSE(parsed.unpack);
    ASSERT_EQ(parsed.levelCount, 1);
    // An 8 x 8 PVRTC image at 4 bits per pixel is 32 bytes, compared byte for byte with the
    // fixture's payload, which starts 52 bytes in.
    EXPECT_EQ(parsed.levels[0].len, 32);
    EXPECT_EQ(std::memcmp(parsed.levels[0].address, bytes.data() + 52, 32), 0);

    // A version 3 PVRTC chain down to 1 x 1 keeps the two-block minimum: 32 bytes per level.
    Bytes chain(52, 0);
    putLE32(chain, 0, 0x03525650);
    putLE32(chain, 8, 3); // PVRTC 4 bits RGBA
    putLE32(chain, 24, 8);
    putLE32(chain, 28, 8);
    putLE32(chain, 44, 4);
    chain.resize(52 + 4 * 32, 0);
    detail::ContainerImage levels;
    ASSERT_TRUE(detail::parsePVR(chain.data(), chain.size(), support, false, &levels));
    ASSERT_EQ(levels.levelCount, 4);
    for (int i = 0; i < 4; ++i) {
        // The levels sit back to back in the parsed copy of the payload, 32 bytes apart.
        EXPECT_EQ(levels.levels[i].address, levels.data + 32 * i);
        EXPECT_EQ(levels.levels[i].len, 32);
    }
    // With support lacking ETC, ETC is decoded to RGB888; with no support at all, PVRTC2 is
    // decoded to RGBA8888.
    EXPECT_EQ(detail::getDevicePixelFormat(PixelFormat::ETC, support), PixelFormat::RGB888);
    EXPECT_EQ(detail::getDevicePixelFormat(PixelFormat::PVRTC2, detail::DeviceSupport{}), PixelFormat::RGBA8888);
}

// On a GPU that samples PVRTC, a level shorter than its two-by-two-block minimum never reaches GL.
TEST(CompressedImage, ShortPVRTCLevelIsRefusedBeforeUpload) {
    detail::GPUFacts facts;
    // The extension string makes the recorded GPU facts report PVRTC sampling, so `Texture2D`
    // attempts a compressed upload rather than decoding.
    facts.extensions = "GL_IMG_texture_compression_pvrtc";
    detail::recordGPUInfo(*Configuration::getInstance(), facts);
    test::GLRecorder recorder(false);
    const Bytes level(32, 0);
    auto* texture = new Texture2D();
    // A 4 x 4 PVRTC4 level still needs the 32-byte minimum, so 31 bytes are refused.
    EXPECT_FALSE(texture->initWithData(level.data(), 31, PixelFormat::PVRTC4, 4, 4, Size::ZERO));
    // At 2 bits per pixel, 32 x 8 is 32 * 8 * 2 / 8 = 64 bytes, so 32 fall short.
    EXPECT_FALSE(texture->initWithData(level.data(), 32, PixelFormat::PVRTC2A, 32, 8, Size::ZERO)); // needs 64
    // No texture name was generated, which shows the length check runs before any GL call.
    EXPECT_EQ(recorder.count("genTextures"), 0);
    texture->release();
    // Destroying the configuration drops the recorded PVRTC support so later tests start without
    // it.
    Configuration::destroyInstance();
}

// A named malformed input for the refusal test.
struct Broken {
    const char* name;
    Bytes bytes;
};

// A fixture with one 32-bit little-endian field overwritten at byte `at`.
Bytes edited(const char* file, std::size_t at, std::uint32_t value) {
    Bytes bytes = fixture(file);
    putLE32(bytes, at, value);
    return bytes;
}

// A fixture with its last `drop` bytes removed; `drop` must not exceed the file's length.
Bytes cut(const char* file, std::size_t drop) {
    Bytes bytes = fixture(file);
    bytes.resize(bytes.size() - drop);
    return bytes;
}

TEST(CompressedImage, TruncatedAndLyingFilesAreRefused) {
    const Broken cases[] = {
        // PVR version 2
        {"v2 without level data", fixture("empty_v2.pvr")},
        {"v2 data length one past the input", edited("rgba_mips_v2.pvr", 20, 21)},
        {"v2 data length huge", edited("rgba_mips_v2.pvr", 20, 0xFFFFFFF0)},
        {"v2 data length inside a level", edited("rgba_mips_v2.pvr", 20, 18)},
        {"v2 width 0", edited("rgba_mips_v2.pvr", 8, 0)},
        {"v2 width above the limit", edited("rgba_mips_v2.pvr", 8, 1u << 20)},
        {"v2 unknown format code", edited("rgba_mips_v2.pvr", 16, 0x14)},
        {"v2 BGRA without BGRA support", edited("rgba_mips_v2.pvr", 16, 0x1A)},
        {"v2 PVRTC of 12 x 8", edited("pvrtc4_v2.pvr", 8, 12)},
        {"v2 more levels than the table holds",
         [] {
             // Grows the stated data length by 68 bytes and pads the file to match, so the lengths
             // agree and room exists for 17 more 4-byte 1 x 1 levels: more levels than the image's
             // table holds.
             Bytes b = fixture("rgba_mips_v2.pvr");
             putLE32(b, 20, 20 + 17 * 4);
             b.resize(b.size() + 17 * 4, 0);
             return b;
         }()},
        {"v2 payload cut", cut("pvrtc4_v2.pvr", 1)},
        // PVR version 3
        {"v3 metadata past the input", edited("premultiplied_v3.pvr", 48, 1000)},
        {"v3 metadata huge", edited("premultiplied_v3.pvr", 48, 0xFFFFFFFF)},
        {"v3 mipmap count 0", edited("premultiplied_v3.pvr", 44, 0)},
        {"v3 mipmap count 17", edited("premultiplied_v3.pvr", 44, 17)},
        {"v3 more levels than data", edited("etc1_mips_v3.pvr", 44, 5)},
        {"v3 unknown pixel format", edited("premultiplied_v3.pvr", 8, 0x41)},
        {"v3 height 0", edited("pvrtc2_v3.pvr", 24, 0)},
        {"v3 PVRTC of 16 x 24", edited("pvrtc2_v3.pvr", 24, 24)},
        {"v3 ETC1 payload cut", cut("etc1_mips_v3.pvr", 1)},
        // PKM
        {"pkm payload cut", cut("etc1_5x5.pkm", 1)},
        {"pkm zero size",
         [] {
             Bytes b = fixture("etc1_5x5.pkm");
             // Bytes 8 to 15 are zeroed, which the case names as the zero size.
             std::fill(b.begin() + 8, b.begin() + 16, 0);
             return b;
         }()},
        // DDS
        {"dds header cut", cut("dxt3.dds", 20)},
        {"dds unknown FourCC",
         [] {
             Bytes b = fixture("dxt3.dds");
             // Swaps the four characters at offset 84 for a code this loader refuses, as the case
             // name says.
             std::memcpy(&b[84], "DXT2", 4);
             return b;
         }()},
        {"dds width 0", edited("dxt3.dds", 16, 0)},
        {"dds width huge", edited("dxt3.dds", 16, 0x40000000)},
        {"dds more levels than data", edited("dxt3.dds", 28, 3)},
        {"dds level 0 cut", cut("dxt5_6x8.dds", 1)},
        {"dds last level cut", cut("dxt1_mips.dds", 1)},
        // KTX
        {"ktx not ATC", edited("atc_rgb.ktx", 28, 0x8D64)},
        {"ktx no level", edited("atc_rgb.ktx", 56, 0)},
        {"ktx key-value data past the input", edited("atc_rgb.ktx", 60, 100)},
        {"ktx key-value data huge", edited("atc_rgb.ktx", 60, 0xFFFFFFFC)},
        {"ktx level size lies", edited("atc_rgb.ktx", 64 + 16, 8)},
        {"ktx more levels than data", edited("atc_rgb.ktx", 56, 2)},
        {"ktx big-endian", edited("atc_rgb.ktx", 12, 0x01020304)},
        {"ktx height huge", edited("atc_rgb.ktx", 40, 70000)},
        {"ktx last level cut", cut("atc_alpha_mips.ktx", 1)},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.bytes; // exact size, so any over-read is caught
        Image image;
        // A new counter per case checks that each refusal logs exactly one line, not none and not
        // one per failed check.
        LogCounter log;
        EXPECT_FALSE(image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        EXPECT_EQ(log.lines(), 1);
        // A refused load must leave no data and no levels behind, not a partly filled image.
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    }
}

// Every proper prefix of every fixture is refused: headers, metadata and levels are all checked.
TEST(CompressedImage, EveryPrefixIsRefused) {
    for (const FixtureCase& c : fixtureCases()) {
        SCOPED_TRACE(c.file);
        const Bytes whole = fixture(c.file);
        // Every length from 1 byte to one short of the whole file, so a check missing at any field
        // or level boundary would let some prefix through.
        for (std::size_t size = 1; size < whole.size(); ++size) {
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            Image image;
            EXPECT_FALSE(image.initWithImageData(prefix.data(), static_cast<std::int64_t>(prefix.size()))) << size;
        }
    }
}

// Gives each test a headless GL context with `pixel`, `width`, `height` and `expectNoGLError`.
class CompressedTextureTest : public test::RendererGLTest {};

// Each fixture becomes a texture on the headless context and draws its texels (nearest filtering).
TEST_F(CompressedTextureTest, FixturesDrawTheirTexels) {
    for (const FixtureCase& c : fixtureCases()) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = fixture(c.file);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        // A single level, or the PKM's 0, means no mipmaps; only a chain of two or more counts.
        EXPECT_EQ(texture->hasMipmaps(), c.levels > 1);
        test::drawFullScreen(texture);
        for (const Probe& p : c.probes) {
            // Samples the centre of each texel's screen area: for an 8-wide texture drawn 64
            // pixels wide, texel 1 maps to (3 * 64) / 16 = 12, inside its span of 8 to 15. A
            // tolerance of 1 allows for rounding on the GPU.
            const test::Rgba got =
                pixel((2 * p.x + 1) * width() / (2 * c.width), (2 * p.y + 1) * height() / (2 * c.height));
            EXPECT_NEAR(got.r, p.rgba[0], 1) << p.x << "," << p.y;
            EXPECT_NEAR(got.g, p.rgba[1], 1) << p.x << "," << p.y;
            EXPECT_NEAR(got.b, p.rgba[2], 1) << p.x << "," << p.y;
            EXPECT_NEAR(got.a, p.rgba[3], 1) << p.x << "," << p.y;
        }
        // Both objects are released here because the loop made them with `new`.
        texture->release();
        image->release();
    }
    expectNoGLError();
}

// Drawn into one pixel, a mipmapped texture shows its smallest level: every level reached the GPU.
TEST_F(CompressedTextureTest, SmallestLevelDrawsWhenMinified) {
    struct Case {
        const char* file;
        test::Rgba expected;
    };
    const Case cases[] = {{"dxt1_mips.dds", {248, 0, 248, 255}}, {"etc1_mips_v3.pvr", {255, 2, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = fixture(c.file);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        texture->setAliasTexParameters();
        test::useQuadProgram();
        auto* atlas = new TextureAtlas();
        atlas->initWithTexture(texture, 1);
        // Two clip-space units span the whole width, so this is one pixel's width; the quad covers
        // only the top-left pixel, which `pixel(0, 0)` reads.
        const float pixelSpan = 2.0f / static_cast<float>(width());
        const V3F_C4B_T2F_Quad quad = test::fullScreenQuad(-1, 1 - pixelSpan, -1 + pixelSpan, 1);
        atlas->updateQuad(&quad, 0);
        atlas->drawQuads();
        atlas->release();
        // The expected colours are the 1 x 1 levels checked by `SmallerLevelsAndFlags` (DXT1 level
        // 3 and ETC1 level 3), so they appear only if every level was uploaded.
        EXPECT_EQ(pixel(0, 0), c.expected);
        texture->release();
        image->release();
    }
    expectNoGLError();
}

} // namespace
} // namespace gale
