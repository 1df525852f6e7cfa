/*
 * Drives one OpenAL source: every setter, getter and transport call goes straight to OpenAL and
 * records alGetError in _lastError, while buffer attaching, slot unlocking and durations go back
 * to the engine through the EngineLink callbacks. Mute is handled here by keeping the real gain in
 * _preMuteGain and sending 0 to OpenAL.
 */
#include "audio/GSSoundSource.h"
#include "audio/SoundLibraries.h"

#include "audio/GSNotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

GSSoundSource::GSSoundSource(std::uint32_t sourceId, int sourceIndex, EngineLink engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(std::move(engine)) {
    gale::openal().alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    readError();
}

GSSoundSource::~GSSoundSource() {
    // Only the slot is unlocked; a playing sound goes on while the engine becomes free to give the
    // source to another play.
    if (_engine.unlockSlot) {
        _engine.unlockSlot(*this);
    }
}

// Called right after each OpenAL call; alGetError also clears the pending error, so the next call
// starts from a cleared state.
void GSSoundSource::readError() {
    _lastError = gale::openal().alGetError();
}

void GSSoundSource::setPitch(float pitch) {
    gale::openal().alSourcef(_sourceId, AL_PITCH, pitch);
    readError();
}

void GSSoundSource::setPan(float pan) {
    gale::openal().alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    readError();
}

void GSSoundSource::setGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    gale::openal().alSourcef(_sourceId, AL_GAIN, gain);
    readError();
}

void GSSoundSource::setLooping(bool looping) {
    gale::openal().alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    readError();
}

float GSSoundSource::pitch() {
    float value = 0.0f;
    gale::openal().alGetSourcef(_sourceId, AL_PITCH, &value);
    readError();
    return value;
}

float GSSoundSource::pan() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    gale::openal().alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    readError();
    return x;
}

float GSSoundSource::gain() {
    if (_mute) {
        return _preMuteGain;
    }
    float value = 0.0f;
    gale::openal().alGetSourcef(_sourceId, AL_GAIN, &value);
    readError();
    return value;
}

bool GSSoundSource::looping() {
    ALint value = 0;
    gale::openal().alGetSourcei(_sourceId, AL_LOOPING, &value);
    readError();
    return value != 0;
}

bool GSSoundSource::isPlaying() {
    ALint state = 0;
    gale::openal().alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    readError();
    return state == AL_PLAYING;
}

bool GSSoundSource::play() {
    if (!_enabled) {
        return false;
    }
    gale::openal().alSourcePlay(_sourceId);
    readError();
    if (_lastError == AL_NO_ERROR) {
        return true;
    }
    // A failed play with no current context is posted as a bad context; other errors only return
    // false.
    if (gale::openal().alcGetCurrentContext() == nullptr) {
        GSNotificationCenter::defaultCenter().post(kGSN_BadAlContext);
    }
    return false;
}

bool GSSoundSource::stop() {
    gale::openal().alSourceStop(_sourceId);
    readError();
    return _lastError == AL_NO_ERROR;
}

bool GSSoundSource::pause() {
    gale::openal().alSourcePause(_sourceId);
    readError();
    return _lastError == AL_NO_ERROR;
}

bool GSSoundSource::rewind() {
    gale::openal().alSourceRewind(_sourceId);
    readError();
    return _lastError == AL_NO_ERROR;
}

void GSSoundSource::setSoundId(int soundId) {
    if (_engine.attachBuffer) {
        _engine.attachBuffer(*this, soundId);
    }
}

float GSSoundSource::durationInSeconds() const {
    return _engine.bufferSeconds ? _engine.bufferSeconds(_soundId) : -1.0f;
}

void GSSoundSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    // Order matters: the gain is read and zeroed while _mute is still false, since setGain with
    // _mute set would only store 0 as the gain to restore; unmuting clears _mute first for the
    // same reason.
    if (mute) {
        _preMuteGain = gain(); // read while still unmuted: the source's real gain
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void GSSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Disabling also ends a sound already playing, not only the next play.
    if (!enabled) {
        stop();
    }
}
