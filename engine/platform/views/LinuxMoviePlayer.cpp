/*
 * Plays a video through a video module that is loaded once and then shared by every player. The
 * module decodes on its own thread. The player hooks the director's after-update and after-draw
 * events: on each update it advances a clock by the frame's delta time, uploads the picture due at
 * that time into a texture drawn as an overlay sprite, and streams decoded stereo sound into an
 * OpenAL source through a short queue of buffers. Each AL call runs with the sound engine's
 * context made current, and the previous context is restored afterwards. Every live player is
 * registered, so the factory's destructor can close all of them.
 */
#include "platform/views/LinuxMoviePlayer.h"
#include "audio/SoundLibraries.h"

#include "audio/GSSoundEngine.h"
#include "core/Log.h"
#include "platform/views/VideoModule.h"
#include "platform/views/ViewOverlay.h"
#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/GLView.h"
#include "scene/sprites/Sprite.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <set>

namespace gale {

using ui::MoviePlaybackState;
using ui::MovieScalingMode;

namespace {

// Sound is queued in pieces of this many stereo frames (0.05 s), at most kQueuedBuffers of them.
constexpr std::size_t kBufferFrames = GALE_VIDEO_AUDIO_RATE / 20;
// Six pieces of at most 0.05 s each keep no more than about 0.3 s of sound queued in OpenAL.
constexpr std::size_t kQueuedBuffers = 6;
// Sound due this long before the clock is late and dropped rather than played out of step.
constexpr double kLateSound = 0.1;

// Holds every player from construction to destruction, so the factory's teardown can close the
// ones still held.
std::set<LinuxMoviePlayer*>& livePlayers() {
    static std::set<LinuxMoviePlayer*> players;
    return players;
}

void logFromModule(const char* line) { log("%s", line); }

// Accepts the module only when its version field matches the version compiled here; the reasons
// openModule gathers in errors are logged together.
const GaleVideoModule* openVideoModule() {
    std::string errors;
    const void* entry = views::openModule(
        GALE_VIDEO_MODULE_NAME, GALE_VIDEO_MODULE_BUILD_PATH, "gale_video_module",
        [](const void* m) { return static_cast<const GaleVideoModule*>(m)->version == GALE_VIDEO_MODULE_VERSION; },
        &errors);
    if (entry == nullptr) {
        logLines("LinuxMoviePlayer: no video module, so no video plays", errors);
    }
    return static_cast<const GaleVideoModule*>(entry); // kept loaded: players made later use it too
}

// Makes the sound engine's context current for the scope (OpenAL's current context is process-wide).
class SoundContextScope {
public:
    // Switches only when the wanted context differs from the current one. The destructor restores
    // the previous context only when another is current, so scopes that match make no switch.
    explicit SoundContextScope(ALCcontext* context) : _previous(gale::openal().alcGetCurrentContext()) {
        if (context != _previous) {
            gale::openal().alcMakeContextCurrent(context);
        }
    }
    ~SoundContextScope() {
        if (gale::openal().alcGetCurrentContext() != _previous) {
            gale::openal().alcMakeContextCurrent(_previous);
        }
    }
    SoundContextScope(const SoundContextScope&) = delete;
    SoundContextScope& operator=(const SoundContextScope&) = delete;

private:
    ALCcontext* _previous;
};

} // namespace

// A function-local static opens the module on the first call; a failed load stays null, so later
// players are refused without a retry.
const GaleVideoModule* videoModule() {
    static const GaleVideoModule* module = openVideoModule();
    return module;
}

std::unique_ptr<LinuxMoviePlayer> LinuxMoviePlayer::create(const std::string& url, bool network,
                                                           SoundEngineSource sound) {
    const GaleVideoModule* module = videoModule();
    if (module == nullptr) {
        return nullptr;
    }
    // A null result means the module could not start decoding this url, so no player is made.
    GaleVideo* video = module->open(url.c_str(), network ? 1 : 0, logFromModule);
    if (video == nullptr) {
        log("LinuxMoviePlayer: cannot start a thread for \"%s\"", url.c_str());
        return nullptr;
    }
    return std::unique_ptr<LinuxMoviePlayer>(new LinuxMoviePlayer(module, video, std::move(sound)));
}

LinuxMoviePlayer::LinuxMoviePlayer(const GaleVideoModule* module, GaleVideo* video, SoundEngineSource sound)
    : _module(module), _video(video), _soundSource(std::move(sound)) {
    livePlayers().insert(this);
}

// Unregisters first, so the factory never reaches a player that is being destroyed. It then
// detaches the event listeners, which capture this, before close tears down sound and video.
LinuxMoviePlayer::~LinuxMoviePlayer() {
    livePlayers().erase(this);
    removeFromView();
    close();
}

void LinuxMoviePlayer::close() {
    flushSound();
    // The source is deleted only while the engine and its context still exist, with that context
    // current for the call.
    if (auto engine = _soundEngine.lock(); engine && _alSource != 0 && engine->openALContext()) {
        SoundContextScope scope(engine->openALContext());
        gale::openal().alDeleteSources(1, &_alSource);
    }
    _alSource = 0; // with the engine gone its context took the source along
    if (_video != nullptr) {
        _module->close(_video);
        _video = nullptr;
    }
    _state = MoviePlaybackState::STOPPED;
}

int LinuxMoviePlayer::bufferedFrames() const { return _video ? _module->queuedFrames(_video) : 0; }

// A closed player counts as opened; otherwise it is opened once the module reports any status past
// GALE_VIDEO_OPENING, including ended or failed.
bool LinuxMoviePlayer::isOpened() const {
    return _video == nullptr || _module->status(_video, nullptr) != GALE_VIDEO_OPENING;
}

// The after-draw listener marks the player as added, so a second call changes nothing. Both
// lambdas capture this, so removeFromView has to run before the player dies; the destructor does
// it.
void LinuxMoviePlayer::addToView() {
    if (_afterDrawListener) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _afterUpdateListener = dispatcher->addCustomEventListener("director_after_update",
                                                              [this](EventCustom*) { afterUpdate(); });
    _afterDrawListener = dispatcher->addCustomEventListener("director_after_draw",
                                                            [this](EventCustom*) { afterDraw(); });
}

void LinuxMoviePlayer::removeFromView() {
    if (!_afterDrawListener) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(_afterUpdateListener);
    dispatcher->removeEventListener(_afterDrawListener);
    _afterUpdateListener = nullptr;
    _afterDrawListener = nullptr;
}

void LinuxMoviePlayer::setFrame(const Rect& frame) {
    _frame = frame;
    layoutSprite();
}

void LinuxMoviePlayer::setScalingMode(MovieScalingMode mode) {
    _scaling = mode;
    layoutSprite();
}

void LinuxMoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/) {
    _fullscreen = fullscreen;
    layoutSprite();
}

