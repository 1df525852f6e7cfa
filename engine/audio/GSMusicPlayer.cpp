/*
 * Streams long sound files through OpenAL on one shared Output: a device, a context bound per
 * thread only, a list of streams and, unless the caller renders the device, a thread refilling
 * every stream about each 10 ms. Each GSMusicPlayer owns one Stream with four buffers of 4096
 * frames decoded as 16-bit samples; create opens the file, the shared output and the OpenAL names,
 * and registers the player for interruptions and for pumpAll. Every call touching a stream takes
 * the output's mutex and binds its context to the calling thread first. The end of playback is
 * found under the lock, flagged atomically and reported by pump on the main thread.
 */
#include "audio/GSMusicPlayer.h"
#include "audio/SoundLibraries.h"

#include "audio/GSAudioSession.h"
#include "audio/ALHandle.h"
#include "core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// For a 44100 Hz file, four buffers of 4096 frames queue 4 × 4096 / 44100 ≈ 0.37 s of sound ahead.
constexpr int kBufferCount = 4;
constexpr sf_count_t kBufferFrames = 4096;

// Binds a context to the calling thread only, so the process-wide current context (the effects') is
// untouched; the previous binding comes back on scope exit.
class ThreadContextGuard {
public:
    // The previous thread context is read before binding, so nested guards each restore their own
    // level.
    explicit ThreadContextGuard(ALCcontext* context) : _previous(gale::openal().alcGetThreadContext()) {
        gale::openal().alcSetThreadContext(context);
    }
    ~ThreadContextGuard() { gale::openal().alcSetThreadContext(_previous); }
    ThreadContextGuard(const ThreadContextGuard&) = delete;
    ThreadContextGuard& operator=(const ThreadContextGuard&) = delete;

private:
    ALCcontext* _previous;
};

} // namespace

// Held by every player and by the static sharedOutput, so it ends only once releaseOutput has run
// and every player is gone.
struct GSMusicPlayer::Output {
    gale::detail::ALDevice device;
    gale::detail::ALContext context; // bound per thread, never process-wide
    bool renderedByCaller = false;
    std::mutex mutex; // guards every stream and the list
    std::vector<Stream*> streams;
    std::thread streamer;
    std::condition_variable wake;
    bool quit = false;

    ~Output() {
        // The thread is stopped and joined before the context and device are released, because run
        // keeps the context bound until it returns; the context goes before its device.
        if (streamer.joinable()) {
            {
                // Set under the lock, so run, which checks quit while holding it, cannot miss it
                // between its check and its wait.
                std::lock_guard lock(mutex);
                quit = true;
            }
            wake.notify_all();
            streamer.join();
        }
        context.reset();
        device.reset();
    }
    void run();
};

namespace {

// The file frame each queued buffer starts at, oldest first: at most one a buffer, held in place so
// that the streaming thread's queueing never allocates.
class QueuedStarts {
public:
    bool empty() const { return _count == 0; }
    std::int64_t front() const { return _starts[_first]; }
    void push_back(std::int64_t start) {
        if (_count == kBufferCount) {
            pop_front(); // cannot happen: every queued buffer is one of the stream's
        }
        // Ring index: with _first 3 and _count 2, the next start goes to slot (3 + 2) % 4 = 1.
        _starts[(_first + _count) % kBufferCount] = start;
        ++_count;
    }
    void pop_front() {
        if (_count > 0) {
            _first = (_first + 1) % kBufferCount;
            --_count;
        }
    }
    void clear() { _first = _count = 0; }

private:
    std::int64_t _starts[kBufferCount] = {};
    int _first = 0;
    int _count = 0;
};

} // namespace

// One player's decoding state, touched by the streaming thread and by the player's calls, always
// under the output's mutex, except finishedPending, which pump reads without it.
struct GSMusicPlayer::Stream {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    ALenum format = 0;
    gale::detail::ALSource source;
    gale::detail::ALBuffer buffers[kBufferCount]; // deleted by the player, with the context bound
    QueuedStarts queuedStarts;                    // the file frame each queued buffer starts at
    std::vector<std::int16_t> scratch;
    // The file frame the next read starts at.
    std::int64_t decodeFrame = 0;
    std::int64_t numberOfLoops = 0;
    // Repeats still allowed; -1 is never decreased, so it repeats without end; every seek resets
    // it to numberOfLoops.
    std::int64_t loopsLeft = 0;
    bool playing = false;
    bool atEnd = false;
    std::atomic<bool> finishedPending{false};

    ~Stream() {
        if (file) {
            gale::sndfile().sf_close(file);
        }
    }

