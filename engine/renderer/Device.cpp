/*
 * Forwards each static device call to the DeviceBackend held in the Service registry.
 * installBackend hands the registry ownership and setBackend only lends the backend. Every call
 * first checks that a backend is present.
 */
#include "renderer/Device.h"

#include "core/Services.h"

namespace gale {

void Device::installBackend(DeviceBackend* backend) { Service<DeviceBackend>::install("DeviceBackend", backend); }

void Device::setBackend(DeviceBackend* backend) { Service<DeviceBackend>::borrow("DeviceBackend", backend); }

DeviceBackend* Device::getBackend() { return Service<DeviceBackend>::get(); }

void Device::setAccelerometerEnabled(bool enabled) {
    if (DeviceBackend* backend = getBackend()) {
        backend->setAccelerometerEnabled(enabled);
    }
}

void Device::setAccelerometerInterval(float seconds) {
    if (DeviceBackend* backend = getBackend()) {
        backend->setAccelerometerInterval(seconds);
    }
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    DeviceBackend* backend = getBackend();
    // Checked before any backend call, so on this path width, height and the alpha flag keep their
    // values.
    if (!text || !backend) {
        return Data();
    }
    // The alignment passes as its nibble code, e.g. TOP_RIGHT arrives as 0x12.
    return backend->getTextureDataForText(text, definition, static_cast<int>(align), width, height,
                                            hasPremultipliedAlpha);
}

} // namespace gale