// The change callback fires only on a real change, so repeated stops report once.
void LinuxMoviePlayer::setState(MoviePlaybackState state) {
    if (state == _state) {
        return;
    }
    _state = state;
    if (_stateDidChange) {
        _stateDidChange();
    }
}

// Resetting _shownFrameTime to -1 lets the next picture show early as a first picture. Queued
// sound is dropped because it belongs to the old position.
void LinuxMoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (_video == nullptr) {
        return;
    }
    _time = std::max(0.0, seconds);
    _shownFrameTime = -1.0;
    flushSound();
    _module->seek(_video, _time);
}

void LinuxMoviePlayer::play() {
    if (_state == MoviePlaybackState::PLAYING) {
        return;
    }
    if (_video == nullptr) {
        log("LinuxMoviePlayer: the video has been closed and cannot play");
        return;
    }
    // A stopped player that has moved or shown a picture restarts from zero. After a stop at 12 s,
    // _time is 0 but _shownFrameTime is still 12, so this seeks back to the start.
    if (_state == MoviePlaybackState::STOPPED && (_time > 0.0 || _shownFrameTime >= 0.0)) {
        setCurrentPlaybackTime(0.0);
    }
    setState(MoviePlaybackState::PLAYING);
    pauseSound(false);
}

void LinuxMoviePlayer::pause() {
    if (_state == MoviePlaybackState::PLAYING) {
        pauseSound(true);
        setState(MoviePlaybackState::PAUSED);
    }
}

