#include "renderer/Image.h"
#include "renderer/TGALoader.h"

#include "core/FileUtils.h"
#include "core/Log.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

namespace gale {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes fixture(const std::string& name) {
    Bytes bytes = readFile(test::fixturePath("images/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

Bytes pixelsOf(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// A flat-coloured JPEG made with libjpeg itself: 3 components, or 1 for grey.
Bytes makeJpeg(int width, int height, int components, const unsigned char* colour) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(static_cast<std::size_t>(width * components));
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < components; ++c) {
            row[static_cast<std::size_t>(x * components + c)] = colour[c];
        }
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes result(out, out + outSize);
    std::free(out);
    return result;
}

// The encoder may drop the colour of clear pixels, so the clear one is black.
const Bytes kWebpPixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 10, 20, 30, 40};

Bytes makeLosslessWebp() {
    uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(kWebpPixels.data(), 2, 2, 8, &out);
    Bytes result(out, out + size);
    WebPFree(out);
    return result;
}

Bytes gzipped(const Bytes& plain) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, plain.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes cczWrapped(const Bytes& plain) {
    uLongf size = compressBound(plain.size());
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, plain.data(), plain.size()), Z_OK);
    packed.resize(size);
    const auto length = static_cast<std::uint32_t>(plain.size());
    // Magic, compression type 0 (zlib), version 2, reserved, then the plain length, big-endian.
    const unsigned char header[16] = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0,
                                      static_cast<unsigned char>(length >> 24),
                                      static_cast<unsigned char>(length >> 16),
                                      static_cast<unsigned char>(length >> 8),
                                      static_cast<unsigned char>(length)};
    Bytes out(sizeof header + packed.size());
    std::copy(std::begin(header), std::end(header), out.begin());
    std::copy(packed.begin(), packed.end(), out.begin() + sizeof header);
    return out;
}

struct Decoded {
    bool ok;
    Image::Format fileType;
    PixelFormat format;
    int width;
    int height;
    bool premultiplied;
    Bytes pixels;
};

Decoded decode(const Bytes& bytes) {
    Image image;
    const bool ok = image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return {ok,
            image.getFileType(),
            image.getRenderFormat(),
            image.getWidth(),
            image.getHeight(),
            image.hasPremultipliedAlpha(),
            ok ? pixelsOf(image) : Bytes{}};
}

