/*
 * Turns PNG, JPEG, TIFF or WebP bytes held in memory into a malloc'd pixel buffer described by
 * DecodedPixels, and writes RGB or RGBA pixels to a FILE as PNG or JPEG. Each public function
 * checks its input, sets up a per-call error state, calls a helper, and logs the error state's
 * message when the helper fails. The helpers for the two directly linked libraries, libpng and
 * libjpeg, arm setjmp and route every library error through callbacks that store a message and
 * longjmp back. That jump frees whatever was allocated so far. libtiff and libwebp are called
 * through tables of function pointers; TIFF reads in-memory data through the callbacks, and its
 * first error is kept in the TiffSource.
 */
#include "renderer/internal/ImageCodecs.h"

#include "renderer/internal/PlainPng.h"

#include "core/Log.h"
#include "core/SharedLibrary.h"

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

// libtiff and libwebp load on the first TIFF or WebP image (core/SharedLibrary.h): the game's pictures
// are PNG, so most runs never load them and the codecs they bring.
//
// The PNG and JPEG functions below recover from library errors with longjmp. They hold no C++ object
// with a destructor, and every local they change after setjmp and read after the jump is volatile.

namespace gale::detail {

namespace {

// Size of the PNG and TIFF message buffers. tiffError formats the library text into half of it, so
// the module prefix still fits.
constexpr std::size_t kMessageSize = 200;

// Each X(member, symbol) pairs a member of the table with the libtiff symbol it is resolved from.
// The GALE_SHARED_LIBRARY_TABLE macro expands the list into the table's members.
#define GALE_TIFF_FUNCTIONS(X)                                                                                         \
    X(openOptionsAlloc, TIFFOpenOptionsAlloc)                                                                          \
    X(openOptionsFree, TIFFOpenOptionsFree)                                                                            \
    X(openOptionsSetErrorHandlerExtR, TIFFOpenOptionsSetErrorHandlerExtR)                                              \
    X(openOptionsSetWarningHandlerExtR, TIFFOpenOptionsSetWarningHandlerExtR)                                          \
    X(openOptionsSetMaxSingleMemAlloc, TIFFOpenOptionsSetMaxSingleMemAlloc)                                            \
    X(clientOpenExt, TIFFClientOpenExt)                                                                                \
    X(close, TIFFClose)                                                                                                \
    X(getField, TIFFGetField)                                                                                          \
    X(isTiled, TIFFIsTiled)                                                                                            \
    X(numberOfTiles, TIFFNumberOfTiles)                                                                                \
    X(numberOfStrips, TIFFNumberOfStrips)                                                                              \
    X(getStrileOffsetWithErr, TIFFGetStrileOffsetWithErr)                                                              \
    X(getStrileByteCountWithErr, TIFFGetStrileByteCountWithErr)                                                        \
    X(readRGBAImageOriented, TIFFReadRGBAImageOriented)

// Filled by sharedLibrary<TiffFunctions>() in decodeTiff. A null result there means the library is
// unavailable, and the decode fails.
struct TiffFunctions {
    static constexpr const char* kName = "libtiff";
    static constexpr const char* kFileName = GALE_TIFF_SONAME;
    GALE_SHARED_LIBRARY_TABLE(GALE_TIFF_FUNCTIONS)
};

// The header's WebPInitDecoderConfig and WebPGetFeatures are inline calls of these, with its ABI version.
#define GALE_WEBP_FUNCTIONS(X)                                                                                         \
    X(initDecoderConfigInternal, WebPInitDecoderConfigInternal)                                                        \
    X(getFeaturesInternal, WebPGetFeaturesInternal)                                                                    \
    X(decode, WebPDecode)                                                                                              \
    X(freeDecBuffer, WebPFreeDecBuffer)

// Filled like TiffFunctions. Its two Internal entries take WEBP_DECODER_ABI_VERSION explicitly,
// because the header's inline wrappers cannot be used through pointers.
struct WebpFunctions {
    static constexpr const char* kName = "libwebp";
    static constexpr const char* kFileName = GALE_WEBP_SONAME;
    GALE_SHARED_LIBRARY_TABLE(GALE_WEBP_FUNCTIONS)
};

// ---------------------------------------------------------------------------------------------- PNG

struct PngSource {
    // Read cursor over the PNG input. pngRead copies from data + offset and advances offset, never
    // past size.
    const unsigned char* data;
    std::uint64_t size;
    std::uint64_t offset;
};

// Passed to libpng as its error pointer. Callers zero it, so an empty message means no error text
// was recorded, which the caller logs as "out of memory".
struct PngErrorState {
    char message[kMessageSize];
};

// Feeds libpng from memory. offset never exceeds size, so size - offset cannot wrap: with size 100
// and offset 96, a request for 8 bytes raises an error instead of reading past the end.
void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng's error handler must not return. It keeps up to 199 characters of the message and jumps
// back to the setjmp in the active helper.
void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors make a PNG fail.
void pngWarning(png_structp, png_const_charp) {}

// A short fwrite becomes a libpng error, so encodePng fails with "write failed" instead of leaving
// a silently truncated file.
void pngWrite(png_structp png, png_bytep bytes, png_size_t length) {
    if (std::fwrite(bytes, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length) {
        png_error(png, "write failed");
    }
}

// Nothing to do: written bytes already sit in the FILE's own buffer.
void pngFlush(png_structp) {}

// --------------------------------------------------------------------------------------------- JPEG

struct JpegErrorState {
    jpeg_error_mgr manager; // first, so the library's pointer to it is a pointer to the whole state
    // Armed by setjmp in each JPEG helper before any libjpeg call that can fail; jpegErrorExit
    // jumps to it.
    std::jmp_buf jump;
    // JMSG_LENGTH_MAX is the buffer size libjpeg's format_message writes into.
    char message[JMSG_LENGTH_MAX];
    bool damaged; // the library warned about corrupt or missing data and carried on
};

// Replaces libjpeg's standard error_exit, which prints and ends the process. Here the formatted
// message is stored and control returns to the helper's setjmp.
void jpegErrorExit(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegErrorState*>(info->err);
    (*info->err->format_message)(info, state->message);
    std::longjmp(state->jump, 1);
}

// Negative levels are warnings and the others are trace messages. Only the first warning's text is
// kept, and the set flag stops the decode loop.
void jpegEmitMessage(j_common_ptr info, int level) {
    auto* state = reinterpret_cast<JpegErrorState*>(info->err);
    if (level < 0 && !state->damaged) {
        (*info->err->format_message)(info, state->message);
        state->damaged = true;
    }
}

// Keeps libjpeg from printing anything itself.
void jpegOutputMessage(j_common_ptr) {}

// Must run before each encode or decode. It leaves jump unset; the helper arms it.
void initJpegErrors(JpegErrorState* state) {
    jpeg_std_error(&state->manager);
    state->manager.error_exit = jpegErrorExit;
    state->manager.emit_message = jpegEmitMessage;
    state->manager.output_message = jpegOutputMessage;
    state->message[0] = '\0';
    state->damaged = false;
}

// --------------------------------------------------------------------------------------------- TIFF

struct TiffSource {
    // Same cursor as PngSource, plus the first error the library reported. decodeTiff starts
    // message empty, and any text in it fails the decode.
    const unsigned char* data;
    std::uint64_t size;
    std::uint64_t offset;
    char message[kMessageSize];
};

// Returns a short count at the end instead of failing. With size 100, offset 90 and a 32-byte
// request, it copies 10 bytes; at or past the end, or on a non-positive length, it returns 0.
tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t length) {
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0 || source->offset >= source->size) {
        return 0;
    }
    const std::uint64_t count =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(length), source->size - source->offset);
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
    return static_cast<tmsize_t>(count);
}

