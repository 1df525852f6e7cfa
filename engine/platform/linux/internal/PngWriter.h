// PngWriter - writes RGBA8 pixels to a PNG file with libpng (frame captures of the program).
#pragma once

#include <cstdint>
#include <string>

namespace gale::detail {

/// Writes `width` x `height` RGBA8 pixels, top row first, to `path` (written to a temporary file
/// and renamed). False, logged, on failure; a file already at `path` is then left as it was.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height);

} // namespace gale::detail
