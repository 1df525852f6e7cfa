// LinuxDevice - the platform's Device services: the accelerometer switch goes to the shared
// GaleAccelerometerDispatcher and system-font text to a TextBitmap. The application installs one at
// start-up; a test may make its own and install it with Device::setBackend.
#pragma once

#include "platform/linux/TextBitmap.h"
#include "renderer/Device.h"

namespace gale {

class LinuxDevice : public DeviceBackend {
public:
    void setAccelerometerEnabled(bool enabled) override;
    void setAccelerometerInterval(float seconds) override;
    Data getTextureDataForText(const char* text, const FontDefinition& definition, int align, int& width, int& height,
                               bool& hasPremultipliedAlpha) override;

    /// The text drawing, for its settings (font folders, the largest side).
    TextBitmap& textBitmap() { return _text; }

private:
    TextBitmap _text;
};

} // namespace gale
