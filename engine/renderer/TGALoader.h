// TGALoader - reads an uncompressed or run-length-encoded TGA file (true colour or grey) from memory
// into a pixel buffer. A plain function over bytes: no GL, no state; Image turns the result into an
// image. Pixels come out bottom row first whatever the file's origin flag.
#pragma once

#include <cstdint>
#include <memory>

namespace gale {

/// Outcome codes of loadTGABuffer.
enum TGAStatus : std::int32_t {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2, // the pixel data is shorter than the header says (plain or run-length)
    TGA_ERROR_INDEXED_COLOR = 3, // colour-mapped image (type 1)
    TGA_ERROR_MEMORY = 4,        // header cut short, or an allocation failed
    TGA_ERROR_COMPRESSED_FILE = 5, // any other type, a pixel depth the type does not take, or a bad size
};

/// The reader's record. The pixel buffer is set only with status TGA_OK; it comes from malloc and is
/// freed with the record unless someone adopts it (takes the pointer and sets the field to null).
struct TGAImage {
    std::int32_t status = TGA_OK;
    std::uint8_t type = 0;       // header byte 2
    std::uint8_t pixelDepth = 0; // bits per pixel, header byte 16
    std::uint16_t width = 0;     // header bytes 12-13, little-endian
    std::uint16_t height = 0;    // header bytes 14-15, little-endian
    // width x height x pixelDepth / 8 bytes, bottom row first. 24 and 32 bits: red, green, blue
    // (alpha). 16 bits: RGB5A1 words (alpha in bit 0), little-endian. 8 bits: grey.
    unsigned char* imageData = nullptr;
    std::int32_t flipped = 0; // the file's top-left origin flag; cleared once the rows are reversed

    TGAImage() = default;
    TGAImage(const TGAImage&) = delete;
    TGAImage& operator=(const TGAImage&) = delete;
    ~TGAImage();
};

/// Reads types 2 (true colour, 16/24/32 bits), 3 (grey, 8 bits) and 10 (run-length true colour). The
/// pixels start after the header, the image ID and any colour map. Sizes of 0 or above kMaxImageSide are
/// refused, and so is a header that claims more pixels than the data can hold, before any allocation.
/// Null only for null bytes; otherwise the record's status tells the outcome.
std::unique_ptr<TGAImage> loadTGABuffer(const unsigned char* buffer, std::int64_t size);

} // namespace gale
