// GSAudioOutput - where the effects engine and the music player get their OpenAL device and context.
// The default opens the system's output, or OpenAL Soft's null backend when there is none; tests
// install a loopback device and render the mix themselves. Depends on nothing but OpenAL's types.
#pragma once

#include <functional>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

struct GSAudioOutput {
    /// Opens a device; null when there is none.
    std::function<ALCdevice*()> openDevice;
    /// Makes a context on the device mixing at `mixerRate` Hz; null when none can be made.
    std::function<ALCcontext*(ALCdevice*, int mixerRate)> createContext;
    /// True when nothing renders the device by itself (a loopback device): its owner renders the
    /// samples, and music is refilled by GSMusicPlayer::pump rather than by a streaming thread.
    bool renderedByCaller = false;

    /// The system's default output. When no output device can be opened (headless, CI) the device
    /// comes from OpenAL Soft's null backend, said once in the log, and everything plays silent.
    static GSAudioOutput systemDefault();
};