// Writes nothing, because the handle is opened read-only ("r").
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// POSIX semantics; a position outside 0..size is refused.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // toff_t is unsigned, so a backwards SEEK_CUR step arrives as a huge value; reading it as
    // signed makes it negative again. For example, offset 50 with a delta of -10 targets 40.
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<std::int64_t>(source->offset);
    } else if (whence == SEEK_END) {
        base = static_cast<std::int64_t>(source->size);
    }
    const std::int64_t target = base + delta;
    // With size 100, SEEK_END with a delta of 1 targets 101 and is refused. offset is left
    // unchanged and -1 is returned.
    if (target < 0 || static_cast<std::uint64_t>(target) > source->size) {
        return static_cast<toff_t>(-1);
    }
    source->offset = static_cast<std::uint64_t>(target);
    return source->offset;
}

// Nothing to release; the input belongs to the caller of decodeTiff.
int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}

// The library is handed the input itself, as it maps a file, and reads strips and tiles in place,
// bounded by the input's size. Read through tiffRead instead, it checks an uncompressed tile's size
// against its read buffer, which it rounds up to 1 KiB, and refuses the image when the two differ. It
// only reads the mapping; the input outlives the TIFF handle, so unmapping does nothing.
int tiffMap(thandle_t handle, void** base, toff_t* size) {
    const auto* source = static_cast<const TiffSource*>(handle);
    *base = const_cast<unsigned char*>(source->data);
    *size = source->size;
    return 1;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Keeps only the first error, as later errors usually follow from it. The module name is cut to 60
// characters and the text to 99, so the result fits the 200-byte message.
int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* source = static_cast<TiffSource*>(user);
    if (source->message[0] == '\0') {
        char text[kMessageSize / 2];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(source->message, sizeof source->message, "%.60s: %s", module ? module : "libtiff", text);
    }
    return 1; // handled: nothing reaches the library's default handler (stderr)
}

