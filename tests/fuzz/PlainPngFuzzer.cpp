// The whole-buffer PNG decoder, differentially against libpng. The input's chunk CRCs are made right
// first (mutations would almost never keep them), so the inflate, the row filters and the chunk rules
// are reached. Whatever it decodes, libpng must read too, to the same pixels.
#include "renderer/internal/PlainPng.h"
#include "support/LibpngReference.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    if (!gale::test::readPngWithLibpng(png, reference) || reference != ours) {
        std::abort();
    }
    return 0;
}
