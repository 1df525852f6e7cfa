// GSSoundEngine - short sounds (effects) from decoded PCM buffers on a fixed pool of at most 32 OpenAL
// sources. Owns its device and context, a table of buffers indexed by a small sound id and the source
// groups that decide, in rotation, which source a new sound takes. Main thread, except buffer loading
// from data, which holds the buffer-load lock. AL stays in the source file.
#pragma once

#include "audio/GSAudioOutput.h"
#include "audio/GSAudioTypes.h"
#include "audio/ALHandle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class GSSoundSource;
struct GSBufferLoadRequest;

class GSSoundEngine : public GSAudioInterruptProtocol, public std::enable_shared_from_this<GSSoundEngine> {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;

    /// Starts OpenAL on the class's output. Never null; without a device, or with a device on which no
    /// context can be made, the engine is not functioning and refuses every play and load.
    static std::shared_ptr<GSSoundEngine> create();
    ~GSSoundEngine() override;
    GSSoundEngine(const GSSoundEngine&) = delete;
    GSSoundEngine& operator=(const GSSoundEngine&) = delete;

    /// The mixer rate the next engine starts with (44100 Hz unless set).
    static void setMixerSampleRate(float hertz);
    /// The device and context the next engine opens (default: GSAudioOutput::systemDefault()).
    static void setOutput(GSAudioOutput output);

    /// Plays a loaded buffer in a group. The source's name on success, kGSPlayRefused or kGSPlayNoSource.
    std::uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(std::uint32_t sourceName);
    void pauseSound(std::uint32_t sourceName);
    /// Plays a paused source again; a stopped or playing one is left alone.
    void resumeSound(std::uint32_t sourceName);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    /// Takes and locks a source of the group with the buffer attached (pitch 1, pan 0, gain 1, no
    /// looping); null when not functioning or no source is found. The engine keeps no reference.
    std::shared_ptr<GSSoundSource> soundSourceForSound(int soundId, int sourceGroupId);

    /// Decodes the file and attaches it to the buffer; false (buffer marked failed) when it cannot.
    bool loadBuffer(int soundId, const std::string& filePath);
    /// Copies PCM data into the buffer, growing the table by multiples of 16 when the id is past it.
    bool loadBufferFromData(int soundId, const void* data, int format, std::int64_t size, int sampleRate);
    /// Detaches the buffer from every source using it and makes it empty again.
    bool unloadBuffer(int soundId);
    /// Loads the requests on a background thread, then posts kGSN_AsynchLoadComplete.
    void loadBuffersAsynchronously(std::vector<GSBufferLoadRequest> requests);

    bool validateBufferId(int soundId) const;
    /// Seconds of the loaded sound, or -1.0.
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;

    /// The listener gain (the remembered one while muted).
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    /// Disabling stops every sound; while disabled every play is refused.
    void setEnabled(bool enabled) override;

    /// Replaces the groups (all sounds stop first). Counts are clipped to the sources that exist.
    void defineSourceGroups(const std::vector<int>& counts);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible);
    /// True blocks the group (and stops it): plays in it are refused until it is set false again.
    void setSourceGroupEnabled(int sourceGroupId, bool blocked);
    bool sourceGroupEnabled(int sourceGroupId) const;

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int sourceTotal() const { return _sourceTotal; }
    int bufferTotal() const { return static_cast<int>(_buffers.size()); }
    ALCcontext* openALContext() const { return _context.get(); } // null when not functioning
    ALCdevice* openALDevice() const { return _device.get(); }
    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);

    /// For GSSoundSource: attach a buffer to its source (false when OpenAL refuses or the id is unknown),
    /// and unlock its slot when it goes.
    bool _soundSourceAttachToBuffer(GSSoundSource& source, int soundId);
    void _soundSourcePreRelease(const GSSoundSource& source);

private:
    GSSoundEngine();

    struct BufferInfo {
        gale::detail::ALBuffer alName;
        int state = 0; // 0 empty, 1 loaded, 2 failed
        int format = 0;
        int byteSize = 0;
        int sampleRate = 0;
    };
    struct SourceInfo {
        bool usable = false;
        gale::detail::ALSource alName;
        std::uint32_t attachedBuffer = 0; // 0 after a detach
    };
    struct SourceGroup {
        int nextIndex = 0;
        int scanIndex = 0;
        bool enabled = false; // despite the name: while set the group is blocked and plays in it are refused
        bool nonInterruptible = false;
        std::vector<int> slots; // source index << 1 | lock bit
    };

    bool initOpenAL();
    void generateSources();
    void generateBuffers(std::size_t from, std::size_t to);
    bool resizeBuffers(int extra);
    void testGetGain();
    void setUpSourceGroups(const std::vector<int>& counts);
    /// A source index, or -1 when the group is unknown or has nothing free.
    int sourceIndexForSourceGroup(int sourceGroupId);
    void lockSource(int sourceIndex, bool lock);
    bool unloadBufferLocked(int soundId);
    void clearError() const;

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    std::vector<SourceGroup> _sourceGroups;
    // The context is destroyed before its device closes; the names above die with the context current
    // (the destructor sees to it).
    gale::detail::ALDevice _device;
    gale::detail::ALContext _context;
    float _preMuteGain = 1.0f;
    mutable std::mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = true;
    std::atomic<int> _lastErrorCode{0}; // written by the main thread and the background loader
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    std::thread _loader; // the background buffer loader, joined before the engine goes
};
