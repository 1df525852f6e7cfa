#include "renderer/Device.h"

namespace gale {

namespace {
DeviceBackend* g_backend = nullptr;
}

void Device::setBackend(DeviceBackend* backend) { g_backend = backend; }

DeviceBackend* Device::getBackend() { return g_backend; }

void Device::setAccelerometerEnabled(bool enabled) {
    if (g_backend) {
        g_backend->setAccelerometerEnabled(enabled);
    }
}

void Device::setAccelerometerInterval(float seconds) {
    if (g_backend) {
        g_backend->setAccelerometerInterval(seconds);
    }
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    if (!text || !g_backend) {
        return Data();
    }
    return g_backend->getTextureDataForText(text, definition, static_cast<int>(align), width, height,
                                            hasPremultipliedAlpha);
}

} // namespace gale