void LinuxMoviePlayer::stop() {
    flushSound();
    _time = 0.0;
    setState(MoviePlaybackState::STOPPED);
}

void LinuxMoviePlayer::finish(bool broken) {
    flushSound();
    // A broken end only logs, and only when a picture had shown; the player still goes to STOPPED.
    if (broken) {
        if (_shownFrameTime >= 0.0) {
            log("LinuxMoviePlayer: the video stopped before its end");
        }
    } else if (_didFinish) {
        // Reported while still playing, so the owner hears "completed"; the player then rests stopped.
        _didFinish();
    }
    setState(MoviePlaybackState::STOPPED);
}

void LinuxMoviePlayer::afterUpdate() {
    if (_state != MoviePlaybackState::PLAYING || _video == nullptr) {
        return;
    }
    GaleVideoInfo info{};
    const int status = _module->status(_video, &info);
    if (status == GALE_VIDEO_OPENING) {
        return; // the clock waits for the header
    }
    // A failure before the header arrived (_width still 0) and before any picture showed ends
    // playback at once.
    if (status == GALE_VIDEO_FAILED && _shownFrameTime < 0.0 && _width == 0) {
        finish(true); // never opened: the module said why
        return;
    }
    // Width, height and duration are read once, from the first status that is not a failure; a
    // nonzero _width marks them as known.
    if (status != GALE_VIDEO_FAILED && _width == 0) {
        _width = info.width;
        _height = info.height;
        _duration = info.duration;
    }
    const bool ended = status == GALE_VIDEO_ENDED || status == GALE_VIDEO_FAILED;
    // The clock moves while pictures are decoded ahead of it, so a stalled stream holds the video
    // still; the first picture shows before it moves.
    if (_shownFrameTime >= 0.0 && (ended || _module->hasFrameAfter(_video, _time))) {
        _time += Director::getInstance()->getDeltaTime();
    }
    showDueFrame();
    feedSound();
    // Finishing needs the stream to be over and its queue empty. A clean end also needs the clock
    // to pass both the duration and the last shown stamp: with duration 10 s and a last frame at
    // 10.04 s, it waits until _time reaches 10.04.
    if (ended && _module->queuedFrames(_video) == 0 &&
        (status == GALE_VIDEO_FAILED || _time >= std::max(_duration, _shownFrameTime))) {
        finish(status == GALE_VIDEO_FAILED);
    }
}

// Asks for the picture due at _time, which reports its stamp in frameTime; false when none is due,
// so the last picture stays up.
bool LinuxMoviePlayer::showDueFrame() {
    double frameTime = 0.0;
    const std::uint8_t* pixels = _module->frame(_video, _time, &frameTime);
    if (pixels == nullptr && _shownFrameTime < 0.0) {
        // The first picture shows from the start even when its time stamp is a little later.
        pixels = _module->frame(_video, _time + 0.25, &frameTime);
    }
    if (pixels == nullptr) {
        return false;
    }
    uploadFrame(pixels);
    _shownFrameTime = frameTime;
    return true;
}

void LinuxMoviePlayer::uploadFrame(const std::uint8_t* pixels) {
    // Bytes in one RGBA picture, computed in 64 bits: 1920 x 1080 gives 8294400.
    const auto size = static_cast<std::int64_t>(_width) * _height * 4;
    // The texture and sprite are made from the first picture and kept only when both succeed.
    // Later pictures are written over the whole texture at the same size.
    if (!_texture) {
        auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
        RefPtr<Sprite> sprite;
        if (texture->initWithData(pixels, size, PixelFormat::RGBA8888, _width, _height,
                                  Size(static_cast<float>(_width), static_cast<float>(_height)))) {
            sprite = RefPtr<Sprite>(Sprite::createWithTexture(texture.get()));
        }
        if (!sprite) {
            log("LinuxMoviePlayer: cannot make a texture of %d x %d for the video", _width, _height);
            return;
        }
        _texture = texture;
        _sprite = sprite;
        _sprite->setAnchorPoint(Vec2::ZERO);
        layoutSprite();
    } else {
        _texture->updateWithData(pixels, 0, 0, _width, _height);
    }
}