TEST(ImageTest, FixturesDecodeToTheirPixels) {
    struct Case {
        const char* file;
        Image::Format fileType;
        PixelFormat format;
        int width, height;
        bool premultiplied;
        Bytes pixels;
    };
    const Case cases[] = {
        {"grey.png", Image::Format::PNG, PixelFormat::I8, 2, 2, false, {0, 85, 170, 255}},
        {"grey2bit.png", Image::Format::PNG, PixelFormat::I8, 4, 1, false, {0, 85, 170, 255}},
        {"greyalpha.png", Image::Format::PNG, PixelFormat::AI88, 2, 1, false, {10, 20, 30, 40}},
        // Palette with tRNS becomes RGBA and is premultiplied: (c * (a + 1)) >> 8.
        {"palette_trns.png",
         Image::Format::PNG,
         PixelFormat::RGBA8888,
         2,
         2,
         true,
         {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0, 255, 0, 0, 255}},
        {"rgba.png",
         Image::Format::PNG,
         PixelFormat::RGBA8888,
         4,
         1,
         true,
         {0, 0, 0, 0, 200, 100, 50, 255, 127, 127, 127, 127, 5, 10, 15, 128}},
        {"rgb16.png", Image::Format::PNG, PixelFormat::RGB888, 2, 1, false, {0x12, 0x56, 0x9A, 0xFF, 0x00, 0x80}},
        {"rgb.tif",
         Image::Format::TIFF,
         PixelFormat::RGBA8888,
         2,
         2,
         true,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        // Blue-green-red stored bottom row first stays bottom row first; the image ID is skipped.
        {"rgb_uncompressed.tga",
         Image::Format::TGA,
         PixelFormat::RGB888,
         2,
         2,
         false,
         {0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}},
        // Top-left origin: rows are reversed so the bottom row comes first; the overshooting run stops.
        {"rgba_rle.tga", Image::Format::TGA, PixelFormat::RGBA8888, 3, 2, false, {7,  6,  5,  8,  11, 10, 9, 12,
                                                                                  15, 14, 13, 16, 3,  2,  1, 4,
                                                                                  3,  2,  1,  4,  3,  2,  1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded d = decode(fixture(c.file));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.fileType, c.fileType);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.premultiplied, c.premultiplied);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

TEST(ImageTest, JpegDecodesGreyAndColour) {
    const unsigned char colour[3] = {200, 100, 50};
    const unsigned char grey[1] = {120};
    struct Case {
        const char* name;
        Bytes file;
        PixelFormat format;
        int components;
        const unsigned char* expected;
    };
    const Case cases[] = {{"rgb", makeJpeg(16, 8, 3, colour), PixelFormat::RGB888, 3, colour},
                          {"grey", makeJpeg(16, 8, 1, grey), PixelFormat::I8, 1, grey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.fileType, Image::Format::JPG);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.width, 16);
        EXPECT_EQ(d.height, 8);
        EXPECT_FALSE(d.premultiplied);
        ASSERT_EQ(d.pixels.size(), 16u * 8u * static_cast<unsigned>(c.components));
        for (std::size_t i = 0; i < d.pixels.size(); ++i) {
            ASSERT_NEAR(d.pixels[i], c.expected[i % static_cast<std::size_t>(c.components)], 2) << "byte " << i;
        }
    }
}

TEST(ImageTest, LosslessWebpKeepsStraightAlpha) {
    const Decoded d = decode(makeLosslessWebp());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.fileType, Image::Format::WEBP);
    EXPECT_EQ(d.format, PixelFormat::RGBA8888);
    EXPECT_FALSE(d.premultiplied);
    EXPECT_EQ(d.pixels, kWebpPixels);
}

TEST(ImageTest, GzipAndCczWrappedDataDecodesLikeThePlainFile) {
    const Bytes plain = fixture("rgba.png");
    const Bytes pvr = readFile(test::fixturePath("compressed/pvrtc4_v2.pvr"));
    for (const Bytes& source : {plain, pvr}) {
        const Decoded expected = decode(source);
        ASSERT_TRUE(expected.ok);
        for (const Bytes& wrapped : {gzipped(source), cczWrapped(source)}) {
            const Decoded d = decode(wrapped);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.fileType, expected.fileType);
            EXPECT_EQ(d.pixels, expected.pixels);
        }
    }
    Bytes brokenGzip = gzipped(plain);
    brokenGzip.resize(brokenGzip.size() / 2);
    EXPECT_FALSE(decode(brokenGzip).ok);
    Bytes brokenCcz = cczWrapped(plain);
    brokenCcz[15] ^= 0x01; // claims the wrong length
    EXPECT_FALSE(decode(brokenCcz).ok);
}

