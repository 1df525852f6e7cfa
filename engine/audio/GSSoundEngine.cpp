/*
 * Plays sound effects through one OpenAL device and context, a fixed array of sources split into
 * groups, and a growable table of buffers indexed by sound id. Construction opens the output from
 * class-wide settings, makes buffers and sources and puts every source in one group. playSound
 * takes a source from a group round-robin and binds a loaded buffer to it; GSSoundSource objects
 * instead lock a slot until released. Buffer uploads, synchronous or from the single loader
 * thread, are serialised by _mutexBufferLoad.
 */
#include "audio/GSSoundEngine.h"
#include "audio/SoundLibraries.h"

#include "audio/GSBufferManager.h"
#include "audio/GSNotificationCenter.h"
#include "audio/GSSoundFile.h"
#include "audio/GSSoundSource.h"
#include "core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Shared by every engine; setMixerSampleRate and setOutput only affect engines constructed
// afterwards, since initOpenAL reads them.
struct ClassSettings {
    float mixerRate = 44100.0f;
    bool mixerRateSet = false;
    std::optional<GSAudioOutput> output;
};

ClassSettings& classSettings() {
    static ClassSettings settings;
    return settings;
}

} // namespace

void GSSoundEngine::setMixerSampleRate(float hertz) {
    classSettings().mixerRate = hertz;
    classSettings().mixerRateSet = true;
}

void GSSoundEngine::setOutput(GSAudioOutput output) {
    classSettings().output = std::move(output);
}

std::shared_ptr<GSSoundEngine> GSSoundEngine::create() {
    return std::shared_ptr<GSSoundEngine>(new GSSoundEngine());
}

// When OpenAL cannot start, _functioning stays false and most calls return early or refuse.
GSSoundEngine::GSSoundEngine() {
    _buffers.resize(kInitialBufferTotal);
    if (initOpenAL()) {
        setUpSourceGroups({_sourceTotal});
        _functioning = true;
        gale::openal().alGetListenerf(AL_GAIN, &_preMuteGain);
        testGetGain();
    } else {
        _functioning = false;
    }
}

// Joins the loader first, since its thread uses this object. Makes its own context current so stop
// and delete calls reach its sources, and detaches buffers before sources and buffers are deleted.
GSSoundEngine::~GSSoundEngine() {
    if (_loader.joinable()) {
        _loader.join();
    }
    if (!_context) {
        return;
    }
    ALCcontext* previous = gale::openal().alcGetCurrentContext();
    gale::openal().alcMakeContextCurrent(_context.get());
    stopAllSounds();
    _sourceGroups.clear();
    for (SourceInfo& source : _sources) {
        if (source.usable) {
            gale::openal().alSourcei(source.alName.get(), AL_BUFFER, 0);
        }
        source.alName.reset();
    }
    _buffers.clear();
    // Restores the caller's context, or none when the engine's own was current, so no deleted
    // context stays current.
    gale::openal().alcMakeContextCurrent(previous == _context.get() ? nullptr : previous);
    _context.reset();
    _device.reset();
}

// Fills unset settings with 44100 Hz and the system default output; returns false with _device and
// _context empty when either cannot be opened. Buffers and sources are made only after the context
// is made current.
bool GSSoundEngine::initOpenAL() {
    ClassSettings& settings = classSettings();
    if (!settings.mixerRateSet) {
        settings.mixerRate = 44100.0f;
    }
    if (!settings.output) {
        settings.output = GSAudioOutput::systemDefault();
    }
    _device.reset(settings.output->openDevice ? settings.output->openDevice() : nullptr);
    if (!_device) {
        return false;
    }
    _context.reset(settings.output->createContext(_device.get(), static_cast<int>(settings.mixerRate)));
    if (!_context) {
        // A device without a context can neither hold buffers nor make sources: count it as no device.
        gale::log("Audio: no OpenAL context on the output device; effects are off");
        _device.reset();
        return false;
    }
    gale::openal().alcMakeContextCurrent(_context.get());
    generateBuffers(0, _buffers.size());
    generateSources();
    clearError();
    return true;
}

