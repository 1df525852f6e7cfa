// The "{x,y}", "{w,h}" and "{{x,y},{w,h}}" strings of sprite sheets and property lists.
#include "core/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    volatile float sink = gale::PointFromString(text).x;
    sink = gale::SizeFromString(text).height;
    sink = gale::RectFromString(text).size.width;
    (void)sink;
    return 0;
}
