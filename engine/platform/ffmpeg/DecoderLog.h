// DecoderLog - where the video decoder's failure lines go. The decoder lives in a module that links no
// engine library, so its owner hands it a sink (the engine's log, through the module's interface);
// without one the lines go to standard error.
#pragma once

namespace gale {

using DecoderLogSink = void (*)(const char* line);

/// Sends later lines to `sink` (null: standard error). Process-wide, set before the first video.
void setDecoderLogSink(DecoderLogSink sink);
/// One line, printf-style, without a trailing newline.
void decoderLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace gale
