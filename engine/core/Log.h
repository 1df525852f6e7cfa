// Log - the engine's printf-style log line. One call gives one line: control characters, line
// separators and bytes that are not UTF-8 are shown escaped, so text from a file or a reply cannot
// start a line of its own. A line is cut at 16,381 characters, gets a newline and goes to standard
// output, then to the console the director installed, if any. RepeatedLog keeps a failure that can
// recur every frame to a few lines. Depends on nothing but the C library.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gale {

/// Formats one line (at most 16,381 characters, shown as escapeLogText shows it), appends "\n" and
/// writes it to standard output.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _log(const char* format, va_list args);

/// For a library's text of several lines (a driver's info log, a parser's errors): logs "head: text"
/// when the text is one line, else "head:" and then each line of the text as a line of its own,
/// indented by two spaces. Blank lines and the text's leading and trailing breaks are left out.
void logLines(std::string_view head, std::string_view text);

/// `text` as a log line shows it: the C0 controls and DEL as "\n", "\r", "\t" or "\x1b", the C1
/// controls and U+2028, U+2029 as "\u0085", and each byte that is not part of UTF-8 as "\xff"; all
/// else as it stands. A backslash is not doubled: it cannot break a line, and lines the system
/// defines keep their text. For outside text written to a stream beside the log.
std::string escapeLogText(std::string_view text);

/// Longest text a log line keeps before its newline.
constexpr int kMaxLogLength = 16 * 1024 - 3;

/// One failure that may recur every frame, as a batch node that cannot grow its atlas. Its first
/// occurrence is logged as it stands; later ones only at the 2nd, 4th, 8th, ... occurrence, as the same
/// line followed by " (N times so far)". A stuck failure thus costs a line per doubling, not one a
/// frame. Keep one where the failure is found (a member, or a static for a free function). Any thread.
class RepeatedLog {
public:
    RepeatedLog() = default;
    RepeatedLog(const RepeatedLog&) = delete;
    RepeatedLog& operator=(const RepeatedLog&) = delete;

    /// Counts one occurrence and logs it when its count is 1 or a power of two.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Occurrences so far, logged or not.
    std::uint64_t count() const { return _count.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> _count{0};
};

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
