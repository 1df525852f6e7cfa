#include "audio/ALHandle.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace gale::detail {

bool deleteALObject(ALObjectKind kind, std::uint32_t name) {
    if (name == 0) {
        return true;
    }
    alGetError();
    if (kind == ALObjectKind::SOURCE) {
        alDeleteSources(1, &name);
    } else {
        alDeleteBuffers(1, &name);
    }
    return alGetError() == AL_NO_ERROR;
}

ALSource makeALSource() {
    ALuint name = 0;
    alGetError();
    alGenSources(1, &name);
    return ALSource(alGetError() == AL_NO_ERROR ? name : 0);
}

ALBuffer makeALBuffer() {
    ALuint name = 0;
    alGetError();
    alGenBuffers(1, &name);
    return ALBuffer(alGetError() == AL_NO_ERROR ? name : 0);
}

void ALDeviceCloser::operator()(ALCdevice* device) const {
    alcCloseDevice(device);
}

void ALContextDestroyer::operator()(ALCcontext* context) const {
    if (alcGetCurrentContext() == context) {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(context);
}

} // namespace gale::detail