TEST(ImageTest, DetectsContainersByLeadingBytes) {
    auto withPrefix = [](Bytes prefix, std::size_t size, std::size_t at = 0) {
        Bytes b(std::max(size, at + prefix.size()), 0);
        std::copy(prefix.begin(), prefix.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    const Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    };
    const Case cases[] = {
        {"png", withPrefix(pngSignature, 9), Image::Format::PNG},
        {"png signature alone", pngSignature, Image::Format::UNKNOWN},
        {"jpeg", {0xFF, 0xD8, 0, 0, 0}, Image::Format::JPG},
        {"jpeg of 4 bytes", {0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
        {"tiff little-endian", withPrefix({'I', 'I', 0x2A, 0}, 5), Image::Format::TIFF},
        {"tiff big-endian", withPrefix({'M', 'M', 0, 0x2A}, 5), Image::Format::TIFF},
        {"webp", withPrefix({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13), Image::Format::WEBP},
        {"pvr v2", withPrefix({'P', 'V', 'R', '!'}, 52, 44), Image::Format::PVR},
        {"pvr v3", withPrefix({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {"pvr v3 too short", withPrefix({'P', 'V', 'R', 3}, 51), Image::Format::UNKNOWN},
        {"pkm", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 4, 0, 5, 0, 4}, Image::Format::ETC},
        {"pkm format 1", {'P', 'K', 'M', ' ', '1', '0', 0, 1, 0, 8, 0, 4, 0, 5, 0, 4}, Image::Format::UNKNOWN},
        {"pkm padded too wide", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 9, 0, 4, 0, 5, 0, 4}, Image::Format::UNKNOWN},
        {"pkm cut short", {'P', 'K', 'M', ' ', '1', '0', 0, 0}, Image::Format::UNKNOWN},
        {"dds", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"dds cut short", {'D', 'D'}, Image::Format::UNKNOWN},
        {"ktx", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"ktx cut short", {0xAB, 'K', 'T'}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size())), c.expected);
    }
}

TEST(ImageTest, UndecodableInputFailsAndLeavesTheImageAsItWas) {
    const Bytes pngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes pvr(52, 0);
    std::copy_n("PVR!", 4, pvr.begin() + 44);
    const Bytes cases[] = {
        pngSignature,               // goes to the TGA reader, which refuses it
        {0xFF, 0xD8, 0, 0, 0},      // JPEG that libjpeg refuses; no other decoder is tried
        pvr,                        // PVR header without a known format
        {'D', 'D', 'S', ' ', 0, 0}, // DDS header cut short
        {1, 2, 3},
    };
    Image image;
    const Bytes grey = fixture("grey.png");
    ASSERT_TRUE(image.initWithImageData(grey.data(), static_cast<std::int64_t>(grey.size())));
    for (const Bytes& bytes : cases) {
        EXPECT_FALSE(image.initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    }
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(grey.data(), 0));
    EXPECT_EQ(image.getFileType(), Image::Format::PNG);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(pixelsOf(image), (Bytes{0, 85, 170, 255}));
}

// Every valid input, cut at several lengths or with header bytes changed, must fail or decode to a
// consistent image; never read out of bounds (the sanitizers watch) or report success with cut data.
TEST(ImageTest, TruncatedAndCorruptedFilesFailCleanly) {
    const unsigned char colour[3] = {200, 100, 50};
    struct Source {
        const char* name;
        Bytes bytes;
    };
    const Source sources[] = {
        {"grey.png", fixture("grey.png")},
        {"palette_trns.png", fixture("palette_trns.png")},
        {"rgba.png", fixture("rgba.png")},
        {"rgb.tif", fixture("rgb.tif")},
        {"rgb_uncompressed.tga", fixture("rgb_uncompressed.tga")},
        {"rgba_rle.tga", fixture("rgba_rle.tga")},
        {"jpeg", makeJpeg(16, 16, 3, colour)},
        {"webp", makeLosslessWebp()},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const std::size_t size = source.bytes.size();
        for (const std::size_t cut :
             {std::size_t{1}, std::size_t{5}, std::size_t{9}, std::size_t{17}, size / 2, size * 3 / 4, size - 2}) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // Exact copies, so the sanitizers see any read past the cut.
            const Bytes truncated(source.bytes.begin(), source.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_FALSE(decode(truncated).ok);
        }
        for (std::size_t at = 0; at < std::min<std::size_t>(size, 40); ++at) {
            for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
                Bytes corrupted = source.bytes;
                corrupted[at] ^= mask;
                const Decoded d = decode(corrupted);
                if (d.ok) {
                    const std::uint64_t expected =
                        static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height);
                    EXPECT_GT(expected, 0u);
                    EXPECT_EQ(d.pixels.size() % expected, 0u) << "byte " << at;
                }
            }
        }
    }
}

// A TIFF whose directory is sound but whose data is damaged, cut short, or missing altogether must
// not come back as an image of invented pixels; the one without tile data is refused before the
// raster for its 2048x15624 pixels is allocated (the log names the tile).
TEST(ImageTest, DamagedTiffIsRefused) {
    const Decoded sound = decode(fixture("rgb_deflate.tif"));
    ASSERT_TRUE(sound.ok);
    ASSERT_EQ(sound.pixels.size(), 4u * 4u * 4u);
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(sound.pixels[i * 4 + c], (i * 15 + c * 80) & 0xFF) << i << "." << c;
        }
        ASSERT_EQ(sound.pixels[i * 4 + 3], 255);
    }

    struct Case {
        const char* file;
        const char* logged; // part of the failure line
    };
    const Case cases[] = {
        {"damaged.tif", "TIFF decode failed"},
        {"truncated.tif", "strip 1"},
        {"palette_cut.tif", "TIFF decode failed"},
        {"oversized_tiled.tif", "tile 0"},
    };
    std::string lines;
    detail::setLogObserver([&](std::string_view line) { lines += line; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        lines.clear();
        EXPECT_FALSE(decode(fixture(c.file)).ok);
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    }
    detail::setLogObserver({});
}

