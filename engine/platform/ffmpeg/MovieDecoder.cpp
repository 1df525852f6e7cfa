/*
 * Wraps FFmpeg's demuxer, picture and sound decoders, scaler and resampler behind MovieDecoder.
 * open builds an Impl step by step and returns null at the first failure, and the Impl's
 * destructor releases whatever was made. decodeNext pulls packets, feeds picture packets to the
 * video decoder, and sends sound packets straight through the resampler into a buffer that
 * takeAudio empties. The next decoded frame waits in the pending slot, so advanceTo can check its
 * time before showPending converts it to RGBA, and seek flushes both decoders and resets every end
 * flag before decoding forward.
 */
#include "platform/ffmpeg/MovieDecoder.h"

#include "platform/ffmpeg/DecoderLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <mutex>

namespace gale {

namespace {

// FFmpeg reports damaged streams on stderr line by line; the decoder logs one line of its own.
void quietFfmpegOnce() {
    // FFmpeg's log level is global, so the first open silences it for the whole process.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Time stamps times the time base are not exact (3 x 0.1 > 0.3); a frame due within this counts as due.
constexpr double kTimeSlack = 1e-6;

// Accepts sides 1 to kMaxSide; a zero or negative size from a missing header fails too.
bool validSide(int side) { return side > 0 && side <= MovieDecoder::kMaxSide; }

// FFmpeg polls this during blocking opens and reads; a nonzero answer once the flag is set makes
// the pending I/O give up with an error.
int interrupted(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

bool isHttpUrl(const std::string& url) {
    std::string scheme;
    for (char c : url.substr(0, url.find(':'))) {
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t colon = url.find("://");
    return colon != std::string::npos && colon == scheme.size() && url.size() > colon + 3 &&
           (scheme == "http" || scheme == "https") && url.find_first_of(" \t\r\n") == std::string::npos;
}

// A read that waits longer than this for the server ends the stream (microseconds).
constexpr const char* kNetworkTimeout = "15000000";

} // namespace

// Fields start null or -1, so an Impl dropped half-built on any failure path in open frees only
// what was already made.
struct MovieDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* pending = nullptr; // the next frame, decoded but not yet shown
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* audioFrame = nullptr;
    int audioStream = -1;
    // Sound timestamps minus audioStartPts, times this, give seconds measured the same way as
    // picture times from startPts.
    double audioTimeBase = 0.0;
    std::int64_t audioStartPts = 0;
    std::vector<std::int16_t> audio; // decoded stereo sound not yet taken
    double audioStart = 0.0;         // time of audio's first sample
    int stream = -1;
    double timeBase = 0.0;
    std::int64_t startPts = 0;
    bool hasPending = false;
    bool drained = false; // the demuxer has no more packets and the decoder was told so
    bool ended = false;   // the decoder has given its last frame

    ~Impl() {
        av_frame_free(&pending);
        av_frame_free(&audioFrame);
        swr_free(&resampler);
        avcodec_free_context(&audioCodec);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Prefers the best-effort timestamp, then the raw pts, else 0; with pts 3003, startPts 0 and a
    // time base of 1/30000 the frame is due at 0.1001 s.
    double pendingTime() const {
        std::int64_t pts = pending->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            pts = pending->pts;
        }
        if (pts == AV_NOPTS_VALUE) {
            return 0.0;
        }
        return static_cast<double>(pts - startPts) * timeBase;
    }
};

namespace {

// Sets up the sound stream's decoder and its conversion to 16-bit stereo at kAudioRate; a stream that
// cannot be decoded leaves the video silent.
void openAudio(MovieDecoder::Impl& impl) {
    const AVCodec* decoder = nullptr;
    // Passing impl.stream as the related stream asks for the sound belonging to the chosen picture
    // stream, so open must choose that first.
    const int index = av_find_best_stream(impl.format, AVMEDIA_TYPE_AUDIO, -1, impl.stream, &decoder, 0);
    // No sound stream at all returns without a log line; the video is simply silent.
    if (index < 0 || !decoder) {
        return;
    }
    AVStream* stream = impl.format->streams[index];
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 || codec->sample_rate <= 0 ||
        codec->ch_layout.nb_channels <= 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        decoderLog("MovieDecoder: the sound stream cannot be decoded; the video plays silent");
        return;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    // Converts whatever layout, sample format and rate the stream has into interleaved 16-bit
    // stereo at kAudioRate.
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, MovieDecoder::kAudioRate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        decoderLog("MovieDecoder: the sound stream cannot be converted; the video plays silent");
        return;
    }
    impl.audioFrame = av_frame_alloc();
    if (!impl.audioFrame) {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        return;
    }
    // Fields are set only after every step succeeded, so audioStream >= 0, which hasAudio and
    // decodeNext test, means the codec, resampler and frame all exist.
    impl.audioCodec = codec;
    impl.resampler = resampler;
    impl.audioStream = index;
    impl.audioTimeBase = av_q2d(stream->time_base);
    impl.audioStartPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
}

} // namespace

// Any failure returns null with one log line, and the destructor of the local Impl closes whatever
// was already opened.
std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::string& path, Source source,
                                                 const std::atomic<bool>* abort) {
    quietFfmpegOnce();
    auto impl = std::make_unique<Impl>();
    // Tested before the empty path, so an empty NETWORK source is reported as not a URL.
    if (source == Source::NETWORK && !isHttpUrl(path)) {
        decoderLog("MovieDecoder: \"%s\" is not an http or https URL", path.c_str());
        return nullptr;
    }
    if (path.empty()) {
        decoderLog("MovieDecoder: no file or URL to open as a video");
        return nullptr;
    }
    impl->format = avformat_alloc_context();
    if (!impl->format) {
        decoderLog("MovieDecoder: out of memory opening \"%s\"", path.c_str());
        return nullptr;
    }
    // Installed before avformat_open_input so the open itself, and every later read, can be broken
    // off through the flag.
    if (abort) {
        impl->format->interrupt_callback.callback = interrupted;
        impl->format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    }
    // A file name is a path and nothing else: FFmpeg would read "concat:", "http:" and the like as
    // protocols, so the file protocol is named and is the only one allowed. A stream may use http
    // (and https) over tcp and nothing more, and gives up on a server silent for too long.
    AVDictionary* options = nullptr;
    std::string url;
    if (source == Source::NETWORK) {
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        av_dict_set(&options, "rw_timeout", kNetworkTimeout, 0);
        url = path;
    } else {
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        url = "file:" + path;
    }
    const int opened = avformat_open_input(&impl->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        impl->format = nullptr; // freed by the failed open
        decoderLog("MovieDecoder: cannot open \"%s\" as a video", path.c_str());
        return nullptr;
    }
    if (avformat_find_stream_info(impl->format, nullptr) < 0) {
        decoderLog("MovieDecoder: \"%s\" has no readable streams", path.c_str());
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || !decoder) {
        decoderLog("MovieDecoder: \"%s\" has no video stream we can decode", path.c_str());
        return nullptr;
    }
    AVStream* stream = impl->format->streams[impl->stream];
    const AVCodecParameters* params = stream->codecpar;
    if (!validSide(params->width) || !validSide(params->height)) {
        decoderLog("MovieDecoder: \"%s\" has a picture of %d x %d, outside 1 to %d", path.c_str(), params->width,
            params->height, kMaxSide);
        return nullptr;
    }
    impl->codec = avcodec_alloc_context3(decoder);
    if (!impl->codec || avcodec_parameters_to_context(impl->codec, params) < 0) {
        decoderLog("MovieDecoder: cannot set up the decoder for \"%s\"", path.c_str());
        return nullptr;
    }
    // One thread: frames come out in order with no decoder threads outliving the call.
    impl->codec->thread_count = 1;
    if (avcodec_open2(impl->codec, decoder, nullptr) < 0) {
        decoderLog("MovieDecoder: cannot open the decoder for \"%s\"", path.c_str());
        return nullptr;
    }
    impl->packet = av_packet_alloc();
    impl->pending = av_frame_alloc();
    if (!impl->packet || !impl->pending) {
        decoderLog("MovieDecoder: out of memory opening \"%s\"", path.c_str());
        return nullptr;
    }
    impl->timeBase = av_q2d(stream->time_base);
    impl->startPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Runs after impl->stream is set, since the sound stream is chosen relative to it.
    openAudio(*impl);
    const AVRational rate = av_guess_frame_rate(impl->format, stream, nullptr);

    std::unique_ptr<MovieDecoder> decoderObject(new MovieDecoder(std::move(impl)));
    decoderObject->_width = params->width;
    decoderObject->_height = params->height;
    // A guessed rate of 30000/1001 gives about 0.0334 s between frames; an unknown rate gives 0,
    // which only narrows the cut-short check in readFrame.
    decoderObject->_frameInterval = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
    // From the picture stream in its ticks, else from the container in AV_TIME_BASE units
    // (microseconds); with neither the duration stays 0.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        decoderObject->_duration = static_cast<double>(stream->duration) * decoderObject->_impl->timeBase;
    } else if (decoderObject->_impl->format->duration > 0) {
        decoderObject->_duration = static_cast<double>(decoderObject->_impl->format->duration) / AV_TIME_BASE;
    }
    return decoderObject;
}