// Stops at the first source that fails, marking it and every later slot unusable, so usable
// sources are always indices 0 to _sourceTotal - 1, which every loop bounded by _sourceTotal
// relies on.
void GSSoundEngine::generateSources() {
    _sourceTotal = 0;
    clearError();
    for (int i = 0; i < kMaxSources; ++i) {
        SourceInfo& source = _sources[i];
        source.alName = gale::detail::makeALSource();
        bool ok = static_cast<bool>(source.alName.get());
        if (ok) {
            gale::openal().alSourcei(source.alName.get(), AL_BUFFER, 0);
            // A name alone is not enough: detaching a buffer must also succeed before the source
            // counts.
            ok = gale::openal().alGetError() == AL_NO_ERROR;
        }
        if (!ok) {
            for (int j = i; j < kMaxSources; ++j) {
                _sources[j].usable = false;
            }
            break;
        }
        source.usable = true;
        source.attachedBuffer = 0;
        ++_sourceTotal;
    }
}

// State 0 marks a named, empty buffer; 2 marks one that could not be named.
void GSSoundEngine::generateBuffers(std::size_t from, std::size_t to) {
    clearError();
    for (std::size_t i = from; i < to; ++i) {
        BufferInfo& buffer = _buffers[i];
        buffer.alName = gale::detail::makeALBuffer();
        buffer.state = buffer.alName.get() ? 0 : 2;
    }
}

bool GSSoundEngine::resizeBuffers(int extra) {
    std::size_t old = _buffers.size();
    _buffers.resize(old + static_cast<std::size_t>(extra));
    generateBuffers(old, _buffers.size());
    return true;
}

void GSSoundEngine::testGetGain() {
    if (_sourceTotal == 0) {
        _getGainWorks = false;
        return;
    }
    ALuint source = _sources[0].alName.get();
    gale::openal().alSourcef(source, AL_GAIN, 0.0f);
    gale::openal().alSourcef(source, AL_GAIN, 0.7f);
    float read = 0.0f;
    gale::openal().alGetSourcef(source, AL_GAIN, &read);
    _getGainWorks = read == 0.7f;
}

// Each slot packs a source index and a lock bit, index << 1 with bit 0 set while a GSSoundSource
// holds it: source 3 is 6 free, 7 locked. Groups take consecutive sources; with 10 sources, counts
// {4, 8, 2} give group 0 sources 0-3, group 1 sources 4-9, group 2 none.
void GSSoundEngine::setUpSourceGroups(const std::vector<int>& counts) {
    _sourceGroups.clear();
    _sourceGroups.resize(counts.size());
    int offset = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // A group gets only sources that were made: slots past the last source would name none.
        int count = std::clamp(counts[i], 0, _sourceTotal - offset);
        SourceGroup& group = _sourceGroups[i];
        group.slots.resize(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) {
            group.slots[static_cast<std::size_t>(j)] = (offset + j) << 1;
        }
        offset += count;
    }
}

// Stops every sound first, because the regrouped slots all start with their lock bit clear.
void GSSoundEngine::defineSourceGroups(const std::vector<int>& counts) {
    if (!_sourceGroups.empty()) {
        stopAllSounds();
    }
    setUpSourceGroups(counts);
}

// Walks each slot once from nextIndex, skipping locked slots and, in a non-interruptible group,
// playing sources; returns the first match's source index or -1. With 4 slots, nextIndex 2 and
// slot 2 locked, slot 3 is taken and nextIndex becomes 4, wrapped to 0.
int GSSoundEngine::sourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return -1;
    }
    SourceGroup& group = _sourceGroups[static_cast<std::size_t>(sourceGroupId)];
    const int count = static_cast<int>(group.slots.size());
    if (count == 0) {
        return -1;
    }
    int found = -1;
    group.scanIndex = group.nextIndex;
    do {
        int entry = group.slots[static_cast<std::size_t>(group.scanIndex)];
        if ((entry & 1) == 0) {
            int candidate = entry >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = 0;
                gale::openal().alGetSourcei(_sources[candidate].alName.get(), AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                found = candidate;
                group.nextIndex = group.scanIndex + 1;
                break;
            }
        }
        group.scanIndex = (group.scanIndex + 1) % count;
    } while (group.scanIndex != group.nextIndex);
    if (group.nextIndex >= count) {
        group.nextIndex = 0;
    }
    return found;
}

