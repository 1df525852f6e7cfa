// The whole-buffer PNG decoder, differentially against libpng. The input's chunk CRCs are made right
// first (mutations would almost never keep them), so the inflate, the row filters and the chunk rules
// are reached. Whatever it decodes, libpng must read too, to the same pixels.
#include "renderer/internal/PlainPng.h"

#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t readU32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Rewrites the CRC of every whole chunk after the signature.
void fixCrcs(Bytes& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = readU32(&png[at]);
        if (length > png.size() - at - 12) {
            return;
        }
        const auto crc = static_cast<std::uint32_t>(crc32(0, &png[at + 4], length + 4));
        for (int i = 0; i < 4; ++i) {
            png[at + 8 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        }
        at += std::size_t{length} + 12;
    }
}

struct Source {
    const Bytes* bytes;
    std::size_t at = 0;
};

void readFromBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at) {
        png_error(png, "read past the end");
    }
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

void quiet(png_structp, png_const_charp) {}

// libpng's reading with no transformation; false when it fails.
bool readWithLibpng(const Bytes& png, Bytes& pixels) {
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
    png_infop info = png_create_info_struct(reader);
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return false;
    }
    Source source{&png};
    png_set_read_fn(reader, &source, readFromBytes);
    png_read_png(reader, info, PNG_TRANSFORM_IDENTITY, nullptr);
    const png_bytepp rows = png_get_rows(reader, info);
    const std::size_t rowBytes = png_get_rowbytes(reader, info);
    for (png_uint_32 y = 0; y < png_get_image_height(reader, info); ++y) {
        pixels.insert(pixels.end(), rows[y], rows[y] + rowBytes);
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes png(data, data + size);
    fixCrcs(png);
    gale::detail::DecodedPixels decoded;
    if (!gale::detail::decodePlainPng(png.data(), png.size(), &decoded)) {
        return 0;
    }
    const Bytes ours(decoded.pixels, decoded.pixels + decoded.size);
    std::free(decoded.pixels);
    Bytes reference;
    if (!readWithLibpng(png, reference) || reference != ours) {
        std::abort();
    }
    return 0;
}
