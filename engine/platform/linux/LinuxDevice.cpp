/*
 * Forwards the accelerometer switch and interval to the shared dispatcher, doing nothing when
 * there is none, and hands text drawing straight to the owned TextBitmap.
 */
#include "platform/linux/LinuxDevice.h"

#include "platform/linux/GaleAccelerometerDispatcher.h"

namespace gale {

void LinuxDevice::setAccelerometerEnabled(bool enabled) {
    if (GaleAccelerometerDispatcher* dispatcher = GaleAccelerometerDispatcher::sharedAccelerometerDispather()) {
        dispatcher->setAccelerometerEnabled(enabled);
    }
}

void LinuxDevice::setAccelerometerInterval(float seconds) {
    if (GaleAccelerometerDispatcher* dispatcher = GaleAccelerometerDispatcher::sharedAccelerometerDispather()) {
        dispatcher->setAccelerometerInterval(seconds);
    }
}

// Width, height and the alpha flag are written by TextBitmap::draw only when it returns pixels.
Data LinuxDevice::getTextureDataForText(const char* text, const FontDefinition& definition, int align, int& width,
                                        int& height, bool& hasPremultipliedAlpha) {
    return _text.draw(text, definition, align, width, height, hasPremultipliedAlpha);
}

} // namespace gale
