// MovieDecoder - a video file or http stream decoded with FFmpeg: pictures into RGBA frames, one after
// another in presentation order, and sound into 16-bit stereo at 44100 Hz. It lives in the video module
// (loaded on the first video) and in the tools that test it; no engine library links it. Not
// thread-safe: one owner, one thread (the video's own, in the module).
#pragma once

#include <atomic>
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

    /// Sound is decoded into interleaved stereo at this rate.
    static constexpr int kAudioRate = 44100;
    /// Sound decoded but not taken is kept up to this many seconds, the oldest dropped first.
    static constexpr double kMaxAudioSeconds = 4.0;

    enum class Source { FILE, NETWORK };

    /// Opens a file path, or with NETWORK an http or https URL (nothing else: no other protocol is
    /// allowed), and its best video stream and best sound stream. Null, with one log line, when the
    /// source is missing, not a URL, not a video FFmpeg can read, has no decodable picture stream, or a
    /// side is out of range. `abort`, when given, makes a blocked open or read give up once it is set.
    static std::unique_ptr<MovieDecoder> open(const std::string& path, Source source = Source::FILE,
                                              const std::atomic<bool>* abort = nullptr);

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
    /// Decodes the next picture, whatever its time, into pixels() and frameTime(); false at the end of
    /// the stream (finished() then holds) or on a decoding error.
    bool readFrame();

    bool hasAudio() const;
    /// Moves the sound decoded so far into `samples` (interleaved stereo) and answers the time of its
    /// first sample; `samples` is left empty when there is none.
    double takeAudio(std::vector<std::int16_t>& samples);
    /// True once the stream ended short of its end: a read error (a server that closed mid-stream) or
    /// a last picture well before the length the container gives (a truncated file).
    bool endedEarly() const { return _endedEarly; }

    /// The current frame: width x height x 4 bytes, RGBA, rows top first. Empty before the first
    /// decoded frame.
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    /// Presentation time of the current frame in seconds; negative before the first frame.
    double frameTime() const { return _frameTime; }
    /// True once the stream has no more frames.
    bool finished() const { return _finished; }

    /// FFmpeg's objects, kept out of this header.
    struct Impl;

private:
    explicit MovieDecoder(std::unique_ptr<Impl> impl);
    /// Decodes the next frame into the pending slot; false at the end or on an error.
    bool decodeNext();
    /// Converts the pending frame into pixels() and decodes the one after it.
    bool showPending();
    void decodeAudioPacket();
    void noteEnd(bool readError);

    std::unique_ptr<Impl> _impl;
    int _width = 0;
    int _height = 0;
    double _duration = 0.0;
    std::vector<std::uint8_t> _pixels;
    double _frameTime = -1.0;
    bool _finished = false;
    bool _endedEarly = false;
    double _frameInterval = 0.0;
};

} // namespace gale