// Maps the frame to a scene rect, then scales each axis on its own (stretch), both by the smaller
// scale (fit) or both by the larger (fill), and centers the picture. Example: a 100 x 50 box and a
// 200 x 200 video give scales 0.5 and 0.25; fit uses 0.25, so the picture is 50 x 50 at offset
// (25, 0).
void LinuxMoviePlayer::layoutSprite() {
    if (!_sprite || _width <= 0 || _height <= 0 || Director::getInstance()->getOpenGLView() == nullptr) {
        return;
    }
    const Rect box = views::sceneRectForViewFrame(_frame, _fullscreen);
    const float boxWidth = box.size.width;
    const float boxHeight = box.size.height;
    const float videoWidth = static_cast<float>(_width);
    const float videoHeight = static_cast<float>(_height);
    float scaleX = boxWidth / videoWidth;
    float scaleY = boxHeight / videoHeight;
    if (_scaling == MovieScalingMode::ASPECT_FIT) {
        scaleX = scaleY = std::min(scaleX, scaleY);
    } else if (_scaling == MovieScalingMode::ASPECT_FILL) {
        scaleX = scaleY = std::max(scaleX, scaleY);
    }
    _sprite->setScale(scaleX, scaleY);
    _sprite->setPosition(Vec2(box.origin.x + (boxWidth - videoWidth * scaleX) / 2.0f,
                              box.origin.y + (boxHeight - videoHeight * scaleY) / 2.0f));
}

void LinuxMoviePlayer::afterDraw() {
    // Nothing is drawn while hidden, before a sprite exists, or before the first picture.
    if (_hidden || !_sprite || _shownFrameTime < 0.0) {
        return;
    }
    views::drawOverlay(_sprite.get());
}

