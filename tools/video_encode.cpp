// Writes the video fixture: 20 frames of 64 x 48 at 10 frames per second, MPEG-4 part 2 in AVI.
// Top half: red on the left, blue on the right. Bottom half: black with a white bar 8 pixels wide
// that moves 2 pixels right per frame, so later frames differ from earlier ones. Bit-exact flags
// keep the output the same on every run. With --sound the file also has a sound track: a 440 Hz tone
// at half scale, 16-bit stereo PCM at 44100 Hz, interleaved with the pictures a tenth of a second at a time.
// Usage: video_encode <out.avi> [--sound]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// 20 frames at 10 per second make a two-second clip.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 20;
constexpr int kFps = 10;

// Returns 1 so that main can end with `return fail(...)`, giving exit code 1.
int fail(const char* what) {
    std::fprintf(stderr, "video_encode: %s\n", what);
    return 1;
}

// BT.601 limited range, as the decoder's conversion back to RGB expects.
void yuv(int r, int g, int b, int& y, int& u, int& v) {
    // Integer division truncates toward zero. For pure red (255,0,0) this gives Y 82, U 91 and V
    // 240; white gives Y 235.
    y = 16 + (66 * r + 129 * g + 25 * b + 128) / 256;
    u = 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
    v = 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
}

// Y is written for every pixel. U and V are written once per 2x2 block, from the block's top-left
// pixel. Rows are addressed through linesize because a row in the buffer may be wider than kWidth.
void paint(AVFrame* frame, int index) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int r = 0, g = 0, b = 0;
            // Rows 0 to 23 are the coloured top half, and columns below 32 are red.
            if (y < kHeight / 2) {
                (x < kWidth / 2 ? r : b) = 255;
            } else if (x >= index * 2 && x < index * 2 + 8) {
                r = g = b = 255;
            }
            int Y, U, V;
            yuv(r, g, b, Y, U, V);
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(Y);
            if (x % 2 == 0 && y % 2 == 0) {
                frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = static_cast<uint8_t>(U);
                frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = static_cast<uint8_t>(V);
            }
        }
    }
}

int drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    // Takes every packet the encoder has ready. Any nonzero result, including "needs more input"
    // and end of stream, stops the loop with success.
    while (avcodec_receive_packet(codec, packet) == 0) {
        // Packets carry codec time-base stamps, but the muxer may change stream->time_base when
        // the header is written.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            return -1;
        }
    }
    return 0;
}

// kRate / kFps gives 4410 samples for each picture.
constexpr int kRate = 44100;

// A 0.1 s piece of the tone starting at frame `index` of the pictures.
void tone(AVFrame* frame, int index) {
    auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < frame->nb_samples; ++i) {
        // Time comes from the absolute sample index, so consecutive pieces join without a phase
        // jump. Piece 3, sample 0 gives t = 13230 / 44100 = 0.3 s.
        const double t = static_cast<double>(index * frame->nb_samples + i) / kRate;
        // 16384 is half of the 16-bit full scale. The same value goes to the left and right slots
        // of the interleaved pair.
        const auto value = static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * t)));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
}

} // namespace

int main(int argc, char** argv) {
    // --sound is recognised only as the second argument. Any other second argument is a usage
    // error.
    const bool sound = argc == 3 && std::strcmp(argv[2], "--sound") == 0;
    if (argc != 2 && !sound) {
        return fail("usage: video_encode <out.avi> [--sound]");
    }
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", argv[1]) < 0) {
        return fail("no AVI muxer");
    }
    format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) {
        return fail("no MPEG-4 encoder");
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = kWidth;
    codec->height = kHeight;
    codec->time_base = AVRational{1, kFps};
    codec->framerate = AVRational{kFps, 1};
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame comes every 5 frames, at 0, 5, 10 and 15. With no B-frames, packets leave the
    // encoder in display order.
    codec->gop_size = 5;
    codec->max_b_frames = 0;
    codec->thread_count = 1;
    // QSCALE makes global_quality a fixed quantiser, here 2, instead of a bitrate target.
    codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2; // near-lossless, so colours survive
    // This flag must be set before avcodec_open2, so that the encoder puts its headers in
    // extradata.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Parameters are copied after opening so that the stream receives any extradata the encoder
    // produced.
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
        return fail("cannot open the encoder");
    }
    stream->time_base = codec->time_base;
    AVStream* soundStream = nullptr;
    AVCodecContext* soundCodec = nullptr;
    if (sound) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        soundStream = avformat_new_stream(format, nullptr);
        soundCodec = pcm ? avcodec_alloc_context3(pcm) : nullptr;
        if (!soundCodec) {
            return fail("no PCM encoder");
        }
        soundCodec->sample_fmt = AV_SAMPLE_FMT_S16;
        soundCodec->sample_rate = kRate;
        soundCodec->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        // A 1/44100 time base makes audio pts count samples.
        soundCodec->time_base = AVRational{1, kRate};
        soundCodec->flags |= AV_CODEC_FLAG_BITEXACT;
        if (avcodec_open2(soundCodec, pcm, nullptr) < 0 ||
            avcodec_parameters_from_context(soundStream->codecpar, soundCodec) < 0) {
            return fail("cannot open the PCM encoder");
        }
        soundStream->time_base = soundCodec->time_base;
    }
    // The header can only be written once every stream has been added, which is why the optional
    // sound stream is set up first.
    if (avio_open(&format->pb, argv[1], AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0) {
        return fail("cannot write the file");
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = codec->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    // Alignment 0 lets the library choose padding, which is why paint writes through linesize.
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* piece = nullptr;
    if (sound) {
        piece = av_frame_alloc();
        piece->format = AV_SAMPLE_FMT_S16;
        piece->sample_rate = kRate;
        piece->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        piece->nb_samples = kRate / kFps;
        av_frame_get_buffer(piece, 0);
    }
    for (int i = 0; i < kFrames; ++i) {
        // The encoder may still reference the previous picture's buffer. In that case this call
        // gives the frame a new buffer before painting.
        av_frame_make_writable(frame);
        paint(frame, i);
        // In the 1/10 time base, pts i is i tenths of a second.
        frame->pts = i;
        if (avcodec_send_frame(codec, frame) < 0 || drain(codec, format, stream, packet) < 0) {
            return fail("encoding failed");
        }
        if (sound) {
            av_frame_make_writable(piece);
            tone(piece, i);
            // Audio pts counts samples: piece 2 starts at 8820, the same 0.2 s as picture 2.
            piece->pts = static_cast<int64_t>(i) * piece->nb_samples;
            if (avcodec_send_frame(soundCodec, piece) < 0 || drain(soundCodec, format, soundStream, packet) < 0) {
                return fail("encoding the sound failed");
            }
        }
    }
    if (sound) {
        // A null frame signals end of input, so the drain that follows returns the remaining
        // packets.
        avcodec_send_frame(soundCodec, nullptr);
        drain(soundCodec, format, soundStream, packet);
        av_frame_free(&piece);
        avcodec_free_context(&soundCodec);
    }
    avcodec_send_frame(codec, nullptr);
    // The trailer can only be written after both encoders are flushed.
    if (drain(codec, format, stream, packet) < 0 || av_write_trailer(format) < 0) {
        return fail("finishing failed");
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    // The file is closed only after the trailer has been written.
    avio_closep(&format->pb);
    avformat_free_context(format);
    return 0;
}
