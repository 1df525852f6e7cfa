// libpng's own reading of a PNG held in memory, with no transformation: the rows as the file stores
// them. The reference the whole-buffer PNG decoder is checked against, in its tests and its fuzz target.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace gale::test {

namespace libpng_reference {

struct Source {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

inline void read(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at) {
        png_error(png, "read past the end");
    }
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

inline void ignoreWarning(png_structp, png_const_charp) {}

} // namespace libpng_reference

/// The image's rows one after the other in `pixels`; false when libpng refuses the file.
inline bool readPngWithLibpng(const std::vector<unsigned char>& png, std::vector<unsigned char>& pixels) {
    png_structp reader =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, libpng_reference::ignoreWarning);
    png_infop info = png_create_info_struct(reader);
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return false;
    }
    libpng_reference::Source source{&png};
    png_set_read_fn(reader, &source, libpng_reference::read);
    png_read_png(reader, info, PNG_TRANSFORM_IDENTITY, nullptr);
    const png_bytepp rows = png_get_rows(reader, info);
    const std::size_t rowBytes = png_get_rowbytes(reader, info);
    pixels.clear();
    for (png_uint_32 y = 0; y < png_get_image_height(reader, info); ++y) {
        pixels.insert(pixels.end(), rows[y], rows[y] + rowBytes);
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return true;
}

} // namespace gale::test