void LinuxMoviePlayer::feedSound() {
    // Take what the module decoded: kept here until the source has room, dropped when late.
    std::int16_t chunk[kBufferFrames * 2];
    double start = 0.0;
    // Drains every ready piece into _sound as interleaved samples, two per frame. _soundStart is
    // the stamp of _sound's first frame and is set only when the buffer was empty.
    while (std::size_t frames = _module->audio(_video, chunk, kBufferFrames, &start)) {
        if (_sound.empty()) {
            _soundStart = start;
        }
        _sound.insert(_sound.end(), chunk, chunk + frames * 2);
    }
    // Sound more than kLateSound behind the clock is dropped. With _time 2.0 and _soundStart 1.7,
    // late is 0.2 s: 0.2 * rate frames (twice as many samples) are dropped, and _soundStart moves
    // to 1.9.
    const double late = _time - kLateSound - _soundStart;
    if (late > 0.0 && !_sound.empty()) {
        const std::size_t drop =
            std::min(_sound.size(), static_cast<std::size_t>(late * GALE_VIDEO_AUDIO_RATE) * 2);
        _sound.erase(_sound.begin(), _sound.begin() + static_cast<std::ptrdiff_t>(drop));
        _soundStart += static_cast<double>(drop / 2) / GALE_VIDEO_AUDIO_RATE;
    }
    // The engine is fetched lazily, and fetched again once it has gone away; without a source
    // function the player stays silent.
    if (_soundEngine.expired() && _soundSource) {
        _soundEngine = _soundSource();
    }
    auto engine = _soundEngine.lock();
    if (!engine || engine->openALContext() == nullptr) {
        // Silent: the sound keeps pace with the clock and is let go.
        _sound.clear();
        return;
    }
    SoundContextScope scope(engine->openALContext());
    // The source is made on first use in the engine's context. If that fails, the player drops
    // both the engine and its source function, and stays silent from then on.
    if (_alSource == 0) {
        gale::openal().alGenSources(1, &_alSource);
        if (gale::openal().alGetError() != AL_NO_ERROR) {
            _alSource = 0;
            log("LinuxMoviePlayer: no OpenAL source for the video's sound; it plays silent");
            _soundSource = nullptr;
            _soundEngine.reset();
            _sound.clear();
            return;
        }
        // Relative to the listener at the default position, so the sound stays with the listener.
        gale::openal().alSourcei(_alSource, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    ALint processed = 0;
    gale::openal().alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
    // Finished buffers are unqueued and deleted from the front, the order in which _alBuffers
    // recorded them.
    for (; processed > 0 && !_alBuffers.empty(); --processed) {
        ALuint buffer = _alBuffers.front();
        gale::openal().alSourceUnqueueBuffers(_alSource, 1, &buffer);
        gale::openal().alDeleteBuffers(1, &buffer);
        _alBuffers.erase(_alBuffers.begin());
    }
    // Refills the queue up to kQueuedBuffers pieces of at most kBufferFrames frames, 4 bytes each,
    // and advances _soundStart by the frames handed over. A failed buffer creation stops the
    // refill until the next update.
    while (_alBuffers.size() < kQueuedBuffers && _sound.size() >= 2) {
        const std::size_t frames = std::min(_sound.size() / 2, kBufferFrames);
        ALuint buffer = 0;
        gale::openal().alGenBuffers(1, &buffer);
        if (gale::openal().alGetError() != AL_NO_ERROR) {
            break;
        }
        gale::openal().alBufferData(buffer, AL_FORMAT_STEREO16, _sound.data(), static_cast<ALsizei>(frames * 4),
                     GALE_VIDEO_AUDIO_RATE);
        gale::openal().alSourceQueueBuffers(_alSource, 1, &buffer);
        _alBuffers.push_back(buffer);
        _sound.erase(_sound.begin(), _sound.begin() + static_cast<std::ptrdiff_t>(frames * 2));
        _soundStart += static_cast<double>(frames) / GALE_VIDEO_AUDIO_RATE;
    }
    ALint sourceState = AL_STOPPED;
    gale::openal().alGetSourcei(_alSource, AL_SOURCE_STATE, &sourceState);
    if (sourceState != AL_PLAYING && !_alBuffers.empty()) {
        gale::openal().alSourcePlay(_alSource); // the start, or a queue that ran dry
    }
}

// Drops pending sound. When the source's context still exists, it also stops the source, detaches
// its queued buffers and deletes them; otherwise only the bookkeeping is cleared.
void LinuxMoviePlayer::flushSound() {
    _sound.clear();
    auto engine = _soundEngine.lock();
    if (_alSource == 0 || !engine || engine->openALContext() == nullptr) {
        _alBuffers.clear();
        return;
    }
    SoundContextScope scope(engine->openALContext());
    gale::openal().alSourceStop(_alSource);
    gale::openal().alSourcei(_alSource, AL_BUFFER, 0);
    if (!_alBuffers.empty()) {
        gale::openal().alDeleteBuffers(static_cast<ALsizei>(_alBuffers.size()), _alBuffers.data());
    }
    _alBuffers.clear();
}

void LinuxMoviePlayer::pauseSound(bool paused) {
    auto engine = _soundEngine.lock();
    if (_alSource == 0 || !engine || engine->openALContext() == nullptr) {
        return;
    }
    SoundContextScope scope(engine->openALContext());
    // Resumes only when buffers are queued; otherwise feedSound starts the source once it queues
    // some.
    if (paused) {
        gale::openal().alSourcePause(_alSource);
    } else if (!_alBuffers.empty()) {
        gale::openal().alSourcePlay(_alSource);
    }
}

LinuxMoviePlayerFactory::~LinuxMoviePlayerFactory() {
    // The application's end: no video thread outlives it, even for a player its owner still holds.
    for (LinuxMoviePlayer* player : livePlayers()) {
        // Only closed, not deleted: the owner still holds the player, and its own destructor later
        // unregisters it.
        player->close();
    }
}

std::unique_ptr<ui::MoviePlayer> LinuxMoviePlayerFactory::createPlayer(const std::string& url,
                                                                       ui::MovieSourceType source) {
    // Only a streaming source opens as network. A local source needs a non-empty path, while a
    // stream's url is passed on even when it is empty.
    const bool network = source == ui::MovieSourceType::STREAMING;
    if (!network && url.empty()) {
        log("LinuxMoviePlayer: no file for the video");
        return nullptr;
    }
    return LinuxMoviePlayer::create(url, network, _sound);
}

} // namespace gale
