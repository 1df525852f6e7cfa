/*
 * Writes RGBA8 pixels as a PNG by encoding into a sibling file named path plus ".tmp", then
 * renaming it over the target only when encoding, flushing and closing all succeeded. writePng
 * checks its inputs, makes the parent folders, opens the temporary file and hands it to writeRows,
 * which drives libpng from the header to the end. Any failure removes the temporary file and logs
 * one line.
 */
#include "platform/linux/internal/PngWriter.h"

#include "core/Log.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace gale::detail {

namespace {

// Deleter for the unique_ptr below, so any exit from the scope closes the file; a null handle is
// skipped.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) {
            std::fclose(file);
        }
    }
};

// libpng reports errors through longjmp; everything it touches below is plain data.
bool writeRows(std::FILE* file, const std::uint8_t* rgba, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Row pointers into the caller's buffer, each width*4 bytes past the previous: for width 3,
    // row 2 starts at byte 24. The const is cast away only because libpng's write API takes
    // non-const rows.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
    }
    // libpng longjmps back here when any call below raises an error; both structs are then
    // destroyed and the write counts as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0 || path.empty()) {
        log("PNG: [%s] nothing to write", path.c_str());
        return false;
    }
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
    }
    const std::string temporary = path + ".tmp";
    bool written = false;
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
        if (file) {
            // Success needs both the encoding and a flush of stdio's buffer, so a write error in
            // buffered data is not missed.
            written = writeRows(file.get(), rgba, width, height) && std::fflush(file.get()) == 0;
        }
        // The file is released from the deleter and closed here, because a failing fclose can also
        // mean lost data and must count as failure.
        if (file && std::fclose(file.release()) != 0) {
            written = false;
        }
    }
    // Only a fully written file is renamed over the target; otherwise the target keeps its old
    // contents.
    if (written) {
        std::filesystem::rename(temporary, target, error);
        written = !error;
    }
    if (!written) {
        std::filesystem::remove(temporary, error);
        log("PNG: [%s] Failed to write file", path.c_str());
    }
    return written;
}

} // namespace gale::detail
