/*
 * Each create or delete clears OpenAL's error state first, so the error read afterwards belongs to
 * that call alone. A failed create yields name 0, which the handles treat as owning nothing.
 */
#include "audio/ALHandle.h"
#include "audio/SoundLibraries.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace gale::detail {

bool deleteALObject(ALObjectKind kind, std::uint32_t name) {
    // Name 0 holds nothing, so there is nothing to delete and the call counts as a success.
    if (name == 0) {
        return true;
    }
    gale::openal().alGetError();
    if (kind == ALObjectKind::SOURCE) {
        gale::openal().alDeleteSources(1, &name);
    } else {
        gale::openal().alDeleteBuffers(1, &name);
    }
    return gale::openal().alGetError() == AL_NO_ERROR;
}

ALSource makeALSource() {
    ALuint name = 0;
    gale::openal().alGetError();
    gale::openal().alGenSources(1, &name);
    return ALSource(gale::openal().alGetError() == AL_NO_ERROR ? name : 0);
}

ALBuffer makeALBuffer() {
    ALuint name = 0;
    gale::openal().alGetError();
    gale::openal().alGenBuffers(1, &name);
    return ALBuffer(gale::openal().alGetError() == AL_NO_ERROR ? name : 0);
}

void ALDeviceCloser::operator()(ALCdevice* device) const {
    gale::openal().alcCloseDevice(device);
}

void ALContextDestroyer::operator()(ALCcontext* context) const {
    // The context is detached first when it is the current one, so no current context is left
    // pointing at a destroyed object.
    if (gale::openal().alcGetCurrentContext() == context) {
        gale::openal().alcMakeContextCurrent(nullptr);
    }
    gale::openal().alcDestroyContext(context);
}

} // namespace gale::detail
