// Video files through the picture decoder: the input is written as a file, opened, decoded through to
// its end (bounded), seeked back and decoded a little again.
#include "platform/ffmpeg/MovieDecoder.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = gale::fuzz::writeScratchFile("input.avi", data, size);
    auto movie = gale::MovieDecoder::open(path);
    if (!movie) {
        return 0;
    }
    double t = 0.0;
    for (int step = 0; step < 64 && movie->advanceTo(t); ++step) {
        t += 0.1;
    }
    if (movie->seek(0.2)) {
        movie->advanceTo(0.4);
    }
    return 0;
}
