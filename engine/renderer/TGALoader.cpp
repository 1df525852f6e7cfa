/*
 * Parses a TGA file held in memory into a TGAImage record. Header fields are read in order, and
 * each early return keeps the status that explains it. The type and depth are then checked, and
 * the data length is compared with the least the header implies before any pixel buffer is
 * allocated. Plain data is converted pixel by pixel, while run-length data is decoded packet by
 * packet with every read checked against the end of the buffer. Rows stored top first are reversed
 * in place afterwards, so a successful result is always bottom row first.
 */
#include "renderer/TGALoader.h"

#include "renderer/PixelFormat.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace gale {

namespace {

constexpr std::int64_t kHeaderSize = 18;
// A packet header's low seven bits hold the count minus one, so one packet covers at most 128
// pixels.
constexpr std::uint64_t kMaxRunLength = 128;

std::uint16_t readLittleEndian16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Grey (type 3) takes only 8 bits, and types 2 and 10 take 16, 24 or 32, so an 8-bit true-colour
// file is refused.
bool depthFitsType(std::uint8_t type, std::uint8_t depth) {
    if (type == 3) {
        return depth == 8;
    }
    return depth == 16 || depth == 24 || depth == 32;
}

// One pixel as stored in the file becomes one pixel as the record holds it: blue-green-red(-alpha)
// becomes red-green-blue(-alpha); an A1R5G5B5 word becomes an R5G5B5A1 word, opaque when the file
// declares no alpha bits.
void convertPixel(const unsigned char* in, unsigned char* out, int bytesPerPixel, bool hasAlphaBit) {
    switch (bytesPerPixel) {
    case 2: {
        std::uint16_t word = readLittleEndian16(in);
        // The alpha bit moves from bit 15 to bit 0 and the colours shift up one place: 0xFC00
        // (alpha set, red 31) becomes 0xF801.
        word = static_cast<std::uint16_t>((word << 1) | (hasAlphaBit ? (word >> 15) : 1));
        out[0] = static_cast<unsigned char>(word & 0xFF);
        out[1] = static_cast<unsigned char>(word >> 8);
        break;
    }
    case 3:
    case 4:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (bytesPerPixel == 4) {
            out[3] = in[3];
        }
        break;
    default:
        out[0] = in[0];
        break;
    }
}

bool flipRows(TGAImage& image, std::size_t rowBytes) {
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowBytes));
    if (!row) {
        return false;
    }
    // Height is at least 1 here because a zero-sized image was refused. With height 5, rows (0,4)
    // and (1,3) swap and row 2 stays.
    for (std::size_t top = 0, bottom = image.height - 1u; top < bottom; ++top, --bottom) {
        unsigned char* a = image.imageData + top * rowBytes;
        unsigned char* b = image.imageData + bottom * rowBytes;
        std::memcpy(row, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row, rowBytes);
    }
    std::free(row);
    return true;
}

} // namespace

TGAImage::~TGAImage() {
    std::free(imageData);
}

