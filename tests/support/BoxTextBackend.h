// A device backend that draws a system-font text as a box of its fill colour, fontSize / 2 pixels a
// byte wide and fontSize high, and counts the calls: system-font labels get a size and pixels that
// follow their definition without a font on the machine.
#pragma once

#include "renderer/Device.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gale::test {

class BoxTextBackend : public DeviceBackend {
public:
    void setAccelerometerEnabled(bool) override {}
    void setAccelerometerInterval(float) override {}
    Data getTextureDataForText(const char* text, const FontDefinition& definition, int, int& width, int& height,
                               bool& hasPremultipliedAlpha) override {
        ++calls;
        last = definition;
        width = static_cast<int>(std::strlen(text)) * definition._fontSize / 2;
        height = definition._fontSize;
        const std::size_t size = static_cast<std::size_t>(width * height * 4);
        auto* bytes = static_cast<unsigned char*>(std::malloc(size));
        const float alpha = definition._fillAlpha / 255.0f;
        for (std::size_t i = 0; i < size; i += 4) {
            bytes[i] = static_cast<unsigned char>(definition._fillColor.r * alpha);
            bytes[i + 1] = static_cast<unsigned char>(definition._fillColor.g * alpha);
            bytes[i + 2] = static_cast<unsigned char>(definition._fillColor.b * alpha);
            bytes[i + 3] = definition._fillAlpha;
        }
        Data data;
        data.fastSet(bytes, static_cast<std::int64_t>(size));
        hasPremultipliedAlpha = true;
        return data;
    }

    int calls = 0;
    FontDefinition last;
};

} // namespace gale::test