    // The Locked functions run with the output's mutex held and its context bound to the thread.
    bool fillLocked(ALuint buffer) {
        // Reads up to 4096 frames and queues them; at the file's end with repeats left it seeks to
        // frame 0 and reads again in the same call, so a loop point never leaves a buffer
        // unfilled. Returns false and sets atEnd when nothing more can be read.
        sf_count_t got = gale::sndfile().sf_readf_short(file, scratch.data(), kBufferFrames);
        if (got <= 0 && loopsLeft != 0) {
            if (loopsLeft > 0) {
                --loopsLeft;
            }
            gale::sndfile().sf_seek(file, 0, SEEK_SET);
            decodeFrame = 0;
            got = gale::sndfile().sf_readf_short(file, scratch.data(), kBufferFrames);
        }
        if (got <= 0) {
            atEnd = true;
            return false;
        }
        // Size in bytes is frames × channels × 2 bytes per 16-bit sample: 4096 stereo frames give
        // 16384 bytes.
        gale::openal().alBufferData(buffer, format, scratch.data(), static_cast<ALsizei>(got * info.channels * 2), info.samplerate);
        gale::openal().alSourceQueueBuffers(source.get(), 1, &buffer);
        // The start is recorded before decodeFrame advances, so currentTime can map the playing
        // buffer back to a file position.
        queuedStarts.push_back(decodeFrame);
        decodeFrame += got;
        return true;
    }

    // The names die here, with the context bound, rather than with the stream.
    void deleteNamesLocked() {
        source.reset();
        for (gale::detail::ALBuffer& buffer : buffers) {
            buffer.reset();
        }
    }

    void detachAllLocked() {
        // Stopping first lets AL_BUFFER 0 unqueue every buffer, processed or not.
        gale::openal().alSourceStop(source.get());
        gale::openal().alSourcei(source.get(), AL_BUFFER, 0);
        queuedStarts.clear();
    }

    void seekLocked(std::int64_t frame) {
        detachAllLocked();
        gale::sndfile().sf_seek(file, frame, SEEK_SET);
        decodeFrame = frame;
        loopsLeft = numberOfLoops;
        atEnd = false;
    }

    bool fillAllLocked() {
        // Fills only when nothing is queued, so prepareToPlay followed by play does not queue the
        // buffers twice; a file shorter than four buffers fills fewer.
        if (queuedStarts.empty()) {
            for (const gale::detail::ALBuffer& buffer : buffers) {
                if (!fillLocked(buffer.get())) {
                    break;
                }
            }
        }
        return !queuedStarts.empty();
    }

    bool startLocked() {
        if (!fillAllLocked()) {
            return false;
        }
        playing = true;
        gale::openal().alSourcePlay(source.get());
        return true;
    }

    // Returns each processed buffer to the queue refilled with the next frames; once atEnd is set
    // they are only unqueued, so the queue drains.
    void refillLocked() {
        if (!playing) {
            return;
        }
        ALint processed = 0;
        gale::openal().alGetSourcei(source.get(), AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            gale::openal().alSourceUnqueueBuffers(source.get(), 1, &buffer);
            if (!queuedStarts.empty()) {
                queuedStarts.pop_front();
            }
            if (!atEnd) {
                fillLocked(buffer);
            }
        }
        // A source that runs dry stops by itself; the state check tells a brief starve, with
        // buffers still queued, from the true end.
        ALint state = 0;
        gale::openal().alGetSourcei(source.get(), AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            return;
        }
        if (!queuedStarts.empty()) {
            gale::openal().alSourcePlay(source.get()); // starved for a moment: go on
            return;
        }
        // The end: back to the start, ready for the next play, and tell the main thread.
        playing = false;
        seekLocked(0);
        // Set under the lock but read by pump without it, hence the atomic.
        finishedPending = true;
    }
};

// The streamer binds the context for its whole life, walks every stream, then waits up to 10 ms;
// the wait releases the mutex so players' calls get in between walks, and the destructor's notify
// ends it early.
void GSMusicPlayer::Output::run() {
    gale::openal().alcSetThreadContext(context.get());
    std::unique_lock lock(mutex);
    while (!quit) {
        for (Stream* stream : streams) {
            stream->refillLocked();
        }
        wake.wait_for(lock, std::chrono::milliseconds(10));
    }
    gale::openal().alcSetThreadContext(nullptr);
}