// Returns the source name that plays the sound; kGSPlayRefused when disabled, not working, the
// sound is not loaded or the group's enabled flag is set; kGSPlayNoSource for a bad group, no free
// slot or a failed play.
std::uint32_t GSSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    if (!_enabled || !_functioning || !validateBufferId(soundId)) {
        return kGSPlayRefused;
    }
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return kGSPlayNoSource;
    }
    if (_sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled) {
        return kGSPlayRefused;
    }
    int index = sourceIndexForSourceGroup(sourceGroupId);
    if (index < 0) {
        return kGSPlayNoSource;
    }
    SourceInfo& source = _sources[index];
    const BufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    clearError();
    ALint state = 0;
    gale::openal().alGetSourcei(source.alName.get(), AL_SOURCE_STATE, &state);
    // A source reused in an interruptible group may still be playing; it is stopped before the
    // buffer changes.
    if (state == AL_PLAYING) {
        gale::openal().alSourceStop(source.alName.get());
    }
    gale::openal().alSourcei(source.alName.get(), AL_BUFFER, static_cast<ALint>(buffer.alName.get()));
    gale::openal().alSourcef(source.alName.get(), AL_PITCH, pitch);
    gale::openal().alSourcei(source.alName.get(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    gale::openal().alSourcef(source.alName.get(), AL_GAIN, gain);
    // Pan is the source's x position.
    gale::openal().alSource3f(source.alName.get(), AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the setup calls, so the code read after alSourcePlay belongs to the play
    // alone.
    clearError();
    gale::openal().alSourcePlay(source.alName.get());
    _lastErrorCode = gale::openal().alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        source.attachedBuffer = buffer.alName.get();
        return source.alName.get();
    }
    // The notice is posted on the calling thread, where its observers run.
    if (gale::openal().alcGetCurrentContext() == nullptr) {
        GSNotificationCenter::defaultCenter().post(kGSN_BadAlContext);
    }
    return kGSPlayNoSource;
}

// Takes a source name, not a sound id; clearError discards any error the call raised.
void GSSoundEngine::stopSound(std::uint32_t sourceName) {
    if (_functioning) {
        gale::openal().alSourceStop(sourceName);
        clearError();
    }
}

void GSSoundEngine::pauseSound(std::uint32_t sourceName) {
    if (_functioning) {
        gale::openal().alSourcePause(sourceName);
        clearError();
    }
}

// Only a paused source is played, so a stopped or finished one does not restart.
void GSSoundEngine::resumeSound(std::uint32_t sourceName) {
    if (!_functioning) {
        return;
    }
    ALint state = 0;
    gale::openal().alGetSourcei(sourceName, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) {
        gale::openal().alSourcePlay(sourceName);
    }
    clearError();
}

void GSSoundEngine::stopAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        gale::openal().alSourceStop(_sources[i].alName.get());
    }
    clearError();
}

void GSSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        pauseSound(_sources[i].alName.get());
    }
    clearError();
}

void GSSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        resumeSound(_sources[i].alName.get());
    }
    clearError();
}

// Stops every source in the group, including slots locked by GSSoundSource objects.
void GSSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    for (int entry : _sourceGroups[static_cast<std::size_t>(sourceGroupId)].slots) {
        gale::openal().alSourceStop(_sources[entry >> 1].alName.get());
    }
    clearError();
}

// Locks the slot so round-robin play skips it; the link holds only a weak pointer, so a source
// outliving the engine gets false, -1 or nothing back rather than keeping it alive. Null when not
// working, no free slot, or the attach fails.
std::shared_ptr<GSSoundSource> GSSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) {
        return nullptr;
    }
    int index = sourceIndexForSourceGroup(sourceGroupId);
    if (index < 0) {
        return nullptr;
    }
    GSSoundSource::EngineLink link;
    const std::weak_ptr<GSSoundEngine> self = weak_from_this();
    link.attachBuffer = [self](GSSoundSource& source, int id) {
        const auto engine = self.lock();
        return engine && engine->_soundSourceAttachToBuffer(source, id);
    };
    link.unlockSlot = [self](const GSSoundSource& source) {
        if (const auto engine = self.lock()) {
            engine->_soundSourcePreRelease(source);
        }
    };
    link.bufferSeconds = [self](int id) {
        const auto engine = self.lock();
        return engine ? engine->bufferDurationInSeconds(id) : -1.0f;
    };
    auto source = std::make_shared<GSSoundSource>(_sources[index].alName.get(), index, std::move(link));
    lockSource(index, true);
    if (!_soundSourceAttachToBuffer(*source, soundId)) {
        return nullptr; // its destruction unlocks the slot
    }
    // Resets properties a previous user of this source may have left.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

