// GSAudioTypes - the values shared across the audio classes: play sentinels, the no-buffer id, the
// notification names and the mute/enable protocol every switchable audio object follows.
// Depends on nothing.
#pragma once

#include <cstdint>

/// A play the engine refused (disabled, not functioning, unknown or unloaded buffer, blocked group).
constexpr std::uint32_t kGSPlayRefused = 0x0FEEDBAB;
/// A play that found no usable source, or whose start failed.
constexpr std::uint32_t kGSPlayNoSource = 0x0FEEDFAC;
/// The buffer manager's answer for "no buffer".
constexpr int kGSBufferNone = -1;

/// Posted when a play fails while no OpenAL context is current.
inline constexpr const char* kGSN_BadAlContext = "kGSN_BadAlContext";
inline constexpr const char* kGSN_AsynchLoadComplete = "kGSN_AsynchLoadComplete";
inline constexpr const char* kGSN_AudioManagerInitialised = "kGSN_AudioManagerInitialised";

/// Something that can be muted and enabled as a whole.
class GSAudioInterruptProtocol {
public:
    virtual ~GSAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};
