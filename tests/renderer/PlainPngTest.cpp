// The whole-buffer decoder of plain PNGs, against the pixels the files were made from and against
// libpng itself; what it declines must still decode (or fail) through decodePng as before.
#include "renderer/internal/ImageCodecs.h"
#include "renderer/internal/PlainPng.h"
#include "support/LibpngReference.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gale::detail {
namespace {

using Bytes = std::vector<unsigned char>;

// Holds one decoder result and releases its pixels with std::free when the test scope ends,
// including after a failed ASSERT; pixels() copies the d.size bytes out so they can be compared
// with EXPECT_EQ.
struct Owned {
    DecodedPixels d;
    ~Owned() { std::free(d.pixels); }
    Bytes pixels() const { return Bytes(d.pixels, d.pixels + d.size); }
};

// Pixels that give every filter something to predict: gradients with a little noise.
Bytes samplePixels(int width, int height, int channels) {
    // One byte for each sample of each pixel, row by row: width * height * channels, so 37 x 23 x
    // 4 gives 3404 bytes.
    Bytes pixels(static_cast<std::size_t>(width * height * channels));
    unsigned seed = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A linear congruential step that wraps modulo 2^32. Because the seed starts at 12345 on
        // every call, equal arguments always give equal bytes; DamagedDataIsDeclined relies on
        // this, since each of its rows is the same.
        seed = seed * 1103515245u + 12345u;
        // A ramp of i * 7 / 3 plus noise from 0 to 15, taken from bits 16-19 of the seed and kept
        // to the low byte. For example, i = 3 gives 7 plus the noise.
        pixels[i] = static_cast<unsigned char>(i * 7 / 3 + ((seed >> 16) & 15));
    }
    return pixels;
}

// The libpng write callback, which appends each block libpng emits to the Bytes given as the io
// pointer to png_set_write_fn.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The writer defaults: 8-bit samples, no interlacing, libpng free to choose a filter per row, and
// no tRNS chunk.
struct WriteOptions {
    int filter = PNG_ALL_FILTERS;
    int interlace = PNG_INTERLACE_NONE;
    int bitDepth = 8;
    std::size_t idatBytes = 8192; // the compression buffer: smaller makes more IDAT chunks
    bool transparency = false;    // a tRNS chunk (grey and RGB images)
};

