#include "platform/views/MovieDecoder.h"

#include "core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>

namespace gale {

namespace {

// FFmpeg reports damaged streams on stderr line by line; the decoder logs one line of its own.
void quietFfmpegOnce() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Time stamps times the time base are not exact (3 x 0.1 > 0.3); a frame due within this counts as due.
constexpr double kTimeSlack = 1e-6;

bool validSide(int side) { return side > 0 && side <= MovieDecoder::kMaxSide; }

} // namespace

struct MovieDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* pending = nullptr; // the next frame, decoded but not yet shown
    int stream = -1;
    double timeBase = 0.0;
    std::int64_t startPts = 0;
    bool hasPending = false;
    bool drained = false; // the demuxer has no more packets and the decoder was told so
    bool ended = false;   // the decoder has given its last frame

    ~Impl() {
        av_frame_free(&pending);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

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

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::string& path) {
    quietFfmpegOnce();
    auto impl = std::make_unique<Impl>();
    // The name is a file path and nothing else: FFmpeg would read "concat:", "http:" and the like as
    // protocols, so the file protocol is named and is the only one allowed.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    const int opened = path.empty() ? -1 : avformat_open_input(&impl->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        impl->format = nullptr;
        log("MovieDecoder: cannot open \"%s\" as a video", path.c_str());
        return nullptr;
    }
    if (avformat_find_stream_info(impl->format, nullptr) < 0) {
        log("MovieDecoder: \"%s\" has no readable streams", path.c_str());
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || !decoder) {
        log("MovieDecoder: \"%s\" has no video stream we can decode", path.c_str());
        return nullptr;
    }
    AVStream* stream = impl->format->streams[impl->stream];
    const AVCodecParameters* params = stream->codecpar;
    if (!validSide(params->width) || !validSide(params->height)) {
        log("MovieDecoder: \"%s\" has a picture of %d x %d, outside 1 to %d", path.c_str(), params->width,
            params->height, kMaxSide);
        return nullptr;
    }
    impl->codec = avcodec_alloc_context3(decoder);
    if (!impl->codec || avcodec_parameters_to_context(impl->codec, params) < 0) {
        log("MovieDecoder: cannot set up the decoder for \"%s\"", path.c_str());
        return nullptr;
    }
    // One thread: frames come out in order with no decoder threads outliving the call.
    impl->codec->thread_count = 1;
    if (avcodec_open2(impl->codec, decoder, nullptr) < 0) {
        log("MovieDecoder: cannot open the decoder for \"%s\"", path.c_str());
        return nullptr;
    }
    impl->packet = av_packet_alloc();
    impl->pending = av_frame_alloc();
    if (!impl->packet || !impl->pending) {
        log("MovieDecoder: out of memory opening \"%s\"", path.c_str());
        return nullptr;
    }
    impl->timeBase = av_q2d(stream->time_base);
    impl->startPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    std::unique_ptr<MovieDecoder> decoderObject(new MovieDecoder(std::move(impl)));
    decoderObject->_width = params->width;
    decoderObject->_height = params->height;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        decoderObject->_duration = static_cast<double>(stream->duration) * decoderObject->_impl->timeBase;
    } else if (decoderObject->_impl->format->duration > 0) {
        decoderObject->_duration = static_cast<double>(decoderObject->_impl->format->duration) / AV_TIME_BASE;
    }
    return decoderObject;
}

MovieDecoder::MovieDecoder(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

MovieDecoder::~MovieDecoder() = default;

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
            log("MovieDecoder: the video stream is damaged; playback ends here");
            impl.ended = true;
            break;
        }
        if (impl.drained) {
            impl.ended = true;
            break;
        }
        if (av_read_frame(impl.format, impl.packet) < 0) {
            avcodec_send_packet(impl.codec, nullptr);
            impl.drained = true;
            continue;
        }
        if (impl.packet->stream_index == impl.stream) {
            // A packet the decoder refuses is dropped; the stream goes on with the next one.
            avcodec_send_packet(impl.codec, impl.packet);
        }
        av_packet_unref(impl.packet);
    }
    return false;
}

bool MovieDecoder::advanceTo(double seconds) {
    Impl& impl = *_impl;
    if (!impl.hasPending && !impl.ended) {
        decodeNext();
    }
    // The first frame shows from the start even when its time stamp is a little later.
    while (impl.hasPending && (_frameTime < 0.0 || impl.pendingTime() <= seconds + kTimeSlack)) {
        const double time = impl.pendingTime();
        impl.scaler = sws_getCachedContext(impl.scaler, _width, _height, static_cast<AVPixelFormat>(impl.pending->format),
                                           _width, _height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!impl.scaler) {
            log("MovieDecoder: cannot convert frames of this video to RGBA");
            impl.ended = true;
            impl.hasPending = false;
            break;
        }
        _pixels.resize(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
        std::uint8_t* planes[4] = {_pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {_width * 4, 0, 0, 0};
        sws_scale(impl.scaler, impl.pending->data, impl.pending->linesize, 0, _height, planes, strides);
        av_frame_unref(impl.pending);
        _frameTime = time;
        decodeNext();
    }
    if (!impl.hasPending && impl.ended) {
        _finished = _frameTime < 0.0 || seconds >= std::max(_duration, _frameTime);
    }
    return _frameTime >= 0.0 && !_finished;
}

bool MovieDecoder::seek(double seconds) {
    Impl& impl = *_impl;
    const double target = std::clamp(seconds, 0.0, _duration > 0.0 ? _duration : seconds);
    const auto timestamp =
        impl.startPts + static_cast<std::int64_t>(target / (impl.timeBase > 0.0 ? impl.timeBase : 1.0));
    if (av_seek_frame(impl.format, impl.stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
        log("MovieDecoder: cannot seek to %.3f s", target);
        return false;
    }
    avcodec_flush_buffers(impl.codec);
    av_frame_unref(impl.pending);
    impl.hasPending = false;
    impl.drained = false;
    impl.ended = false;
    _finished = false;
    _frameTime = -1.0;
    return advanceTo(target);
}

} // namespace gale