// The library only warns when a tag's data lies past the end of the input, and goes on without the
// tag: a palette image whose colour map was cut off would decode as grey levels, a missing strip size
// would be guessed from the file's length. Such a file is cut short, so that warning is an error here.
int tiffWarning(TIFF* tiff, void* user, const char* module, const char* format, va_list args) {
    // args may still be handed to tiffError, which formats it again. A va_list can be consumed
    // only once, so the check formats a copy.
    va_list copy;
    va_copy(copy, args);
    char text[kMessageSize / 2];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (std::strstr(text, "IO error") != nullptr) {
        return tiffError(tiff, user, module, format, args);
    }
    // Any other warning is ignored.
    return 1;
}

// Every strip or tile the directory declares must lie inside the input and hold at least one byte;
// a damaged or cut file fails here, before the raster for its declared size is allocated.
bool tiffStrilesInside(const TiffFunctions& lib, TIFF* tiff, std::uint64_t size, char* message,
                       std::size_t messageSize) {
    // Tiles and strips share one numbering, so the same offset and byte-count queries serve both.
    const std::uint32_t count = lib.isTiled(tiff) ? lib.numberOfTiles(tiff) : lib.numberOfStrips(tiff);
    if (count == 0) {
        std::snprintf(message, messageSize, "no %s", lib.isTiled(tiff) ? "tiles" : "strips");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const std::uint64_t offset = lib.getStrileOffsetWithErr(tiff, i, &error);
        // The byte count is not queried once the offset lookup has failed; the error alone fails
        // the check.
        const std::uint64_t bytes = error ? 0 : lib.getStrileByteCountWithErr(tiff, i, &error);
        // Written as bytes > size - offset so the sum cannot overflow; offset > size is tested
        // first so the subtraction cannot wrap. With size 1000, offset 900 and 200 bytes, 200 >
        // 100 fails.
        if (error || bytes == 0 || offset > size || bytes > size - offset) {
            std::snprintf(message, messageSize, "%s %u (offset %llu, %llu bytes) lies outside the %llu bytes of data",
                          lib.isTiled(tiff) ? "tile" : "strip", i, static_cast<unsigned long long>(offset),
                          static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(size));
            return false;
        }
    }
    return true;
}

