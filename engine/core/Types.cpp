#include "core/Types.h"

namespace gale {

namespace {

// Converting an out-of-range float to an 8-bit integer is undefined, so the channel saturates
// first; the comparison is written so that NaN also lands on 0.
uint8_t channelToByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(scaled);
}

} // namespace

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)), a(channelToByte(color.a)) {}

} // namespace gale