std::uint32_t readLe32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

void writeLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Where the LONG values of a tag lie in a little-endian TIFF of one directory: in the entry for one
// value, at the offset the entry holds for more.
std::size_t tiffLongs(const Bytes& tiff, unsigned tag) {
    const std::size_t directory = readLe32(tiff, 4);
    const std::size_t count = std::size_t{tiff[directory]} | std::size_t{tiff[directory + 1]} << 8;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if ((unsigned{tiff[entry]} | unsigned{tiff[entry + 1]} << 8) == tag) {
            return readLe32(tiff, entry + 4) == 1 ? entry + 8 : readLe32(tiff, entry + 8);
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Stops sending log lines to an observer when it goes out of scope, also when an assertion ends
// the test early and the observer's captures are gone.
struct LogObserverReset {
    ~LogObserverReset() { detail::setLogObserver({}); }
};

// Uncompressed tiles of a size that is no multiple of 1 KiB decode, and so do strips and tiles
// whose byte counts are larger than their pixels need (the pixels first, then padding), as libtiff
// decodes such a file it maps. Data that ends before the pixels do, or before the count the
// directory declares, is still refused.
TEST(ImageTest, UncompressedTiffTilesAndPaddedStripsDecode) {
    std::string lines;
    const LogObserverReset reset;
    detail::setLogObserver([&](std::string_view line) { lines += line; });

    const Bytes tiled = fixture("padded_tiled.tif");
    const Decoded d = decode(tiled);
    ASSERT_TRUE(d.ok) << lines;
    ASSERT_EQ(d.width, 32);
    ASSERT_EQ(d.height, 16);
    ASSERT_EQ(d.pixels.size(), 32u * 16u * 4u);
    for (std::size_t y = 0; y < 16; ++y) {
        for (std::size_t x = 0; x < 32; ++x) {
            const unsigned char* p = &d.pixels[(y * 32 + x) * 4];
            const Bytes expected = {static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 16),
                                    static_cast<unsigned char>(255 - x * 8), 255};
            ASSERT_EQ(Bytes(p, p + 4), expected) << x << "," << y;
        }
    }

    // rgb.tif's one strip of 12 bytes declared as 16, with 4 bytes of padding after it.
    Bytes strip = fixture("rgb.tif");
    writeLe32(strip, tiffLongs(strip, 279), 16);
    strip.insert(strip.end(), 4, 0xA5);
    lines.clear();
    const Decoded s = decode(strip);
    ASSERT_TRUE(s.ok) << lines;
    EXPECT_EQ(s.pixels, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));

    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged; // part of the failure line
    };
    const std::size_t counts = tiffLongs(tiled, 325);
    Bytes shortTile = tiled; // tile 1 declares fewer bytes than its pixels take
    writeLe32(shortTile, counts + 4, 767);
    Bytes pastEnd = tiled; // tile 1 declares more bytes than the file holds after it
    writeLe32(pastEnd, counts + 4, 1025);
    const Case cases[] = {
        {"tile short of its pixels", shortTile, "TIFF decode failed"},
        {"tile past the end", pastEnd, "tile 1"},
        {"padding cut off", Bytes(tiled.begin(), tiled.end() - 1), "tile 1"},
        {"pixels cut off", Bytes(tiled.begin(), tiled.end() - 300), "tile 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        EXPECT_FALSE(decode(c.bytes).ok);
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    }
}