// The general PNG path: libpng converts any bit depth and colour type to 8-bit grey, grey-alpha,
// RGB or RGBA. Any png_error after setjmp lands in the recovery branch.
bool decodePngWithRecovery(const unsigned char* data, std::uint64_t size, DecodedPixels* out, PngErrorState* errors) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, pngError, pngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    PngSource source{data, size, 0};
    // Returns nonzero only on a jump back from pngError. Whatever buffers exist are freed
    // (free(nullptr) does nothing), and both structs are destroyed.
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Rejects an oversized header inside png_read_info, before any buffer is sized from it.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    // bitDepth is reset to 8 so the packing branch below does not apply a second time.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        bitDepth = 8;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    // Turns a transparency chunk into a real alpha channel, so grey becomes grey-alpha and palette
    // or RGB become RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        // Only palette images reach this branch. Their indices are unpacked to one byte before the
        // palette expands them.
        png_set_packing(png);
    }
    // Makes png_read_image run every interlace pass, so the rows end up complete.
    png_set_interlace_handling(png);
    // Applies the transforms to info, so the colour type and row size read below describe the
    // output pixels, not the file's.
    png_read_update_info(png, info);

    colorType = png_get_color_type(png, info);
    PixelFormat format = PixelFormat::NONE;
    int channels = 0;
    // For example, a palette image with a transparency chunk now reads as RGB_ALPHA and becomes
    // RGBA8888 with 4 channels.
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        format = PixelFormat::I8;
        channels = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = PixelFormat::RGB888;
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = PixelFormat::AI88;
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = PixelFormat::RGBA8888;
        channels = 4;
        break;
    default:
        png_error(png, "unsupported colour type");
    }
    const std::uint64_t rowBytes = png_get_rowbytes(png, info);
    const std::uint64_t total = checkedImageBytes(width, height, static_cast<std::uint64_t>(channels));
    // The row pointers must tile the buffer exactly. For 640x480 RGB, rowBytes is 1920 and total
    // is 921600, which matches.
    if (total == 0 || rowBytes * height != total) {
        png_error(png, "image size out of range");
    }
    pixels = static_cast<unsigned char*>(std::malloc(total));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        // rowBytes is 64-bit, so y * rowBytes is computed in 64 bits.
        rows[y] = pixels + y * rowBytes;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    // Both structs are released before the buffer is handed out. From here on, pixels belongs to
    // out.
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    out->pixels = pixels;
    out->size = total;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->format = format;
    out->premultiplied = false;
    return true;
}

