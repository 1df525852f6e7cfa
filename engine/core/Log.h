// Log - the engine's printf-style log line. A line is cut at 16,381 characters, gets a newline and
// goes to standard output, then to the console the director installed, if any. Depends on nothing but
// the C library.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

namespace gale {

/// Formats one line (at most 16,381 characters), appends "\n" and writes it to standard output.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _log(const char* format, va_list args);

/// Longest text a log line keeps before its newline.
constexpr int kMaxLogLength = 16 * 1024 - 3;

/// Where log lines go after standard output: the director's console implements it. Never owned by
/// the log.
class LogSink {
public:
    /// One line with its newline. May be called from any thread that logs.
    virtual void log(const char* text) = 0;

protected:
    ~LogSink() = default;
};

namespace detail {
/// Installs the sink every line is offered to (null: none). Whoever installs one removes it before
/// it goes, so a line logged after that reaches no sink and creates nothing.
void setLogSink(LogSink* sink);
/// One seam for observers of log lines (the console, tests). The observer sees each line with its
/// newline; pass an empty function to remove it. Not thread-safe: set it on the main thread.
void setLogObserver(std::function<void(std::string_view)> observer);
} // namespace detail

} // namespace gale