// Every cut copy of a sound TIFF is refused, with the decoder's message: none comes back as a whole
// image with pixels that were never in the file.
TEST(ImageTest, EveryCutCopyOfATiffIsRefused) {
    std::string lines;
    const LogObserverReset reset;
    detail::setLogObserver([&](std::string_view line) { lines += line; });
    for (const char* file : {"palette.tif", "padded_tiled.tif", "rgb.tif", "rgb_deflate.tif"}) {
        const Bytes whole = fixture(file);
        lines.clear();
        ASSERT_TRUE(decode(whole).ok) << file << ": " << lines;
        for (std::size_t length = 8; length < whole.size(); ++length) { // from a whole header on
            lines.clear();
            const Decoded cut = decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            EXPECT_FALSE(cut.ok) << file << " cut to " << length << " of " << whole.size() << " bytes";
            EXPECT_NE(lines.find("TIFF decode failed"), std::string::npos) << file << " at " << length << ": " << lines;
        }
    }
}

Bytes tgaHeader(unsigned char type, unsigned char depth, unsigned width, unsigned height,
                unsigned char descriptor = 0) {
    return {0,
            0,
            type,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<unsigned char>(width),
            static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(height),
            static_cast<unsigned char>(height >> 8),
            depth,
            descriptor};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ImageTest, TgaReaderStatusTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    };
    const Bytes pixel24 = {1, 2, 3};
    const Bytes header = tgaHeader(2, 24, 1, 1);
    const Case cases[] = {
        {"two bytes", {0, 0}, TGA_ERROR_MEMORY},
        {"header of 17 bytes", Bytes(header.begin(), header.end() - 1), TGA_ERROR_MEMORY},
        {"type 2 one byte short", tgaHeader(2, 24, 2, 1) + Bytes{1, 2, 3, 4, 5}, TGA_ERROR_READING_FILE},
        {"type 2 complete", tgaHeader(2, 24, 2, 1) + Bytes{1, 2, 3, 4, 5, 6}, TGA_OK},
        {"colour-mapped", tgaHeader(1, 8, 1, 1) + Bytes{0}, TGA_ERROR_INDEXED_COLOR},
        {"run-length grey", tgaHeader(11, 8, 1, 1) + Bytes{0x80, 0}, TGA_ERROR_COMPRESSED_FILE},
        {"width 0", tgaHeader(2, 24, 0, 1) + pixel24, TGA_ERROR_COMPRESSED_FILE},
        {"depth 40", tgaHeader(2, 40, 1, 1) + Bytes(5, 0), TGA_ERROR_COMPRESSED_FILE},
        {"grey with 24 bits", tgaHeader(3, 24, 1, 1) + pixel24, TGA_ERROR_COMPRESSED_FILE},
        // Sizes the data cannot hold are refused before anything is allocated.
        {"65535 x 65535 plain", tgaHeader(2, 32, 65535, 65535) + Bytes(64, 0), TGA_ERROR_COMPRESSED_FILE},
        {"16384 x 4096 plain, tiny data", tgaHeader(2, 32, 16384, 4096) + Bytes(64, 0), TGA_ERROR_READING_FILE},
        {"4096 x 4096 run-length, tiny data", tgaHeader(10, 32, 4096, 4096) + Bytes{0xFF, 1, 2, 3, 4},
         TGA_ERROR_READING_FILE},
        {"run-length cut inside a literal packet", tgaHeader(10, 24, 4, 1) + Bytes{0x03, 1, 2, 3, 4, 5},
         TGA_ERROR_READING_FILE},
        {"run-length ends before the last pixel", tgaHeader(10, 24, 4, 1) + Bytes{0x82, 1, 2, 3},
         TGA_ERROR_READING_FILE},
        {"image ID longer than the data", Bytes{200} + Bytes(header.begin() + 1, header.end()) + pixel24,
         TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.bytes; // exact size, so any over-read is caught
        const std::unique_ptr<TGAImage> tga = loadTGABuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        ASSERT_NE(tga, nullptr);
        EXPECT_EQ(tga->status, c.status);
        EXPECT_EQ(tga->imageData != nullptr, c.status == TGA_OK);
    }
    EXPECT_EQ(loadTGABuffer(nullptr, 10), nullptr);
}

