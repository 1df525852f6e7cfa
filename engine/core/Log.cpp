#include "core/Log.h"

#include "core/Services.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace gale {

namespace {
std::function<void(std::string_view)>& logObserver() {
    static std::function<void(std::string_view)> observer;
    return observer;
}
std::atomic<LogSink*> g_sink{nullptr};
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
    if (LogSink* sink = g_sink.load(std::memory_order_acquire)) {
        sink->log(buffer);
    }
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

void RepeatedLog::log(const char* format, ...) {
    const std::uint64_t count = _count.fetch_add(1, std::memory_order_relaxed) + 1;
    if ((count & (count - 1)) != 0) {
        return; // not a power of two
    }
    char buffer[kMaxLogLength + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        buffer[0] = '\0';
    }
    if (count == 1) {
        gale::log("%s", buffer);
    } else {
        gale::log("%s (%llu times so far)", buffer, static_cast<unsigned long long>(count));
    }
}

namespace detail {
void setLogSink(LogSink* sink) {
    // Read from any thread through the atomic; listed as a borrowed service so that the end of the
    // run finds it gone.
    g_sink.store(sink, std::memory_order_release);
    if (sink) {
        Services::enter("LogSink", [] { setLogSink(nullptr); });
    } else {
        Services::leave("LogSink");
    }
}
void setLogObserver(std::function<void(std::string_view)> observer) { logObserver() = std::move(observer); }
} // namespace detail

} // namespace gale
