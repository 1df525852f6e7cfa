// Every image container Image recognises (PNG, JPEG, TIFF, WebP, the TGA fallback, gzip and CCZ
// wraps), through the one decoding entry the texture cache uses. A decode that succeeds must hold
// a buffer its sides can account for.
#include "renderer/Configuration.h"
#include "renderer/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
        // Touch the first and last byte so a buffer shorter than claimed shows up under ASan.
        volatile unsigned char edge = image.getData()[0];
        edge = image.getData()[image.getDataLen() - 1];
        (void)edge;
    }
    return 0;
}
