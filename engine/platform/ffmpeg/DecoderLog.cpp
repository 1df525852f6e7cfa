/*
 * Formats each decoder line into a fixed buffer and passes it to the process-wide sink, or to
 * standard error when none is set; the atomic lets the sink be swapped while other threads log.
 */
#include "platform/ffmpeg/DecoderLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace gale {

namespace {
std::atomic<DecoderLogSink> gSink{nullptr};
}

void setDecoderLogSink(DecoderLogSink sink) { gSink = sink; }

void decoderLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (DecoderLogSink sink = gSink.load()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line);
    }
}

} // namespace gale