// Maps a channel count to a PNG colour type; any count other than 1, 2 or 3 is written as RGBA.
int colourTypeOf(int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    default:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// An 8-bit (or 16-bit, each sample doubled) PNG of `pixels` written by libpng.
Bytes writePng(const Bytes& pixels, int width, int height, int channels, const WriteOptions& options = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports write errors by longjmp back to this point. The structs are then freed and
    // the test gets a failure and an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    // libpng flushes an IDAT chunk each time this buffer fills, so 64 bytes splits even a small
    // image over many chunks.
    png_set_compression_buffer_size(png, options.idatBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 colourTypeOf(channels), options.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filter);
    if (options.transparency) {
        // A zero-valued tRNS colour in a grey or RGB image; decodePng then expands it to RGBA,
        // which is why that case expects 9 * 7 * 4 bytes.
        png_color_16 colour{};
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // With 16-bit depth each 8-bit sample is written twice. Sample 0xAB becomes 0xABAB, whose high
    // byte is the original value.
    const int sampleBytes = options.bitDepth / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width * channels);
    // The rows stay alive until png_write_image has read them through rowPointers.
    std::vector<Bytes> rows(static_cast<std::size_t>(height));
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < height; ++y) {
        Bytes& row = rows[static_cast<std::size_t>(y)];
        for (std::size_t i = 0; i < rowBytes; ++i) {
            row.insert(row.end(), static_cast<std::size_t>(sampleBytes), pixels[y * rowBytes + i]);
        }
        rowPointers.push_back(row.data());
    }
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writes a value big-endian, as PNG stores numbers: 13 becomes 00 00 00 0D.
void putU32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// Writes a PNG chunk: the body length, the four type bytes and the body, then a CRC-32 over the
// type and body only. Exactly four type bytes are always copied.
void putChunk(Bytes& out, const char* type, const Bytes& body) {
    putU32(out, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putU32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG put together by hand: an RGBA header of width x height and `scanlines` (filter bytes
// included) compressed as its one IDAT, so a test can give the data any shape.
Bytes handMadePng(int width, int height, const Bytes& scanlines) {
    // The eight-byte PNG signature, which every decoder checks first.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA), and compression, filter and interlace all 0. With the
    // 13-byte body, IHDR is 25 bytes in all, so the signature and IHDR end at byte 33.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(out, "IHDR", header);
    // compressBound gives the worst-case size. compress then writes the real size back into
    // packedSize, and the buffer is trimmed to it.
    uLongf packedSize = compressBound(static_cast<uLong>(scanlines.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, scanlines.data(), static_cast<uLong>(scanlines.size()));
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

// The first chunk of a type: its offset (at its length field), or 0.
std::size_t findChunk(const Bytes& png, const char* type) {
    // Walks the chunks from just after the signature, where each chunk takes its length plus 12
    // bytes. IHDR sits at 8 and the next chunk at 33. A result of 0 can mean only "not found",
    // because offset 0 belongs to the signature.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0) {
            return at;
        }
        at += length + 12;
    }
    return 0;
}

TEST(PlainPngTest, EveryLayoutAndFilterDecodesToItsPixels) {
    const int width = 37; // odd, so no row is a whole number of vector steps
    const int height = 23;
    const struct {
        int filter;
        const char* name;
    } filters[] = {{PNG_FILTER_NONE, "none"},   {PNG_FILTER_SUB, "sub"},     {PNG_FILTER_UP, "up"},
                   {PNG_FILTER_AVG, "average"}, {PNG_FILTER_PAETH, "Paeth"}, {PNG_ALL_FILTERS, "chosen per row"}};
    const struct {
        int channels;
        PixelFormat format;
    } layouts[] = {{1, PixelFormat::I8}, {2, PixelFormat::AI88}, {3, PixelFormat::RGB888}, {4, PixelFormat::RGBA8888}};
    for (const auto& layout : layouts) {
        const Bytes pixels = samplePixels(width, height, layout.channels);
        for (const auto& filter : filters) {
            SCOPED_TRACE(std::to_string(layout.channels) + " channels, filter " + filter.name);
            WriteOptions options;
            options.filter = filter.filter;
            // Every layout is combined with every filter. Decoding must give the exact source
            // bytes, not premultiplied.
            options.idatBytes = 64; // many IDAT chunks, joined before inflating
            const Bytes png = writePng(pixels, width, height, layout.channels, options);
            Owned decoded;
            ASSERT_TRUE(decodePlainPng(png.data(), png.size(), &decoded.d));
            EXPECT_EQ(decoded.d.width, width);
            EXPECT_EQ(decoded.d.height, height);
            EXPECT_EQ(decoded.d.format, layout.format);
            EXPECT_FALSE(decoded.d.premultiplied);
            EXPECT_EQ(decoded.pixels(), pixels);
        }
    }
}

// What the whole-buffer decoder leaves to libpng still decodes there, to the same pixels.
TEST(PlainPngTest, OtherPngsAreLeftToTheLibrary) {
    const Bytes rgb = samplePixels(9, 7, 3);
    WriteOptions interlaced;
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    WriteOptions sixteenBits;
    sixteenBits.bitDepth = 16;
    WriteOptions transparent;
    transparent.transparency = true;
    const struct {
        const char* name;
        WriteOptions options;
        PixelFormat format;
        std::size_t size;
    } cases[] = {
        {"interlaced", interlaced, PixelFormat::RGB888, rgb.size()},
        {"16 bits a sample", sixteenBits, PixelFormat::RGB888, rgb.size()},
        {"transparency chunk", transparent, PixelFormat::RGBA8888, 9 * 7 * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = writePng(rgb, 9, 7, 3, c.options);
        DecodedPixels untouched;
        // Declining must allocate nothing: pixels stays null, and decodePng then has to handle the
        // same bytes itself.
        EXPECT_FALSE(decodePlainPng(png.data(), png.size(), &untouched));
        EXPECT_EQ(untouched.pixels, nullptr);
        Owned decoded;
        ASSERT_TRUE(decodePng(png.data(), png.size(), &decoded.d));
        EXPECT_EQ(decoded.d.format, c.format);
        // Size is checked before the byte comparison, so a wrong size stops the case rather than
        // giving a long diff.
        ASSERT_EQ(decoded.d.size, c.size);
        if (c.format == PixelFormat::RGB888) {
            EXPECT_EQ(decoded.pixels(), rgb);
        }
    }
}

// Damage is declined, never decoded differently: libpng then reports it (or reads what it can, as
// it always did).
TEST(PlainPngTest, DamagedDataIsDeclined) {
    const int width = 5;
    const int height = 4;
    // Each row is a filter byte of 0 (none) followed by 5 * 4 RGBA bytes: 21 bytes a row, 84 in
    // all.
    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        scanlines.push_back(0);
        const Bytes row = samplePixels(width, 1, 4);
        scanlines.insert(scanlines.end(), row.begin(), row.end());
    }
    const Bytes good = handMadePng(width, height, scanlines);
    {
        Owned decoded;
        ASSERT_TRUE(decodePlainPng(good.data(), good.size(), &decoded.d)); // the fixture itself is plain
    }
    Bytes badFilter = scanlines;
    // Offset (20 + 1) * 2 = 42 is the filter byte of the third row.
    badFilter[(width * 4 + 1) * 2] = 5; // no such filter
    Bytes shortData(scanlines.begin(), scanlines.end() - 1);
    Bytes longData = scanlines;
    // Appends a 21-byte zero row beyond the four that the header declares.
    longData.insert(longData.end(), width * 4 + 1, 0); // a row more than the header says
    Bytes badCrc = good;
    // The chunk's data starts 8 bytes past its offset, so +10 flips a bit in the third compressed
    // byte and leaves the stored CRC stale.
    badCrc[findChunk(good, "IDAT") + 10] ^= 0x40;
    // The first 33 bytes are the signature and IHDR; a chunk whose type bytes are not letters is
    // inserted before IDAT.
    Bytes oddType(good.begin(), good.begin() + 33); // the signature and the header chunk
    putChunk(oddType, "\xFE\xFF\xFF\xFF", {1, 2, 3});
    oddType.insert(oddType.end(), good.begin() + 33, good.end());
    Bytes afterEnd = good;
    afterEnd.resize(afterEnd.size() + 3, 7);
    const struct {
        const char* name;
        Bytes png;
        bool libraryDecodes; // decodePng's answer through libpng
    } cases[] = {
        {"unknown filter type", handMadePng(width, height, badFilter), false},
        {"image data one byte short", handMadePng(width, height, shortData), false},
        {"image data a row too long", handMadePng(width, height, longData), true},
        {"CRC mismatch in the image data", badCrc, false},
        {"a chunk type that is not four letters", oddType, false},
        {"cut before the end chunk", Bytes(good.begin(), good.end() - 12), false},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPixels untouched;
        EXPECT_FALSE(decodePlainPng(c.png.data(), c.png.size(), &untouched));
        EXPECT_EQ(untouched.pixels, nullptr);
        Owned decoded;
        // decodePng must give the same answer that libpng gives for each damaged file.
        EXPECT_EQ(decodePng(c.png.data(), c.png.size(), &decoded.d), c.libraryDecodes);
    }
    {
        SCOPED_TRACE("bytes after the end chunk");
        Owned decoded;
        EXPECT_TRUE(decodePlainPng(afterEnd.data(), afterEnd.size(), &decoded.d)); // never read, as libpng
    }
}

TEST(PlainPngTest, ThePackagedPicturesDecodeAsLibpngReadsThem) {
    int plain = 0;
    // Every packaged PNG that the plain decoder accepts must match libpng's reading byte for byte.
    // Declined files are skipped, and at least one file must be accepted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GALE_RESOURCE_DIR)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Owned decoded;
        if (!decodePlainPng(png.data(), png.size(), &decoded.d)) {
            continue;
        }
        ++plain;
        Bytes reference;
        ASSERT_TRUE(test::readPngWithLibpng(png, reference));
        EXPECT_EQ(decoded.pixels(), reference);
    }
    EXPECT_GT(plain, 0);
}

} // namespace
} // namespace gale::detail