MovieDecoder::MovieDecoder(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

MovieDecoder::~MovieDecoder() = default;

// Loops until a frame of the opening size comes out; on EAGAIN it reads one packet for the right
// decoder, and at the end of reading sends the null packet that flushes the decoder and sets
// drained, so the next EAGAIN ends the stream. Callers read the outcome from hasPending.
bool MovieDecoder::decodeNext() {
    Impl& impl = *_impl;
    impl.hasPending = false;
    while (!impl.ended) {
        const int received = avcodec_receive_frame(impl.codec, impl.pending);
        if (received == 0) {
            if (impl.pending->width != _width || impl.pending->height != _height) {
                // A picture of another size mid-stream: skipped, the view keeps one size.
                av_frame_unref(impl.pending);
                continue;
            }
            impl.hasPending = true;
            return true;
        }
        if (received == AVERROR_EOF) {
            impl.ended = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            decoderLog("MovieDecoder: the video stream is damaged; playback ends here");
            impl.ended = true;
            break;
        }
        if (impl.drained) {
            impl.ended = true;
            break;
        }
        const int read = av_read_frame(impl.format, impl.packet);
        if (read < 0) {
            // Only a failure other than plain end of file, or an error left on the I/O context,
            // counts as breaking off; a clean end is judged later in readFrame.
            noteEnd(read != AVERROR_EOF || (impl.format->pb && impl.format->pb->error < 0));
            avcodec_send_packet(impl.codec, nullptr);
            impl.drained = true;
            continue;
        }
        if (impl.packet->stream_index == impl.stream) {
            // A packet the decoder refuses is dropped; the stream goes on with the next one.
            avcodec_send_packet(impl.codec, impl.packet);
        } else if (impl.packet->stream_index == impl.audioStream && impl.audioStream >= 0) {
            // Sound is decoded as its packets pass, so it gathers while pictures are read.
            decodeAudioPacket();
        }
        av_packet_unref(impl.packet);
    }
    return false;
}

void MovieDecoder::decodeAudioPacket() {
    Impl& impl = *_impl;
    if (avcodec_send_packet(impl.audioCodec, impl.packet) < 0) {
        return; // a damaged sound packet is a moment of silence
    }
    while (avcodec_receive_frame(impl.audioCodec, impl.audioFrame) == 0) {
        // The start time is taken only from the first frame after the buffer was emptied; later
        // frames are appended behind it.
        if (impl.audio.empty()) {
            std::int64_t pts = impl.audioFrame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                pts = impl.audioFrame->pts;
            }
            if (pts != AV_NOPTS_VALUE) {
                impl.audioStart = static_cast<double>(pts - impl.audioStartPts) * impl.audioTimeBase;
            }
        }
        // swr_get_out_samples bounds the output frames, including any held in the resampler; the
        // buffer grows by that many stereo pairs, then shrinks to what swr_convert wrote, or back
        // to its old size on an error.
        const int room = swr_get_out_samples(impl.resampler, impl.audioFrame->nb_samples);
        if (room > 0) {
            const std::size_t used = impl.audio.size();
            impl.audio.resize(used + static_cast<std::size_t>(room) * 2);
            auto* out = reinterpret_cast<std::uint8_t*>(impl.audio.data() + used);
            const int made = swr_convert(impl.resampler, &out, room,
                                         const_cast<const std::uint8_t**>(impl.audioFrame->extended_data),
                                         impl.audioFrame->nb_samples);
            impl.audio.resize(used + static_cast<std::size_t>(std::max(made, 0)) * 2);
        }
        av_frame_unref(impl.audioFrame);
    }
    // Nobody took the sound (a caller that wants pictures only): keep the latest seconds.
    const auto limit = static_cast<std::size_t>(kMaxAudioSeconds * kAudioRate) * 2;
    // The limit is 4.0 × 44100 × 2 = 352800 samples; at 352900, 100 samples (50 stereo frames) are
    // dropped and audioStart moves on by 50/44100 s.
    if (impl.audio.size() > limit) {
        const std::size_t drop = impl.audio.size() - limit;
        impl.audio.erase(impl.audio.begin(), impl.audio.begin() + static_cast<std::ptrdiff_t>(drop));
        impl.audioStart += static_cast<double>(drop / 2) / kAudioRate;
    }
}