TEST(ImageTest, TgaSixteenBitAndGreyPixels) {
    // A1R5G5B5 words: opaque red with an alpha bit declared, and a file that declares no alpha bits
    // (every pixel opaque). Both become RGB5A1 words with red in bits 15-11 and alpha in bit 0.
    const Decoded withAlpha = decode(tgaHeader(2, 16, 2, 1, 0x01) + Bytes{0x00, 0xFC, 0x1F, 0x00});
    ASSERT_TRUE(withAlpha.ok);
    EXPECT_EQ(withAlpha.format, PixelFormat::RGB5A1);
    EXPECT_EQ(withAlpha.pixels, (Bytes{0x01, 0xF8, 0x3E, 0x00})); // red opaque; blue with alpha 0
    const Decoded noAlphaBits = decode(tgaHeader(2, 16, 1, 1, 0x00) + Bytes{0x00, 0x7C});
    ASSERT_TRUE(noAlphaBits.ok);
    EXPECT_EQ(noAlphaBits.pixels, (Bytes{0x01, 0xF8}));

    const Decoded grey = decode(tgaHeader(3, 8, 2, 1) + Bytes{7, 9});
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.format, PixelFormat::I8);
    EXPECT_EQ(grey.fileType, Image::Format::TGA);
    EXPECT_EQ(grey.pixels, (Bytes{7, 9}));
}

TEST(ImageTest, RawDataIsCheckedAgainstItsSize) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    Image image;
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 8, 0, 2, 8));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 8, 2, 2, 8)); // needs 16 bytes
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 8, 2, 1, 16));
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 8, -2, -1, 8));
    EXPECT_FALSE(image.initWithRawData(pixels.data(), 1 << 30, 1 << 20, 1 << 20, 8));
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 8, 2, 1, 8, true));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    EXPECT_EQ(pixelsOf(image), pixels);
}

TEST(ImageTest, SavesPngAndJpegAndReadsThemBack) {
    test::TempDir dir;
    Image rgba;
    const Bytes source = fixture("rgba.png");
    ASSERT_TRUE(rgba.initWithImageData(source.data(), static_cast<std::int64_t>(source.size())));
    const Bytes premultiplied = pixelsOf(rgba);

    struct Case {
        const char* name;
        bool rgbOnly;
        Image::Format fileType;
        PixelFormat format;
    };
    const Case cases[] = {
        {"shot.PNG.jpg", false, Image::Format::PNG, PixelFormat::RGBA8888}, // ".png" anywhere, any case
        {"shot.png", true, Image::Format::PNG, PixelFormat::RGB888},
        {"shot.jpeg", false, Image::Format::JPG, PixelFormat::RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(rgba.saveToFile(path, c.rgbOnly));
        const Decoded d = decode(readFile(path));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.fileType, c.fileType);
        EXPECT_EQ(d.format, c.format);
        ASSERT_EQ(d.width, 4);
        ASSERT_EQ(d.height, 1);
        const std::size_t channels = c.format == PixelFormat::RGBA8888 ? 4 : 3;
        if (c.fileType == Image::Format::PNG) {
            // Colours are saved straight and premultiplied again on reading: the round trip is exact
            // for RGBA; 24-bit output keeps the premultiplied colour bytes as they stand.
            for (std::size_t i = 0; i < 4; ++i) {
                for (std::size_t k = 0; k < channels; ++k) {
                    EXPECT_NEAR(d.pixels[i * channels + k], premultiplied[i * 4 + k], 1) << i << "." << k;
                }
            }
        }
    }
    // A type given outright wins over ".png" in the name.
    ASSERT_TRUE(rgba.saveToFile(dir.file("named.png.jpg"), Image::Format::JPG, false));
    EXPECT_EQ(decode(readFile(dir.file("named.png.jpg"))).fileType, Image::Format::JPG);
    // Nothing but the four files: the temporary names were renamed away.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 4);

    // Flat colour survives JPEG at full quality closely.
    Bytes flat(16 * 16 * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 40, flat[i + 1] = 160, flat[i + 2] = 220, flat[i + 3] = 255;
    }
    Image image;
    ASSERT_TRUE(image.initWithRawData(flat.data(), static_cast<std::int64_t>(flat.size()), 16, 16, 8));
    ASSERT_TRUE(image.saveToFile(dir.file("flat.jpg")));
    const Decoded jpeg = decode(readFile(dir.file("flat.jpg")));
    ASSERT_TRUE(jpeg.ok);
    for (std::size_t i = 0; i < jpeg.pixels.size(); ++i) {
        ASSERT_NEAR(jpeg.pixels[i], flat[i / 3 * 4 + i % 3], 2) << i;
    }
}

