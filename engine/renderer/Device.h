// Device - the engine's static device services: the accelerometer switch and the system-font text
// bitmaps that system-font labels draw with. The engine only declares them; the platform layer
// installs a DeviceBackend at start-up (tests install their own). Without a backend the accelerometer
// calls do nothing and text drawing answers empty data. Main thread only.
#pragma once

#include "core/Data.h"
#include "core/Geometry.h"
#include "core/Types.h"

#include <cstdint>
#include <string>

namespace gale {

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool _enabled = false;
    Size _offset;
    float _blur = 0.0f;
    float _opacity = 0.0f;
};

struct FontStroke {
    bool _enabled = false;
    Color3B _color = Color3B(0, 0, 0);
    std::uint8_t _alpha = 255;
    float _size = 0.0f;
};

/// How a system-font text is described to the platform's text drawing.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _horizontalAlignment = TextHAlignment::CENTER;
    TextVAlignment _verticalAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fillColor = Color3B(255, 255, 255);
    std::uint8_t _fillAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
};

/// What the platform provides behind Device.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    virtual void setAccelerometerEnabled(bool enabled) = 0;
    virtual void setAccelerometerInterval(float seconds) = 0;
    /// See Device::getTextureDataForText.
    virtual Data getTextureDataForText(const char* text, const FontDefinition& definition, int align, int& width,
                                       int& height, bool& hasPremultipliedAlpha) = 0;
};

class Device {
public:
    /// High nibble vertical (1 top, 2 bottom, 3 centre), low nibble horizontal (1 left, 2 right, 3 centre).
    enum class TextAlign : std::uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float seconds);

    /// Draws UTF-8 text (the definition already in pixels) into premultiplied RGBA bytes, rows top
    /// first, width x 4 x height bytes. Empty data, with the outputs untouched, when nothing could be
    /// drawn (null text, no font, no backend).
    static Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    /// The platform's implementation, owned from here on; null ends the one installed.
    static void installBackend(DeviceBackend* backend);
    /// The platform's implementation, borrowed; null removes it.
    static void setBackend(DeviceBackend* backend);
    static DeviceBackend* getBackend();
};

} // namespace gale