// Decodes to 8-bit grey or RGB only. Size and layout checks return directly, while library errors
// jump back to the setjmp.
bool decodeJpegWithRecovery(const unsigned char* data, std::uint64_t size, DecodedPixels* out, JpegErrorState* errors) {
    jpeg_decompress_struct info = {};
    info.err = &errors->manager;
    unsigned char* volatile pixels = nullptr;
    // On a jump back from jpegErrorExit, the message is already set; the decompressor and any
    // pixel buffer are released.
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Checked right after the header, before start_decompress and the allocation that follow.
    if (info.image_width == 0 || info.image_width > kMaxImageSide || info.image_height > kMaxImageSide) {
        std::snprintf(errors->message, sizeof errors->message, "image size %ux%u out of range", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grey stays one channel and every other colour space is asked for RGB. The component check
    // below rejects any output that does not come out as 1 or 3 channels.
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey) {
        info.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&info);
    const std::uint64_t rowBytes =
        std::uint64_t{info.output_width} * static_cast<std::uint64_t>(info.output_components);
    const std::uint64_t total =
        checkedImageBytes(info.output_width, info.output_height, static_cast<std::uint64_t>(info.output_components));
    if (total == 0 || (grey ? info.output_components != 1 : info.output_components != 3)) {
        std::snprintf(errors->message, sizeof errors->message, "unexpected output layout");
        jpeg_destroy_decompress(&info);
        return false;
    }
    pixels = static_cast<unsigned char*>(std::malloc(total));
    if (!pixels) {
        std::snprintf(errors->message, sizeof errors->message, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Stops at the first warning. A damaged image then fails rather than returning the pixels the
    // library made up for the missing data.
    while (info.output_scanline < info.output_height && !errors->damaged) {
        JSAMPROW row = pixels + info.output_scanline * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            break;
        }
    }
    // Read before jpeg_destroy_decompress, as later code only needs these three values.
    const bool complete = info.output_scanline == info.output_height && !errors->damaged;
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!complete) {
        if (errors->message[0] == '\0') {
            std::snprintf(errors->message, sizeof errors->message, "scanlines missing");
        }
        std::free(pixels);
        return false;
    }
    out->pixels = pixels;
    out->size = total;
    out->width = width;
    out->height = height;
    out->format = grey ? PixelFormat::I8 : PixelFormat::RGB888;
    out->premultiplied = false;
    return true;
}

// Writes 8-bit rows without interlacing. A channels value of 4 selects RGBA, and any other value
// is written as RGB with width * channels bytes per row.
bool encodePngWithRecovery(std::FILE* file, const unsigned char* pixels, int width, int height, int channels,
                           PngErrorState* errors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, pngError, pngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // On a jump, only the write struct is destroyed. Bytes already written stay in the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<std::size_t>(y) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Always encodes 3-channel RGB at quality 100. The TRUE passed to jpeg_set_quality keeps
// quantisation values within baseline limits.
bool encodeJpegWithRecovery(std::FILE* file, const unsigned char* pixels, int width, int height,
                            JpegErrorState* errors) {
    jpeg_compress_struct info = {};
    info.err = &errors->manager;
    if (setjmp(errors->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels) + info.next_scanline * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes the remaining data and the end marker. A failed fwrite inside libjpeg's stdio
    // destination reaches jpegErrorExit and the setjmp above.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

// The 8-byte PNG signature is tested first, so non-PNG data never reaches either decoder.
bool decodePng(const unsigned char* data, std::uint64_t size, DecodedPixels* out) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        log("Image: not PNG data");
        return false;
    }
    // Most pictures are plain 8-bit images, decoded whole; the library takes the rest and reports
    // every damage.
    if (decodePlainPng(data, size, out)) {
        return true;
    }
    // Zeroed, so a failure before any libpng message is logged as "out of memory".
    PngErrorState errors{};
    if (!decodePngWithRecovery(data, size, out, &errors)) {
        log("Image: PNG decode failed: %s", errors.message[0] ? errors.message : "out of memory");
        return false;
    }
    return true;
}

// No signature test here: jpeg_read_header rejects non-JPEG data through jpegErrorExit.
bool decodeJpeg(const unsigned char* data, std::uint64_t size, DecodedPixels* out) {
    if (!data || size == 0) {
        log("Image: no JPEG data");
        return false;
    }
    JpegErrorState errors;
    initJpegErrors(&errors);
    if (!decodeJpegWithRecovery(data, size, out, &errors)) {
        log("Image: JPEG decode failed: %s", errors.message);
        return false;
    }
    return true;
}

// Decodes any TIFF libtiff can read into 8-bit RGBA. Each failure path closes the handle and logs
// the first recorded error, or a fixed reason when none was recorded.
bool decodeTiff(const unsigned char* data, std::uint64_t size, DecodedPixels* out) {
    const TiffFunctions* lib = sharedLibrary<TiffFunctions>();
    if (lib == nullptr) {
        log("Image: TIFF decode failed: libtiff is not available");
        return false;
    }
    TiffSource source{data, size, 0, {}};
    TIFFOpenOptions* options = lib->openOptionsAlloc();
    if (!options) {
        log("Image: TIFF decode failed: out of memory");
        return false;
    }
    lib->openOptionsSetErrorHandlerExtR(options, tiffError, &source);
    lib->openOptionsSetWarningHandlerExtR(options, tiffWarning, &source);
    // Caps any single allocation libtiff makes while reading at kMaxImageBytes.
    lib->openOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImageBytes));
    TIFF* tiff = lib->clientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                    tiffMap, tiffUnmap, options);
    lib->openOptionsFree(options);
    if (!tiff) {
        log("Image: TIFF decode failed: %s", source.message[0] ? source.message : "cannot open");
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A missing tag leaves the zero the variable started with.
    lib->getField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    lib->getField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Four bytes per pixel: the RGBA raster needs one 32-bit word for each pixel.
    const std::uint64_t total = checkedImageBytes(width, height, 4);
    if (total == 0) {
        lib->close(tiff);
        log("Image: TIFF decode failed: image size %ux%u out of range", width, height);
        return false;
    }
    // The library reports a damaged directory through the error handler and may still open the file.
    if (source.message[0] == '\0') {
        tiffStrilesInside(*lib, tiff, size, source.message, sizeof source.message);
    }
    if (source.message[0] != '\0') {
        lib->close(tiff);
        log("Image: TIFF decode failed: %s", source.message);
        return false;
    }
    auto* raster = static_cast<std::uint32_t*>(std::malloc(total));
    if (!raster) {
        lib->close(tiff);
        log("Image: TIFF decode failed: out of memory");
        return false;
    }
    // Stop at the first strip or tile that does not decode; any error reported on the way fails too,
    // so no invented pixels come back as an image.
    const int read = lib->readRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1);
    lib->close(tiff);
    if (!read || source.message[0] != '\0') {
        std::free(raster);
        log("Image: TIFF decode failed: %s", source.message[0] ? source.message : "cannot read the pixels");
        return false;
    }
    // The raster holds packed ABGR words; lay them out as R, G, B, A bytes on any byte order.
    auto* bytes = reinterpret_cast<unsigned char*>(raster);
    // Word i is read before bytes 4i to 4i+3, which occupy that same storage, are written. So the
    // conversion runs in place without overwriting anything unread.
    for (std::uint64_t i = 0; i < total / 4; ++i) {
        const std::uint32_t word = raster[i];
        bytes[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(word));
        bytes[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(word));
        bytes[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(word));
        bytes[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(word));
    }
    out->pixels = bytes;
    out->size = total;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->format = PixelFormat::RGBA8888;
    // The RGBA raster read stores colour already multiplied by alpha, so the output is marked
    // premultiplied, unlike the other decoders.
    out->premultiplied = true;
    return true;
}

