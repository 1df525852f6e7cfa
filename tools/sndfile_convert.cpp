// sndfile_convert - writes a WAV file again in another container through libsndfile, for the audio
// test fixtures: sndfile_convert IN OUT FORMAT, FORMAT one of mp3, ogg, flac16, flac24, aiff.
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sndfile_convert IN OUT mp3|ogg|flac16|flac24|aiff\n");
        return 2;
    }
    // The struct is zero-initialised because libsndfile expects a zero format field when opening
    // an ordinary file for reading. sf_open then fills in the sample rate, channel count and input
    // format.
    SF_INFO in{};
    SNDFILE* src = sf_open(argv[1], SFM_READ, &in);
    if (!src) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // The output keeps the input's rate and channel count, and only the container and encoding
    // change. Samples pass through as floats, so any input encoding that libsndfile reads can be
    // converted.
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    const char* kind = argv[3];
    if (!std::strcmp(kind, "mp3")) {
        out.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    } else if (!std::strcmp(kind, "ogg")) {
        out.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    } else if (!std::strcmp(kind, "flac16")) {
        out.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    } else if (!std::strcmp(kind, "flac24")) {
        out.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    } else if (!std::strcmp(kind, "aiff")) {
        out.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    } else {
        std::fprintf(stderr, "unknown format %s\n", kind);
        return 2;
    }
    SNDFILE* dst = sf_open(argv[2], SFM_WRITE, &out);
    if (!dst) {
        // No handle exists after a failed open, so a null handle asks sf_strerror for the most
        // recent error.
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    // The buffer holds 4096 interleaved frames; stereo input needs 8192 floats.
    std::vector<float> frames(4096 * static_cast<size_t>(in.channels));
    sf_count_t got;
    // The counts are frames, not samples. The last block may be shorter than 4096, which is why
    // `got` is what gets written. The loop ends when a read returns 0.
    while ((got = sf_readf_float(src, frames.data(), 4096)) > 0) {
        sf_writef_float(dst, frames.data(), got);
    }
    // Closing the output flushes it and completes its header.
    sf_close(dst);
    sf_close(src);
    return 0;
}