std::unique_ptr<TGAImage> loadTGABuffer(const unsigned char* buffer, std::int64_t size) {
    if (!buffer) {
        return nullptr;
    }
    auto image = std::unique_ptr<TGAImage>(new (std::nothrow) TGAImage);
    if (!image) {
        return nullptr;
    }
    TGAImage& tga = *image;
    // Preset so that each return for a header cut short carries this status without setting it
    // again.
    tga.status = TGA_ERROR_MEMORY;
    if (size < 3) {
        return image;
    }
    tga.type = buffer[2];
    if (size < 17) {
        return image;
    }
    tga.width = readLittleEndian16(buffer + 12);
    tga.height = readLittleEndian16(buffer + 14);
    tga.pixelDepth = buffer[16];
    if (size < kHeaderSize) {
        return image;
    }
    // Bit 5 of the descriptor byte marks rows stored top first.
    tga.flipped = (buffer[17] & 0x20) ? 1 : 0;

    if (tga.type == 1) {
        tga.status = TGA_ERROR_INDEXED_COLOR;
        return image;
    }
    const int bytesPerPixel = tga.pixelDepth / 8;
    const std::uint64_t total = checkedImageBytes(tga.width, tga.height, static_cast<std::uint64_t>(bytesPerPixel));
    if ((tga.type != 2 && tga.type != 3 && tga.type != 10) || !depthFitsType(tga.type, tga.pixelDepth) ||
        total == 0) {
        tga.status = TGA_ERROR_COMPRESSED_FILE;
        return image;
    }

    // Pixels follow the image ID and, when the file carries one, the colour map.
    const std::uint64_t idLength = buffer[0];
    const std::uint64_t colorMapBytes =
        buffer[1] == 1 ? std::uint64_t{readLittleEndian16(buffer + 5)} * ((buffer[7] + 7u) / 8u) : 0;
    const std::uint64_t offset = kHeaderSize + idLength + colorMapBytes;
    const std::uint64_t available = static_cast<std::uint64_t>(size) > offset ? size - offset : 0;
    const std::uint64_t pixels = std::uint64_t{tga.width} * tga.height;
    const std::uint64_t leastNeeded =
        tga.type == 10 ? (pixels + kMaxRunLength - 1) / kMaxRunLength * (1u + bytesPerPixel) : total;
    if (available < leastNeeded) {
        tga.status = TGA_ERROR_READING_FILE;
        return image;
    }

    tga.imageData = static_cast<unsigned char*>(std::malloc(total));
    if (!tga.imageData) {
        tga.status = TGA_ERROR_MEMORY;
        return image;
    }
    // Nulling the field keeps the destructor from freeing the buffer a second time, and the record
    // is still returned to carry the status.
    auto failed = [&](TGAStatus status) {
        std::free(std::exchange(tga.imageData, nullptr));
        tga.status = status;
        return std::move(image);
    };
    // The low four bits of the descriptor count the alpha bits per pixel.
    const bool hasAlphaBit = (buffer[17] & 0x0F) != 0;
    const unsigned char* in = buffer + offset;
    const unsigned char* end = in + available;
    unsigned char* out = tga.imageData;
    if (tga.type != 10) {
        // No bounds check is needed in this loop because available was already found to be at
        // least total.
        for (std::uint64_t i = 0; i < pixels; ++i, in += bytesPerPixel, out += bytesPerPixel) {
            convertPixel(in, out, bytesPerPixel, hasAlphaBit);
        }
    } else {
        std::uint64_t written = 0;
        while (written < pixels) {
            if (in >= end) {
                return failed(TGA_ERROR_READING_FILE); // cut short: no unwritten pixels reach a texture
            }
            const unsigned header = *in++;
            const bool run = header >= 128;
            std::uint64_t count = (header & 0x7F) + 1u;
            if (count > pixels - written) {
                count = pixels - written; // a packet that overshoots stops at the last pixel
            }
            // A run packet stores one pixel that is repeated count times, while a raw packet
            // stores count pixels.
            const std::uint64_t needed = run ? bytesPerPixel : count * bytesPerPixel;
            if (static_cast<std::uint64_t>(end - in) < needed) {
                return failed(TGA_ERROR_READING_FILE);
            }
            for (std::uint64_t i = 0; i < count; ++i, out += bytesPerPixel) {
                convertPixel(in, out, bytesPerPixel, hasAlphaBit);
                if (!run) {
                    in += bytesPerPixel;
                }
            }
            if (run) {
                in += bytesPerPixel;
            }
            written += count;
        }
    }

    // Set before the flip so that a failed flip can still overwrite it with the memory error.
    tga.status = TGA_OK;
    if (tga.flipped) {
        if (!flipRows(tga, std::size_t{tga.width} * bytesPerPixel)) {
            return failed(TGA_ERROR_MEMORY);
        }
        tga.flipped = 0;
    }
    return image;
}

} // namespace gale