bool MovieDecoder::hasAudio() const { return _impl->audioStream >= 0; }

// Clearing first means the caller's emptied buffer becomes the new sound buffer after the swap;
// audioStart then moves past what was taken, 882 samples being 441 frames or 0.01 s.
double MovieDecoder::takeAudio(std::vector<std::int16_t>& samples) {
    samples.clear();
    samples.swap(_impl->audio);
    const double start = _impl->audioStart;
    _impl->audioStart += static_cast<double>(samples.size() / 2) / kAudioRate;
    return start;
}

// A clean end of file sets nothing here.
void MovieDecoder::noteEnd(bool readError) {
    if (readError) {
        decoderLog("MovieDecoder: the stream broke off before its end");
        _endedEarly = true;
    }
}

// Reads the time before the frame is released, converts it at the same size into packed RGBA rows
// of width × 4 bytes, then decodes the following frame so hasPending and pendingTime describe what
// comes next.
bool MovieDecoder::showPending() {
    Impl& impl = *_impl;
    const double time = impl.pendingTime();
    impl.scaler = sws_getCachedContext(impl.scaler, _width, _height, static_cast<AVPixelFormat>(impl.pending->format),
                                       _width, _height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!impl.scaler) {
        decoderLog("MovieDecoder: cannot convert frames of this video to RGBA");
        impl.ended = true;
        impl.hasPending = false;
        return false;
    }
    _pixels.resize(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
    std::uint8_t* planes[4] = {_pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {_width * 4, 0, 0, 0};
    sws_scale(impl.scaler, impl.pending->data, impl.pending->linesize, 0, _height, planes, strides);
    av_frame_unref(impl.pending);
    _frameTime = time;
    decodeNext();
    return true;
}

bool MovieDecoder::readFrame() {
    Impl& impl = *_impl;
    if (!impl.hasPending && !impl.ended) {
        decodeNext();
    }
    if (impl.hasPending && showPending()) {
        return true;
    }
    // Runs once per end, since seek clears _finished. With a 10 s duration and frames 0.04 s
    // apart, a last frame at 9.96 s gives 10.09 s, not short; one at 8.0 s gives 8.13 s, so the
    // video counts as cut.
    if (!_finished) {
        _finished = true;
        // A last picture well short of the container's length: the file or stream was cut.
        if (!_endedEarly && _duration > 0.0 && _frameTime + 2.0 * _frameInterval + 0.05 < _duration) {
            decoderLog("MovieDecoder: the video ends at %.2f s of %.2f s; it was cut short", _frameTime, _duration);
            _endedEarly = true;
        }
    }
    return false;
}

// Shows frames while the pending one is due, stopping on the last frame at or before seconds and
// leaving the first later frame pending.
bool MovieDecoder::advanceTo(double seconds) {
    Impl& impl = *_impl;
    if (!impl.hasPending && !impl.ended) {
        decodeNext();
    }
    // The first frame shows from the start even when its time stamp is a little later.
    while (impl.hasPending && (_frameTime < 0.0 || impl.pendingTime() <= seconds + kTimeSlack)) {
        if (!showPending()) {
            break;
        }
    }
    if (!impl.hasPending && impl.ended) {
        // With a 10 s duration and a last frame at 9.96 s, asking for 9.98 s still plays; 10.0 s
        // is finished, as is a stream that never showed a frame.
        _finished = _frameTime < 0.0 || seconds >= std::max(_duration, _frameTime);
    }
    return _frameTime >= 0.0 && !_finished;
}

bool MovieDecoder::seek(double seconds) {
    Impl& impl = *_impl;
    // With no known duration the upper bound is the requested time itself.
    const double target = std::clamp(seconds, 0.0, _duration > 0.0 ? _duration : seconds);
    const auto timestamp =
        impl.startPts + static_cast<std::int64_t>(target / (impl.timeBase > 0.0 ? impl.timeBase : 1.0));
    // BACKWARD lands on a key frame at or before the target; advanceTo then decodes forward to the
    // target frame.
    if (av_seek_frame(impl.format, impl.stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
        decoderLog("MovieDecoder: cannot seek to %.3f s", target);
        return false;
    }
    avcodec_flush_buffers(impl.codec);
    if (impl.audioCodec) {
        avcodec_flush_buffers(impl.audioCodec);
    }
    // Drain, end and cut flags restart so a stream that had ended can be read again from the new
    // position.
    impl.audio.clear();
    av_frame_unref(impl.pending);
    impl.hasPending = false;
    impl.drained = false;
    impl.ended = false;
    _finished = false;
    _endedEarly = false;
    // A negative frame time makes advanceTo show the first frame reached even when it lies a
    // little past the target.
    _frameTime = -1.0;
    return advanceTo(target);
}

} // namespace gale
