// MovieDecoder - the picture stream of a video file decoded with FFmpeg into RGBA frames, one after
// another in presentation order. The video view's Linux player uploads the current frame into a
// texture drawn at the view's frame; sound is not decoded. Not thread-safe: one owner, one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gale {

class MovieDecoder {
public:
    /// Pictures wider or taller than this are refused: a video view never needs more, and a lying
    /// header must not make us allocate for it.
    static constexpr int kMaxSide = 4096;

    /// Opens the file and its best video stream. Null, with one log line, when the file is missing,
    /// not a video FFmpeg can read, has no decodable picture stream, or a side is out of range.
    static std::unique_ptr<MovieDecoder> open(const std::string& path);

    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    /// Length in seconds; 0 when the container does not say.
    double duration() const { return _duration; }

    /// Decodes forward until the current frame is the last one shown at or before `seconds`.
    /// True when a frame is available; false at the end of the stream (finished() then holds) or
    /// on a decoding error. Asking for an earlier time than the current frame changes nothing.
    bool advanceTo(double seconds);
    /// Restarts decoding at the frame shown at `seconds` (clamped to 0 and the duration).
    bool seek(double seconds);

    /// The current frame: width x height x 4 bytes, RGBA, rows top first. Empty before the first
    /// decoded frame.
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    /// Presentation time of the current frame in seconds; negative before the first frame.
    double frameTime() const { return _frameTime; }
    /// True once the stream has no more frames.
    bool finished() const { return _finished; }

private:
    struct Impl;
    explicit MovieDecoder(std::unique_ptr<Impl> impl);
    /// Decodes the next frame into the pending slot; false at the end or on an error.
    bool decodeNext();

    std::unique_ptr<Impl> _impl;
    int _width = 0;
    int _height = 0;
    double _duration = 0.0;
    std::vector<std::uint8_t> _pixels;
    double _frameTime = -1.0;
    bool _finished = false;
};

} // namespace gale
