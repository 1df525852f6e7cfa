// The GPU texture containers (PVR versions 2 and 3, PKM, DDS, KTX) through Image's decoding entry,
// where this machine decodes every block format in software, and through the container parsers as a
// GPU that samples every format would see them (levels kept as packets). Every level a successful
// parse reports must lie wholly in memory the image owns.
#include "renderer/Configuration.h"
#include "renderer/Image.h"
#include "renderer/internal/CompressedContainers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reads the first and last byte of every level, so a level shorter than claimed shows up under ASan.
void touchLevels(const gale::Image::MipmapInfo* levels, int count) {
    if (count < 0 || count > gale::Image::kMaxMipmaps) {
        std::abort();
    }
    for (int i = 0; i < count; ++i) {
        if (!levels[i].address || levels[i].len <= 0) {
            std::abort();
        }
        volatile unsigned char edge = levels[i].address[0];
        edge = levels[i].address[levels[i].len - 1];
        (void)edge;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The device's formats, which the decoders ask for, as a program makes them at its start-up.
    static const gale::Configuration* const configuration = gale::Configuration::makeInstance();
    (void)configuration;
    gale::Image image;
    if (image.initWithImageData(data, static_cast<std::int64_t>(size))) {
        const std::int64_t pixels = std::int64_t{image.getWidth()} * image.getHeight();
        if (pixels <= 0 || image.getData() == nullptr || image.getDataLen() < pixels) {
            std::abort();
        }
        touchLevels(image.getMipmaps(), image.getNumberOfMipmaps());
    }

    gale::detail::DeviceSupport everything;
    everything.pvrtc = everything.etc1 = everything.s3tc = everything.atitc = everything.npot = true;
    everything.bgra8888 = true;
    using Parser =
        bool (*)(const unsigned char*, std::size_t, const gale::detail::DeviceSupport&, gale::detail::ContainerImage*);
    const Parser parsers[] = {
        [](const unsigned char* d, std::size_t n, const gale::detail::DeviceSupport& s,
           gale::detail::ContainerImage* out) { return gale::detail::parsePVR(d, n, s, true, out); },
        gale::detail::parseDDS,
        gale::detail::parseKTX,
    };
    for (Parser parse : parsers) {
        gale::detail::ContainerImage parsed;
        if (parse(data, size, everything, &parsed)) {
            touchLevels(parsed.levels, parsed.levelCount);
        }
    }
    gale::detail::ContainerImage etc;
    if (gale::detail::parsePKM(data, size, &etc) &&
        (!etc.data || etc.dataLen < std::int64_t{etc.width} * etc.height * 3)) {
        std::abort();
    }
    return 0;
}
