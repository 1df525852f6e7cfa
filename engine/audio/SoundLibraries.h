// SoundLibraries - OpenAL Soft and libsndfile, resolved from their libraries on the first sound
// (core/SharedLibrary.h): a program starts without loading them and the codec and sound-server
// libraries they bring, and a run loads them when it first opens a device or a sound file. Their
// headers still give the types and constants. Where a library or one of its functions is missing
// (logged once), its table answers every call with nothing: no device, no file, no names, no error,
// so the game plays silent, as it does without an output device.
#pragma once

#include "core/SharedLibrary.h"

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES // the thread-local context functions are an extension
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

namespace gale {

#define GALE_OPENAL_FUNCTIONS(X)                                                                                       \
    X(alBufferData, alBufferData)                                                                                      \
    X(alDeleteBuffers, alDeleteBuffers)                                                                                \
    X(alDeleteSources, alDeleteSources)                                                                                \
    X(alGenBuffers, alGenBuffers)                                                                                      \
    X(alGenSources, alGenSources)                                                                                      \
    X(alGetError, alGetError)                                                                                          \
    X(alGetListenerf, alGetListenerf)                                                                                  \
    X(alGetSource3f, alGetSource3f)                                                                                    \
    X(alGetSourcef, alGetSourcef)                                                                                      \
    X(alGetSourcei, alGetSourcei)                                                                                      \
    X(alListenerf, alListenerf)                                                                                        \
    X(alSource3f, alSource3f)                                                                                          \
    X(alSourcePause, alSourcePause)                                                                                    \
    X(alSourcePlay, alSourcePlay)                                                                                      \
    X(alSourceQueueBuffers, alSourceQueueBuffers)                                                                      \
    X(alSourceRewind, alSourceRewind)                                                                                  \
    X(alSourceStop, alSourceStop)                                                                                      \
    X(alSourceUnqueueBuffers, alSourceUnqueueBuffers)                                                                  \
    X(alSourcef, alSourcef)                                                                                            \
    X(alSourcei, alSourcei)                                                                                            \
    X(alcCloseDevice, alcCloseDevice)                                                                                  \
    X(alcCreateContext, alcCreateContext)                                                                              \
    X(alcDestroyContext, alcDestroyContext)                                                                            \
    X(alcGetCurrentContext, alcGetCurrentContext)                                                                      \
    X(alcGetThreadContext, alcGetThreadContext)                                                                        \
    X(alcMakeContextCurrent, alcMakeContextCurrent)                                                                    \
    X(alcOpenDevice, alcOpenDevice)                                                                                    \
    X(alcSetThreadContext, alcSetThreadContext)

#define GALE_SNDFILE_FUNCTIONS(X)                                                                                      \
    X(sf_close, sf_close)                                                                                              \
    X(sf_open_fd, sf_open_fd)                                                                                          \
    X(sf_read_raw, sf_read_raw)                                                                                        \
    X(sf_readf_short, sf_readf_short)                                                                                  \
    X(sf_seek, sf_seek)                                                                                                \
    X(sf_strerror, sf_strerror)

struct OpenALFunctions {
    static constexpr const char* kName = "OpenAL";
    static const char* const kFileName; // the soname of the library this build's headers describe
    GALE_SHARED_LIBRARY_TABLE(GALE_OPENAL_FUNCTIONS)
    GALE_SHARED_LIBRARY_SILENCE(GALE_OPENAL_FUNCTIONS)
};

struct SndFileFunctions {
    static constexpr const char* kName = "libsndfile";
    static const char* const kFileName;
    GALE_SHARED_LIBRARY_TABLE(GALE_SNDFILE_FUNCTIONS)
    GALE_SHARED_LIBRARY_SILENCE(GALE_SNDFILE_FUNCTIONS)
};

/// OpenAL's functions, loaded on the first call from any thread; silent ones when it is missing.
const OpenALFunctions& openal();
/// libsndfile's functions, loaded on the first call from any thread; silent ones when it is missing.
const SndFileFunctions& sndfile();

/// Opens a sound file for reading on a descriptor opened close-on-exec, so a program the game starts
/// inherits none (libsndfile's own open does not ask for that). Null when it does not open, with
/// `why` set to the reason; the descriptor is the file's, closed by sf_close.
SNDFILE* openSoundFile(const char* path, SF_INFO* info, const char** why);

} // namespace gale