// Accepts any id within the table, loaded or not; records the bound buffer so unloadBufferLocked
// can find and detach it.
bool GSSoundEngine::_soundSourceAttachToBuffer(GSSoundSource& source, int soundId) {
    if (soundId < 0 || soundId >= bufferTotal()) {
        return false;
    }
    ALuint name = source.sourceId();
    ALint state = 0;
    gale::openal().alGetSourcei(name, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        gale::openal().alSourceStop(name);
    }
    clearError();
    ALuint buffer = _buffers[static_cast<std::size_t>(soundId)].alName.get();
    gale::openal().alSourcei(name, AL_BUFFER, static_cast<ALint>(buffer));
    _lastErrorCode = gale::openal().alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        return false;
    }
    _sources[source.sourceIndex()].attachedBuffer = buffer;
    source._soundId = soundId;
    return true;
}

// Sources never share a group slot, since groups take disjoint ranges, so the first match is the
// only one.
void GSSoundEngine::lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& entry : group.slots) {
            if ((entry >> 1) == sourceIndex) {
                entry = lock ? (entry | 1) : (entry & ~1);
                return;
            }
        }
    }
}

void GSSoundEngine::_soundSourcePreRelease(const GSSoundSource& source) {
    lockSource(source.sourceIndex(), false);
}

// A decode failure still goes through loadBufferFromData, which grows the table if needed and
// marks the slot failed.
bool GSSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    if (!_functioning) {
        return false;
    }
    std::string path = GSUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        gale::log("Audio: no sound file to load");
        return false;
    }
    GSDecodedSound sound = GSDecodeSoundFile(path);
    if (!sound.ok()) {
        loadBufferFromData(soundId, nullptr, 0, 0, 0); // marks the buffer failed
        return false;
    }
    return loadBufferFromData(soundId, sound.pcm.data(), sound.format, static_cast<std::int64_t>(sound.pcm.size()),
                              sound.sampleRate);
}

// An id past the table grows it in steps of 16: with 32 slots, id 40 adds 16 and id 48 adds 32.
// Null data, a size of 0 or above INT_MAX, or a rate of 0 or less marks the slot failed; any
// non-empty slot is unloaded first to get a fresh buffer.
bool GSSoundEngine::loadBufferFromData(int soundId, const void* data, int format, std::int64_t size, int sampleRate) {
    std::lock_guard lock(_mutexBufferLoad);
    if (!_functioning || soundId < 0) {
        return false;
    }
    if (soundId >= bufferTotal()) {
        int extra = ((soundId - bufferTotal()) / 16 + 1) * 16;
        if (!resizeBuffers(extra)) {
            return false;
        }
    }
    BufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    if (!data || size <= 0 || size > INT_MAX || sampleRate <= 0) {
        buffer.state = 2;
        return false;
    }
    if (buffer.state != 0 && !unloadBufferLocked(soundId)) {
        return false;
    }
    clearError();
    gale::openal().alBufferData(buffer.alName.get(), format, data, static_cast<ALsizei>(size), sampleRate);
    _lastErrorCode = gale::openal().alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.state = 2;
        return false;
    }
    // State 1 is the only one validateBufferId accepts, so the sound becomes playable here.
    buffer.format = format;
    buffer.byteSize = static_cast<int>(size);
    buffer.sampleRate = sampleRate;
    buffer.state = 1;
    return true;
}

bool GSSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard lock(_mutexBufferLoad);
    return unloadBufferLocked(soundId);
}

