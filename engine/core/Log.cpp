#include "core/Log.h"

#include <cstdio>
#include <utility>

namespace gale {

namespace {
std::function<void(std::string_view)>& logObserver() {
    static std::function<void(std::string_view)> observer;
    return observer;
}
} // namespace

void _log(const char* format, va_list args) {
    char buffer[kMaxLogLength + 3];
    int length = std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    if (length < 0) {
        length = 0;
        buffer[0] = '\0';
    } else if (length > kMaxLogLength) {
        length = kMaxLogLength;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    std::fwrite(buffer, 1, static_cast<size_t>(length) + 1, stdout);
    std::fflush(stdout);
    if (auto& observer = logObserver()) {
        observer(std::string_view(buffer, static_cast<size_t>(length) + 1));
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

namespace detail {
void setLogObserver(std::function<void(std::string_view)> observer) { logObserver() = std::move(observer); }
} // namespace detail

} // namespace gale