namespace {

// Read only when the shared output is first opened; setOutput after that takes effect only after
// releaseOutput and a new create.
std::optional<GSAudioOutput>& outputSettings() {
    static std::optional<GSAudioOutput> settings;
    return settings;
}

std::shared_ptr<GSMusicPlayer::Output>& sharedOutput() {
    static std::shared_ptr<GSMusicPlayer::Output> output;
    return output;
}

// The players pumpAll visits: create adds each one, its destructor removes it.
std::vector<GSMusicPlayer*>& livePlayers() {
    static std::vector<GSMusicPlayer*> players;
    return players;
}

std::shared_ptr<GSMusicPlayer::Output> openOutput() {
    auto& shared = sharedOutput();
    if (shared) {
        return shared;
    }
    if (!outputSettings()) {
        outputSettings() = GSAudioOutput::systemDefault();
    }
    const GSAudioOutput& settings = *outputSettings();
    gale::detail::ALDevice device(settings.openDevice ? settings.openDevice() : nullptr);
    if (!device) {
        gale::log("Audio: no music output device");
        return nullptr;
    }
    // The mixer runs at 44100 Hz whatever the file's rate; each buffer is submitted at the file's
    // own sample rate and resampled by OpenAL.
    gale::detail::ALContext context(settings.createContext(device.get(), 44100));
    if (!context) {
        gale::log("Audio: no OpenAL context on the music device");
        return nullptr;
    }
    auto output = std::make_shared<GSMusicPlayer::Output>();
    output->device = std::move(device);
    output->context = std::move(context);
    output->renderedByCaller = settings.renderedByCaller;
    if (!output->renderedByCaller) {
        // The thread gets a raw pointer; ~Output joins the thread before the object goes.
        output->streamer = std::thread([raw = output.get()] { raw->run(); });
    }
    shared = output;
    return output;
}

} // namespace

void GSMusicPlayer::setOutput(GSAudioOutput output) {
    outputSettings() = std::move(output);
}

// Drops only the static reference; live players keep the output until they are destroyed.
void GSMusicPlayer::releaseOutput() {
    sharedOutput().reset();
}

ALCdevice* GSMusicPlayer::outputDevice() {
    return sharedOutput() ? sharedOutput()->device.get() : nullptr;
}

void GSMusicPlayer::pumpAll() {
    // A finished callback may destroy a player, so the walk goes over a copy, kept between calls so
    // that a frame's pump allocates nothing.
    static std::vector<GSMusicPlayer*> players;
    static bool pumping = false;
    if (pumping) {
        return; // called again from a finished callback: the walk under way covers it
    }
    pumping = true;
    players.assign(livePlayers().begin(), livePlayers().end());
    for (GSMusicPlayer* player : players) {
        // A player destroyed by an earlier player's callback is no longer listed and is skipped.
        if (std::find(livePlayers().begin(), livePlayers().end(), player) != livePlayers().end()) {
            player->pump();
        }
    }
    pumping = false;
}

std::unique_ptr<GSMusicPlayer> GSMusicPlayer::create(const std::string& path) {
    auto stream = std::make_unique<Stream>();
    const char* why = "";
    stream->file = gale::openSoundFile(path.c_str(), &stream->info, &why);
    if (!stream->file) {
        gale::log("Audio: cannot open music file [%s]: %s", path.c_str(), why);
        return nullptr;
    }
    // Only 1 or 2 channels map onto the 16-bit mono and stereo formats; returning here frees the
    // stream, whose destructor closes the file.
    if (stream->info.channels < 1 || stream->info.channels > 2 || stream->info.samplerate <= 0) {
        gale::log("Audio: music file [%s] is not mono or stereo", path.c_str());
        return nullptr;
    }
    std::shared_ptr<Output> output = openOutput();
    if (!output) {
        return nullptr;
    }
    stream->format = stream->info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    stream->scratch.resize(static_cast<std::size_t>(kBufferFrames * stream->info.channels));

    std::unique_ptr<GSMusicPlayer> player(new GSMusicPlayer());
    {
        std::lock_guard lock(output->mutex);
        ThreadContextGuard guard(output->context.get());
        stream->source = gale::detail::makeALSource();
        bool made = static_cast<bool>(stream->source);
        for (gale::detail::ALBuffer& buffer : stream->buffers) {
            buffer = gale::detail::makeALBuffer();
            // Every buffer is tried even after a failure, so deleteNamesLocked releases whichever
            // names were made.
            made = made && buffer;
        }
        if (!made) {
            gale::log("Audio: no OpenAL source for music file [%s]", path.c_str());
            stream->deleteNamesLocked();
            return nullptr;
        }
        // Music is not positioned: it follows the listener.
        gale::openal().alSourcei(stream->source.get(), AL_SOURCE_RELATIVE, AL_TRUE);
        output->streams.push_back(stream.get());
    }
    // The members are set only after every step succeeded, so the destructor always finds an
    // output and a stream.
    player->_output = std::move(output);
    player->_stream = std::move(stream);
    // The listener captures the raw player; the destructor removes it by token before the player
    // goes.
    player->_interruptionToken = GSAudioSession::sharedInstance().addInterruptionListener(
        [raw = player.get()](bool began) { raw->onInterruption(began); });
    livePlayers().push_back(player.get());
    return player;
}

