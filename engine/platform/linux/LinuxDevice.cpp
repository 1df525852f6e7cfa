#include "platform/linux/LinuxDevice.h"

#include "platform/linux/GaleAccelerometerDispatcher.h"

namespace gale {

void LinuxDevice::setAccelerometerEnabled(bool enabled) {
    GaleAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(enabled);
}

void LinuxDevice::setAccelerometerInterval(float seconds) {
    GaleAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(seconds);
}

Data LinuxDevice::getTextureDataForText(const char* text, const FontDefinition& definition, int align, int& width,
                                        int& height, bool& hasPremultipliedAlpha) {
    return _text.draw(text, definition, align, width, height, hasPremultipliedAlpha);
}

} // namespace gale
