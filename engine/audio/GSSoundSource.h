// GSSoundSource - one OpenAL source taken from the sound engine and held (locked, so the engine never
// gives it to another play) for as long as the object lives, with its own pitch, pan, gain, looping,
// mute and enable state. Destroying it unlocks the source but does not stop the sound. Main thread.
#pragma once

#include "audio/GSAudioTypes.h"

#include <cstdint>
#include <functional>

class GSSoundSource : public GSAudioInterruptProtocol {
public:
    /// What the source asks of the engine that made it, handed over by the engine (which holds itself
    /// weakly in them): the source knows nothing else of the engine, so the dependency runs one way.
    /// An empty callback, or one whose engine is gone, does nothing (the duration is then -1.0).
    struct EngineLink {
        /// Attach a buffer to the source's OpenAL source (false when refused or the id is unknown).
        std::function<bool(GSSoundSource& source, int soundId)> attachBuffer;
        /// The source is going: unlock its slot.
        std::function<void(const GSSoundSource& source)> unlockSlot;
        /// Seconds of the loaded sound, or -1.0.
        std::function<float(int soundId)> bufferSeconds;
    };

    /// Made by GSSoundEngine::soundSourceForSound.
    GSSoundSource(std::uint32_t sourceId, int sourceIndex, EngineLink engine);
    ~GSSoundSource() override;
    GSSoundSource(const GSSoundSource&) = delete;
    GSSoundSource& operator=(const GSSoundSource&) = delete;

    void setPitch(float pitch);
    /// -1 left to 1 right (the source's x position); heard on mono buffers only.
    void setPan(float pan);
    /// While muted only the gain that unmuting restores changes.
    void setGain(float gain);
    void setLooping(bool looping);
    float pitch();
    float pan();
    float gain();
    bool looping();
    bool isPlaying();

    /// False while disabled, or when OpenAL refuses (then kGSN_BadAlContext is posted when no context
    /// is current).
    bool play();
    bool stop();
    bool pause();
    bool rewind();

    /// Attaches that buffer (stopping the source first); the id is kept only when the attach works.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    int lastError() const { return _lastError; }
    float durationInSeconds() const;
    std::uint32_t sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    /// Disabling stops the sound; play refuses while disabled.
    void setEnabled(bool enabled) override;

private:
    friend class GSSoundEngine;
    void readError();

    int _lastError = 0;
    std::uint32_t _sourceId;
    int _sourceIndex;
    EngineLink _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};
