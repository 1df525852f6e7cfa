#include "core/StringUtils.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace gale {
namespace utils {

double atof(const char* text) {
    if (!text) {
        return 0.0;
    }
    constexpr size_t kBufferSize = 256;
    char buffer[kBufferSize + 1];
    std::strncpy(buffer, text, kBufferSize);
    buffer[kBufferSize] = '\0';
    // Keep at most seven digits after the point, so the parse is stable across platforms.
    if (char* dot = std::strchr(buffer, '.'); dot && dot - buffer < static_cast<std::ptrdiff_t>(kBufferSize - 8)) {
        dot[8] = '\0';
    }
    return std::atof(buffer);
}

} // namespace utils
} // namespace gale
