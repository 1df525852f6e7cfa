#include "core/Log.h"

#include "core/ConvertUTF.h"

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

// One character of a text: its bytes, its code point, and whether a line shows it escaped.
struct Unit {
    std::size_t size;
    char32_t code; // the byte itself for one that starts no well-formed sequence
    bool escaped;
};

// The character at `text[i]`: a whole well-formed UTF-8 sequence, or a byte that starts none (a stray
// continuation, a cut or overlong sequence, a surrogate), which is escaped on its own.
Unit unitAt(const unsigned char* text, std::size_t length, std::size_t i) {
    char32_t code = 0;
    const int size = decodeUTF8Sequence(text + i, text + length, code);
    if (size == 0) {
        return {1, text[i], true};
    }
    return {static_cast<std::size_t>(size), code, isControlOrLineSeparator(code)};
}

// Appends `text` escaped to `out`, up to `limit` bytes in all; an escape or a character that does
// not fit is left out whole.
void appendEscaped(std::string& out, const unsigned char* text, std::size_t length, std::size_t limit) {
    char shown[8];
    for (std::size_t i = 0; i < length;) {
        const Unit unit = unitAt(text, length, i);
        const char* bytes = reinterpret_cast<const char*>(text + i);
        std::size_t size = unit.size;
        if (unit.escaped) {
            const unsigned char c = text[i];
            if (c == '\n' || c == '\r' || c == '\t') {
                shown[0] = '\\';
                shown[1] = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
                size = 2;
            } else if (unit.size == 1) {
                size = static_cast<std::size_t>(std::snprintf(shown, sizeof shown, "\\x%02x", c));
            } else { // two or three bytes: U+0080 to U+009F, U+2028, U+2029
                size = static_cast<std::size_t>(
                    std::snprintf(shown, sizeof shown, "\\u%04x", static_cast<unsigned>(unit.code)));
            }
            bytes = shown;
        }
        if (out.size() + size > limit) {
            return;
        }
        out.append(bytes, size);
        i += unit.size;
    }
}

// The bytes of a text cut at `length` that end before a character the cut split.
std::size_t wholeCharacters(const char* text, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && length - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xc0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return length;
    }
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t needs = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 1;
    return needs > length - (start - 1) ? start - 1 : length;
}
} // namespace

std::string escapeLogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), std::string::npos);
    return out;
}

void _log(const char* format, va_list args) {
    char buffer[kMaxLogLength + 3];
    int length = std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    if (length < 0) {
        length = 0;
        buffer[0] = '\0';
    } else if (length > kMaxLogLength) {
        length = static_cast<int>(wholeCharacters(buffer, kMaxLogLength));
    }
    // Most lines hold nothing to escape and are written from the buffer as they are; only a line that
    // does is copied.
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    std::size_t size = static_cast<std::size_t>(length);
    bool clean = true;
    for (std::size_t i = 0; clean && i < size;) {
        const Unit unit = bytes[i] >= 0x20 && bytes[i] < 0x7f ? Unit{1, bytes[i], false} : unitAt(bytes, size, i);
        clean = !unit.escaped;
        i += unit.size;
    }
    std::string escaped;
    const char* line = buffer;
    if (clean) {
        buffer[size] = '\n';
        buffer[size + 1] = '\0';
    } else {
        escaped.reserve(size + 32);
        appendEscaped(escaped, bytes, size, kMaxLogLength);
        size = escaped.size();
        escaped += '\n';
        line = escaped.c_str();
    }
    std::fwrite(line, 1, size + 1, stdout);
    std::fflush(stdout);
    if (LogSink* sink = g_sink.load(std::memory_order_acquire)) {
        sink->log(line);
    }
    if (auto& observer = logObserver()) {
        observer(std::string_view(line, size + 1));
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    _log(format, args);
    va_end(args);
}

void logLines(std::string_view head, std::string_view text) {
    const std::size_t first = text.find_first_not_of("\r\n");
    text = first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of("\r\n") + 1 - first);
    const int headSize = static_cast<int>(head.size());
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        log("%.*s%s%.*s", headSize, head.data(), text.empty() ? "" : ": ", static_cast<int>(text.size()), text.data());
        return;
    }
    log("%.*s:", headSize, head.data());
    for (std::size_t start = 0; start != std::string_view::npos;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        log("  %.*s", static_cast<int>(line.size()), line.data());
        start = text.find_first_not_of("\r\n", end);
    }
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
    // Read from any thread through the atomic.
    g_sink.store(sink, std::memory_order_release);
}
void setLogObserver(std::function<void(std::string_view)> observer) { logObserver() = std::move(observer); }
} // namespace detail

} // namespace gale