GSMusicPlayer::~GSMusicPlayer() {
    std::erase(livePlayers(), this);
    GSAudioSession::sharedInstance().removeInterruptionListener(_interruptionToken);
    // The stream leaves the output's list under the lock, so the streamer cannot refill it
    // afterwards.
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    _stream->detachAllLocked();
    _stream->deleteNamesLocked();
    std::erase(_output->streams, _stream.get());
}

bool GSMusicPlayer::prepareToPlay() {
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    return _stream->fillAllLocked();
}

bool GSMusicPlayer::play() {
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    return _stream->startLocked();
}

void GSMusicPlayer::pause() {
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    _stream->playing = false;
    gale::openal().alSourcePause(_stream->source.get());
}

void GSMusicPlayer::stop() {
    pause();
}

bool GSMusicPlayer::isPlaying() const {
    std::lock_guard lock(_output->mutex);
    // The state the player asked for, cleared by refillLocked at the file's end, rather than
    // OpenAL's source state.
    return _stream->playing;
}

double GSMusicPlayer::currentTime() const {
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    // With nothing queued (after a seek or at the end) the position is where decoding resumes;
    // otherwise it is the oldest queued buffer's start plus OpenAL's offset into it: start 8192
    // with offset 1000 at 44100 Hz gives 9192 / 44100 ≈ 0.208 s.
    std::int64_t frame = _stream->decodeFrame;
    if (!_stream->queuedStarts.empty()) {
        ALint offset = 0;
        gale::openal().alGetSourcei(_stream->source.get(), AL_SAMPLE_OFFSET, &offset);
        frame = _stream->queuedStarts.front() + offset;
    }
    return static_cast<double>(frame) / _stream->info.samplerate;
}

void GSMusicPlayer::setCurrentTime(double seconds) {
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    // Negative times clamp to 0 and times past the end to the file's length; 2.5 s at 48000 Hz is
    // frame 120000. A playing stream restarts from there; a paused one waits there.
    auto frame = static_cast<std::int64_t>(std::max(0.0, seconds) * _stream->info.samplerate);
    bool wasPlaying = _stream->playing;
    _stream->seekLocked(std::min<std::int64_t>(frame, _stream->info.frames));
    if (wasPlaying) {
        _stream->startLocked();
    }
}

double GSMusicPlayer::duration() const {
    return static_cast<double>(_stream->info.frames) / _stream->info.samplerate;
}

void GSMusicPlayer::setVolume(float volume) {
    _volume = volume;
    std::lock_guard lock(_output->mutex);
    ThreadContextGuard guard(_output->context.get());
    gale::openal().alSourcef(_stream->source.get(), AL_GAIN, volume);
}

void GSMusicPlayer::setNumberOfLoops(std::int64_t loops) {
    _numberOfLoops = loops;
    std::lock_guard lock(_output->mutex);
    // Never sent to OpenAL: repeats are made by fillLocked seeking back, and setting them also
    // resets the repeats still left.
    _stream->numberOfLoops = loops;
    _stream->loopsLeft = loops;
}

void GSMusicPlayer::pump() {
    // With a caller-rendered output, pump does the refill the streamer thread would; either way it
    // delivers a pending finish on the calling thread, and the exchange reports each end once.
    if (_output->renderedByCaller) {
        std::lock_guard lock(_output->mutex);
        ThreadContextGuard guard(_output->context.get());
        _stream->refillLocked();
    }
    if (_stream->finishedPending.exchange(false) && _onFinished) {
        _onFinished();
    }
}

void GSMusicPlayer::onInterruption(bool began) {
    // Only a player that was playing as the interruption began is paused and later told it ended;
    // it does not play again by itself, the end callback decides.
    if (began) {
        if (isPlaying()) {
            pause();
            _interruptedWhilePlaying = true;
        }
    } else if (_interruptedWhilePlaying) {
        _interruptedWhilePlaying = false;
        if (_onInterruptionEnd) {
            _onInterruptionEnd();
        }
    }
}