// Decoded PNG pixels premultiply by (c * (a + 1)) >> 8 wherever they stand in a long row: the loop's
// vectorised body and its tail give the same bytes.
TEST(ImageTest, PngPixelsPremultiplyAlikeAlongALongRow) {
    test::TempDir dir;
    constexpr int kWidth = 67; // no multiple of a vector's width
    Bytes straight(kWidth * 4);
    for (std::size_t i = 0; i < straight.size(); ++i) {
        straight[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    Image source;
    ASSERT_TRUE(source.initWithRawData(straight.data(), static_cast<std::int64_t>(straight.size()), kWidth, 1, 8));
    ASSERT_TRUE(source.saveToFile(dir.file("row.png"), false));
    const Decoded d = decode(readFile(dir.file("row.png")));
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.premultiplied);
    ASSERT_EQ(d.pixels.size(), straight.size());
    for (std::size_t i = 0; i < straight.size(); ++i) {
        const unsigned alpha = straight[i / 4 * 4 + 3];
        const unsigned expected = i % 4 == 3 ? alpha : (straight[i] * (alpha + 1)) >> 8;
        ASSERT_EQ(d.pixels[i], expected) << "byte " << i;
    }
}

TEST(ImageTest, SaveFailuresAreReported) {
    test::TempDir dir;
    Image empty;
    EXPECT_FALSE(empty.saveToFile(dir.file("empty.png")));

    Image grey;
    const Bytes source = fixture("grey.png");
    ASSERT_TRUE(grey.initWithImageData(source.data(), static_cast<std::int64_t>(source.size())));
    EXPECT_FALSE(grey.saveToFile(dir.file("grey.png"))); // I8 has no 3- or 4-byte layout to save

    Image rgba;
    const Bytes pixels(16, 200);
    ASSERT_TRUE(rgba.initWithRawData(pixels.data(), 16, 2, 2, 8));
    EXPECT_FALSE(rgba.saveToFile(dir.file("missing/folder/shot.png")));
    EXPECT_FALSE(rgba.saveToFile(dir.file("shot.webp"), Image::Format::WEBP, true));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ImageTest, ReadsFilesThroughTheFileUtilities) {
    const std::string folder = std::filesystem::absolute(test::fixturePath("images")).lexically_normal().string();
    FileUtils::getInstance()->setSearchPaths({folder});
    const std::string fullPath = folder + "/grey.png";
    Image image;
    EXPECT_TRUE(image.initWithImageFile("grey.png"));
    EXPECT_EQ(image.getFilePath(), fullPath);
    EXPECT_EQ(pixelsOf(image), (Bytes{0, 85, 170, 255}));

    // Failures name the file: one that is not there, one that does not decode.
    std::string lines;
    detail::setLogObserver([&](std::string_view line) { lines.append(line).append("\n"); });
    EXPECT_FALSE(image.initWithImageFile("missing.png"));
    EXPECT_NE(lines.find("missing.png"), std::string::npos) << lines;
    const std::string notAnImage = test::fixturePath("images/README.md");
    EXPECT_FALSE(image.initWithImageFileThreadSafe(notAnImage));
    EXPECT_NE(lines.find("cannot decode " + notAnImage), std::string::npos) << lines;
    detail::setLogObserver({});
    EXPECT_EQ(image.getFilePath(), fullPath); // left as it was

    Image direct;
    const std::string tgaPath = std::filesystem::absolute(test::fixturePath("images/rgba_rle.tga"));
    EXPECT_TRUE(direct.initWithImageFileThreadSafe(tgaPath));
    EXPECT_EQ(direct.getFileType(), Image::Format::TGA);
    FileUtils::destroyInstance();
}

} // namespace
} // namespace gale