// Decodes to 8-bit RGBA in a buffer allocated here. The header is read first, so the size is
// checked before allocating.
bool decodeWebp(const unsigned char* data, std::uint64_t size, DecodedPixels* out) {
    const WebpFunctions* lib = sharedLibrary<WebpFunctions>();
    if (lib == nullptr) {
        log("Image: WebP decode failed: libwebp is not available");
        return false;
    }
    WebPDecoderConfig config;
    // Fails when the loaded library does not accept the ABI version this code was compiled
    // against.
    if (!lib->initDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION)) {
        log("Image: WebP decode failed: library version mismatch");
        return false;
    }
    if (lib->getFeaturesInternal(data, size, &config.input, WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK) {
        log("Image: WebP decode failed: bad header");
        return false;
    }
    const auto width = static_cast<std::uint64_t>(config.input.width);
    const auto height = static_cast<std::uint64_t>(config.input.height);
    // Both sides must be positive before checkedImageBytes runs; otherwise total is 0 and the
    // decode fails.
    const std::uint64_t total =
        config.input.width > 0 && config.input.height > 0 ? checkedImageBytes(width, height, 4) : 0;
    if (total == 0) {
        log("Image: WebP decode failed: image size %dx%d out of range", config.input.width, config.input.height);
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(total));
    if (!pixels) {
        log("Image: WebP decode failed: out of memory");
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    // The decoder writes straight into pixels, and freeDecBuffer then releases only memory the
    // library owns. For a width of 300, the stride is 1200 bytes.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = total;
    const VP8StatusCode status = lib->decode(data, size, &config);
    lib->freeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        std::free(pixels);
        log("Image: WebP decode failed: status %d", static_cast<int>(status));
        return false;
    }
    out->pixels = pixels;
    out->size = total;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->format = PixelFormat::RGBA8888;
    out->premultiplied = false;
    return true;
}

// Any libpng error text, or "out of memory" when there is none, is logged; the file is left to the
// caller either way.
bool encodePng(std::FILE* file, const unsigned char* pixels, int width, int height, int channels) {
    PngErrorState errors{};
    if (!encodePngWithRecovery(file, pixels, width, height, channels, &errors)) {
        log("Image: PNG encode failed: %s", errors.message[0] ? errors.message : "out of memory");
        return false;
    }
    return true;
}

// JpegErrorState is not zeroed, so initJpegErrors must set up its message and flag before the
// encode runs.
bool encodeJpeg(std::FILE* file, const unsigned char* pixels, int width, int height) {
    JpegErrorState errors;
    initJpegErrors(&errors);
    if (!encodeJpegWithRecovery(file, pixels, width, height, &errors)) {
        log("Image: JPEG encode failed: %s", errors.message);
        return false;
    }
    return true;
}

} // namespace gale::detail
