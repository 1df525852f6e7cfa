#include "renderer/internal/PlainPng.h"

#include "renderer/PixelFormat.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gale::detail {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The longest chunk taken here: libpng refuses chunks above its memory limit (8 MB) unless they are
// image data within what the image could need; longer ones go to it.
constexpr std::uint32_t kMaxChunkLength = 8000000;

std::uint32_t readU32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool isType(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A chunk type is four ASCII letters.
bool isChunkType(const unsigned char* type) {
    for (int i = 0; i < 4; ++i) {
        const unsigned char letter = type[i] & ~0x20;
        if (letter < 'A' || letter > 'Z') {
            return false;
        }
    }
    return true;
}

// A chunk whose type starts with an upper-case letter must be understood to show the image.
bool isCritical(const unsigned char* type) { return (type[0] & 0x20) == 0; }

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// The Paeth predictor of a (left), b (above) and c (above left).
unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) {
        return static_cast<unsigned char>(a);
    }
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

// Undoes one row's filter in place. `above` is the row above, already undone (zeros for the first).
// False for a filter type the format does not have.
bool unfilterRow(unsigned filter, unsigned char* row, const unsigned char* above, std::size_t length,
                 std::size_t pixelBytes) {
    switch (filter) {
    case 0: // none
        return true;
    case 1: // sub
        for (std::size_t i = pixelBytes; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + row[i - pixelBytes]);
        }
        return true;
    case 2: // up
        for (std::size_t i = 0; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + above[i]);
        }
        return true;
    case 3: // average
        for (std::size_t i = 0; i < pixelBytes; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + (above[i] >> 1));
        }
        for (std::size_t i = pixelBytes; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + ((row[i - pixelBytes] + above[i]) >> 1));
        }
        return true;
    case 4: // Paeth
        for (std::size_t i = 0; i < pixelBytes; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + above[i]);
        }
        for (std::size_t i = pixelBytes; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + paeth(row[i - pixelBytes], above[i], above[i - pixelBytes]));
        }
        return true;
    default:
        return false;
    }
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    PixelFormat format = PixelFormat::NONE;
};

// The header of a plain PNG: 8 bits a sample, grey (0), RGB (2), grey+alpha (4) or RGBA (6), the only
// compression and filter methods, no interlace, and a size the decoders accept.
bool readPlainHeader(const unsigned char* body, std::uint32_t length, Header* header) {
    if (length != 13 || body[8] != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0) {
        return false;
    }
    switch (body[9]) {
    case 0:
        *header = {0, 0, 1, PixelFormat::I8};
        break;
    case 2:
        *header = {0, 0, 3, PixelFormat::RGB888};
        break;
    case 4:
        *header = {0, 0, 2, PixelFormat::AI88};
        break;
    case 6:
        *header = {0, 0, 4, PixelFormat::RGBA8888};
        break;
    default:
        return false;
    }
    header->width = readU32(body);
    header->height = readU32(body + 4);
    return checkedImageBytes(header->width, header->height, static_cast<std::uint64_t>(header->channels)) != 0;
}

} // namespace

bool decodePlainPng(const unsigned char* data, std::uint64_t size, DecodedPixels* out) {
    if (data == nullptr || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    // The chunks: the header first, the image data in one run, the end chunk last. Every CRC must hold.
    Header header;
    bool haveHeader = false;
    bool dataEnded = false;
    bool havePalette = false;
    std::vector<std::pair<const unsigned char*, std::uint32_t>> pieces;
    std::uint64_t compressedSize = 0;
    for (std::uint64_t at = sizeof kSignature;;) {
        if (size - at < 12) {
            return false; // cut short before the end chunk
        }
        const std::uint32_t length = readU32(data + at);
        if (length > kMaxChunkLength || length > size - at - 12) {
            return false;
        }
        const unsigned char* type = data + at + 4;
        const unsigned char* body = type + 4;
        if (!isChunkType(type)) {
            return false;
        }
        if (libdeflate_crc32(0, type, std::size_t{length} + 4) != readU32(body + length)) {
            return false;
        }
        at += std::uint64_t{length} + 12;
        if (!haveHeader) {
            if (!isType(type, "IHDR") || !readPlainHeader(body, length, &header)) {
                return false;
            }
            haveHeader = true;
        } else if (isType(type, "IDAT")) {
            if (dataEnded) {
                return false; // a second run of image data
            }
            pieces.emplace_back(body, length);
            compressedSize += length;
        } else {
            dataEnded = !pieces.empty();
            if (isType(type, "IEND")) {
                if (pieces.empty()) {
                    return false;
                }
                break;
            }
            // One palette before the data only suggests colours to an RGB image. Transparency needs
            // the libpng path; so does any other chunk that must be understood.
            const bool suggestedPalette =
                isType(type, "PLTE") && !havePalette && pieces.empty() && (header.channels == 3 || header.channels == 4);
            if (isType(type, "tRNS") || (isCritical(type) && !suggestedPalette)) {
                return false;
            }
            havePalette = havePalette || suggestedPalette;
        }
    }

    // One contiguous zlib stream.
    std::vector<unsigned char> joined;
    const unsigned char* compressed = pieces.front().first;
    if (pieces.size() > 1) {
        joined.reserve(compressedSize);
        for (const auto& [piece, length] : pieces) {
            joined.insert(joined.end(), piece, piece + length);
        }
        compressed = joined.data();
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(header.channels);
    const std::size_t rowBytes = std::size_t{header.width} * pixelBytes;
    const std::size_t height = header.height;
    const std::size_t filtered = height * (rowBytes + 1); // each row after its filter type byte
    auto* pixels = static_cast<unsigned char*>(std::malloc(filtered));
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
    std::size_t consumed = 0;
    if (pixels == nullptr || decompressor == nullptr ||
        libdeflate_zlib_decompress_ex(decompressor.get(), compressed, static_cast<std::size_t>(compressedSize), pixels,
                                      filtered, &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
        consumed != compressedSize) {
        std::free(pixels);
        return false; // damaged, or more or less data than the image holds
    }

    // Rows are undone in place, then moved down over their type bytes.
    const std::vector<unsigned char> zeros(rowBytes, 0);
    const unsigned char* above = zeros.data();
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* row = pixels + y * (rowBytes + 1);
        if (!unfilterRow(row[0], row + 1, above, rowBytes, pixelBytes)) {
            std::free(pixels);
            return false;
        }
        above = row + 1;
    }
    for (std::size_t y = 0; y < height; ++y) {
        std::memmove(pixels + y * rowBytes, pixels + y * (rowBytes + 1) + 1, rowBytes);
    }
    const std::size_t total = height * rowBytes;
    if (auto* shrunk = static_cast<unsigned char*>(std::realloc(pixels, total))) {
        pixels = shrunk;
    }

    out->pixels = pixels;
    out->size = total;
    out->width = static_cast<int>(header.width);
    out->height = static_cast<int>(header.height);
    out->format = header.format;
    out->premultiplied = false;
    return true;
}

} // namespace gale::detail
