// Writes the video fixture: 20 frames of 64 x 48 at 10 frames per second, MPEG-4 part 2 in AVI.
// Top half: red on the left, blue on the right. Bottom half: black with a white bar 8 pixels wide
// that moves 2 pixels right per frame, so later frames differ from earlier ones. Bit-exact flags
// keep the output the same on every run.
// Usage: video_encode <out.avi>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 20;
constexpr int kFps = 10;

int fail(const char* what) {
    std::fprintf(stderr, "video_encode: %s\n", what);
    return 1;
}

// BT.601 limited range, as the decoder's conversion back to RGB expects.
void yuv(int r, int g, int b, int& y, int& u, int& v) {
    y = 16 + (66 * r + 129 * g + 25 * b + 128) / 256;
    u = 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
    v = 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
}

void paint(AVFrame* frame, int index) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int r = 0, g = 0, b = 0;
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
    while (avcodec_receive_packet(codec, packet) == 0) {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: video_encode <out.avi>");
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
    codec->gop_size = 5;
    codec->max_b_frames = 0;
    codec->thread_count = 1;
    codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2; // near-lossless, so colours survive
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
        return fail("cannot open the encoder");
    }
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, argv[1], AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0) {
        return fail("cannot write the file");
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = codec->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < kFrames; ++i) {
        av_frame_make_writable(frame);
        paint(frame, i);
        frame->pts = i;
        if (avcodec_send_frame(codec, frame) < 0 || drain(codec, format, stream, packet) < 0) {
            return fail("encoding failed");
        }
    }
    avcodec_send_frame(codec, nullptr);
    if (drain(codec, format, stream, packet) < 0 || av_write_trailer(format) < 0) {
        return fail("finishing failed");
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return 0;
}