// Caller holds _mutexBufferLoad. Detaches the buffer from every source bound to it, since OpenAL
// will not delete a buffer in use, then deletes and re-creates the name, leaving state 0, or 2
// when either step fails.
bool GSSoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= bufferTotal()) {
        return false;
    }
    BufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    for (int i = 0; i < _sourceTotal; ++i) {
        SourceInfo& source = _sources[i];
        if (source.usable && source.attachedBuffer == buffer.alName.get()) {
            gale::openal().alSourceStop(source.alName.get());
            _lastErrorCode = gale::openal().alGetError();
            gale::openal().alSourcei(source.alName.get(), AL_BUFFER, 0);
            _lastErrorCode = gale::openal().alGetError();
            if (_lastErrorCode == AL_NO_ERROR) {
                source.attachedBuffer = 0;
            }
        }
    }
    if (!buffer.alName.reset()) {
        buffer.state = 2;
        return false;
    }
    buffer.alName = gale::detail::makeALBuffer();
    if (!buffer.alName.get()) {
        buffer.state = 2;
        return false;
    }
    buffer.state = 0;
    return true;
}

// Joining blocks until an earlier batch ends, so at most one loader runs; the destructor's join
// keeps the captured this valid. Progress rises 1/n per request, then is set to 1 so rounding or
// an empty list still ends at 1.
void GSSoundEngine::loadBuffersAsynchronously(std::vector<GSBufferLoadRequest> requests) {
    if (_loader.joinable()) {
        _loader.join();
    }
    _loader = std::thread([this, requests = std::move(requests)] {
        setAsynchLoadProgress(0.0f);
        const float step = requests.empty() ? 0.0f : 1.0f / static_cast<float>(requests.size());
        for (const GSBufferLoadRequest& request : requests) {
            loadBuffer(request.soundId, request.filePath);
            setAsynchLoadProgress(asynchLoadProgress() + step);
        }
        setAsynchLoadProgress(1.0f);
        GSNotificationCenter::defaultCenter().post(kGSN_AsynchLoadComplete);
    });
}

float GSSoundEngine::asynchLoadProgress() const {
    return _asynchLoadProgress.load();
}
void GSSoundEngine::setAsynchLoadProgress(float progress) {
    _asynchLoadProgress.store(progress);
}

bool GSSoundEngine::validateBufferId(int soundId) const {
    return soundId >= 0 && soundId < bufferTotal() && _buffers[static_cast<std::size_t>(soundId)].state == 1;
}

// Bytes over rate give seconds at one byte per frame; the factor corrects for frame size. 88200
// bytes of 16-bit stereo at 44100 Hz: 88200 / 44100 * 0.25 = 0.5 s. An unknown format yields 0.
float GSSoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const BufferInfo& buffer = _buffers[static_cast<std::size_t>(soundId)];
    float factor = 0.0f;
    switch (buffer.format) {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return static_cast<float>(buffer.byteSize) / static_cast<float>(buffer.sampleRate) * factor;
}

int GSSoundEngine::bufferSizeInBytes(int soundId) const {
    return validateBufferId(soundId) ? _buffers[static_cast<std::size_t>(soundId)].byteSize : -1;
}

int GSSoundEngine::bufferFrequencyInHertz(int soundId) const {
    return validateBufferId(soundId) ? _buffers[static_cast<std::size_t>(soundId)].sampleRate : -1;
}

// While muted the listener gain is 0, so the gain saved at mute is reported.
float GSSoundEngine::masterGain() const {
    if (_mute) {
        return _preMuteGain;
    }
    float gain = 0.0f;
    gale::openal().alGetListenerf(AL_GAIN, &gain);
    return gain;
}

// While muted the gain is only saved, and reaches the listener on unmute.
void GSSoundEngine::setMasterGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
    } else {
        gale::openal().alListenerf(AL_GAIN, gain);
    }
}

// Unmute clears _mute before setMasterGain, else that call would only save the gain again.
void GSSoundEngine::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        gale::openal().alGetListenerf(AL_GAIN, &_preMuteGain);
        _mute = true;
        gale::openal().alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void GSSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        stopAllSounds();
    }
}

void GSSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible) {
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal()) {
        _sourceGroups[static_cast<std::size_t>(sourceGroupId)].nonInterruptible = nonInterruptible;
    }
}

// While the group's flag is set playSound refuses it; setting the flag also stops the group's
// sounds.
void GSSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool blocked) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    _sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled = blocked;
    if (blocked) {
        stopSourceGroup(sourceGroupId);
    }
}

bool GSSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() &&
           _sourceGroups[static_cast<std::size_t>(sourceGroupId)].enabled;
}

// Reading alGetError clears the pending error, so the next read reports only later calls.
void GSSoundEngine::clearError() const {
    gale::openal().alGetError();
}
