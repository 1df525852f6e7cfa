/*
 * Keeps one audio manager per process in a function-local class state guarded by a recursive
 * mutex. sharedManager creates it lazily; initAsynchronously creates it on a worker thread
 * instead; end deletes it and resets the state. The instance listens for session interruptions and
 * notifications, sets the session category from its mode, and passes mute and enabled to the sound
 * engine and both long audio channels.
 */
#include "audio/GSAudioManager.h"
#include "audio/SoundLibraries.h"

#include "audio/GSAudioSession.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSNotificationCenter.h"
#include "audio/GSSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <thread>

namespace {

// state is 0 with no manager, 1 while initAsynchronously's thread is creating one, and 2 once
// sharedManager has built it. configuredMode is used only after configure has been called;
// otherwise mode 2 applies.
struct ClassState {
    std::recursive_mutex mutex;
    GSAudioManager* instance = nullptr;
    bool configured = false;
    int configuredMode = 2;
    int state = 0;
    std::thread initialiser;
};

ClassState& classState() {
    static ClassState state;
    return state;
}

} // namespace

GSAudioManager* GSAudioManager::sharedManager() {
    ClassState& cs = classState();
    std::lock_guard lock(cs.mutex);
    if (!cs.instance) {
        int mode = cs.configured ? cs.configuredMode : 2;
        cs.instance = new GSAudioManager(mode);
        cs.state = 2;
        GSNotificationCenter::defaultCenter().post(kGSN_AudioManagerInitialised);
    }
    return cs.instance;
}

int GSAudioManager::sharedManagerState() {
    std::lock_guard lock(classState().mutex);
    return classState().state;
}

void GSAudioManager::configure(int mode) {
    std::lock_guard lock(classState().mutex);
    classState().configured = true;
    classState().configuredMode = mode;
}

void GSAudioManager::initAsynchronously(int mode) {
    ClassState& cs = classState();
    std::lock_guard lock(cs.mutex);
    // Only from state 0: repeated calls while a manager is being created, or after it exists, do
    // nothing.
    if (cs.state != 0) {
        return;
    }
    cs.state = 1;
    // configure locks the same mutex again on this thread, which works only because the mutex is
    // recursive.
    configure(mode);
    // Assigning over a still-joinable std::thread would call std::terminate, so any earlier worker
    // is joined first.
    if (cs.initialiser.joinable()) {
        cs.initialiser.join();
    }
    // The worker's sharedManager call blocks on the mutex until this function returns and releases
    // it.
    cs.initialiser = std::thread([] { sharedManager(); });
}

void GSAudioManager::end() {
    ClassState& cs = classState();
    // The join happens before locking because the worker needs the mutex inside sharedManager;
    // joining while holding it would deadlock.
    if (cs.initialiser.joinable()) {
        cs.initialiser.join();
    }
    std::lock_guard lock(cs.mutex);
    // Deleting null is harmless. The reset fields let a later sharedManager or initAsynchronously
    // start from scratch.
    delete cs.instance;
    cs.instance = nullptr;
    cs.state = 0;
    cs.configured = false;
    cs.configuredMode = 2;
}

GSAudioManager::GSAudioManager(int mode) {
    GSAudioSession& session = GSAudioSession::sharedInstance();
    // The listener captures this, so the destructor removes it before any member it reaches is
    // torn down.
    _interruptionToken = session.addInterruptionListener([this](bool began) {
        if (began) {
            audioSessionInterrupted();
        } else {
            audioSessionResumed();
        }
    });
    setMode(mode);
    _soundEngine = GSSoundEngine::create();
    _audioSourceChannels[0] = std::make_unique<GSLongAudioSource>(true);
    _audioSourceChannels[1] = std::make_unique<GSLongAudioSource>(false);
    // Only channel 0 has this manager as its delegate.
    _audioSourceChannels[0]->setDelegate(this);
    _observerTokens.push_back(
        GSNotificationCenter::defaultCenter().addObserver(kGSN_BadAlContext, [this] { badAlContextHandler(); }));
}

GSAudioManager::~GSAudioManager() {
    // Callbacks are removed before the engine, session and channels go, so no notification reaches
    // a half-destroyed manager.
    stopBackgroundMusic();
    for (auto token : _observerTokens) {
        GSNotificationCenter::defaultCenter().removeObserver(token);
    }
    GSAudioSession::sharedInstance().removeInterruptionListener(_interruptionToken);
    _soundEngine.reset();
    audioSessionSetActive(false);
    _audioSourceChannels[0].reset();
    _audioSourceChannels[1].reset();
    GSMusicPlayer::releaseOutput();
}

// Modes 0, 1, 3 and 4 map straight to a category and a background music flag. Any other value,
// such as 2 or 7, picks Ambient without music when another app is playing audio, and SoloAmbient
// with music otherwise.
void GSAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
    case 0:
        _audioSessionCategory = "AVAudioSessionCategoryAmbient";
        _willPlayBackgroundMusic = false;
        break;
    case 1:
        _audioSessionCategory = "AVAudioSessionCategorySoloAmbient";
        _willPlayBackgroundMusic = true;
        break;
    case 3:
        _audioSessionCategory = "AVAudioSessionCategoryPlayback";
        _willPlayBackgroundMusic = true;
        break;
    case 4:
        _audioSessionCategory = "AVAudioSessionCategoryPlayAndRecord";
        _willPlayBackgroundMusic = true;
        break;
    default: // 2, and anything outside the table
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = "AVAudioSessionCategoryAmbient";
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = "AVAudioSessionCategorySoloAmbient";
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool GSAudioManager::audioSessionSetCategory(const std::string& category) {
    return GSAudioSession::sharedInstance().setCategory(category);
}

bool GSAudioManager::audioSessionSetActive(bool active) {
    // _audioSessionActive changes only when the session accepted the request.
    bool ok = GSAudioSession::sharedInstance().setActive(active);
    if (ok) {
        _audioSessionActive = active;
    }
    return ok;
}

bool GSAudioManager::isOtherAudioPlaying() const {
    return GSAudioSession::sharedInstance().isOtherAudioPlaying();
}

bool GSAudioManager::isDeviceMuted() const {
    // An empty route string is read as muted.
    return GSAudioSession::sharedInstance().route().empty();
}

void GSAudioManager::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    _soundEngine->setMute(mute);
    _audioSourceChannels[0]->setMute(mute);
    _audioSourceChannels[1]->setMute(mute);
}

void GSAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    _audioSourceChannels[0]->setEnabled(enabled);
    _audioSourceChannels[1]->setEnabled(enabled);
}

// Only channels 0 and 1 exist. Any other number gives null, and audioSourceLoad then loads nothing
// and returns that null.
GSLongAudioSource* GSAudioManager::audioSourceForChannel(int channel) const {
    return channel == 0 || channel == 1 ? _audioSourceChannels[channel].get() : nullptr;
}

GSLongAudioSource* GSAudioManager::audioSourceLoad(const std::string& path, int channel) {
    GSLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(path);
    }
    return source;
}

void GSAudioManager::preloadBackgroundMusic(const std::string& path) {
    backgroundMusic()->load(path);
}

void GSAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    backgroundMusic()->load(path);
    // true maps to -1 loops and false to 0. The music is always loaded, but it only starts when
    // the mode allows background music and the manager is not muted.
    backgroundMusic()->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) {
        backgroundMusic()->play();
    }
}

void GSAudioManager::stopBackgroundMusic() {
    backgroundMusic()->stop();
}
void GSAudioManager::pauseBackgroundMusic() {
    backgroundMusic()->pause();
}
void GSAudioManager::rewindBackgroundMusic() {
    backgroundMusic()->rewind();
}

void GSAudioManager::resumeBackgroundMusic() {
    // The same mode and mute checks as play apply, and only a paused source is resumed.
    if (_willPlayBackgroundMusic && !_mute && backgroundMusic()->paused()) {
        backgroundMusic()->resume();
    }
}

bool GSAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic()->isPlaying();
}

void GSAudioManager::cdAudioSourceDidFinishPlaying(GSLongAudioSource*) {
    if (_backgroundMusicCompletion) {
        _backgroundMusicCompletion();
    }
}

void GSAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    // Observers are registered at most once, and passing false later does not remove them. The
    // behavior itself is updated on every call.
    if (autoHandle && !_isObservingAppEvents) {
        auto& center = GSNotificationCenter::defaultCenter();
        _observerTokens.push_back(
            center.addObserver("UIApplicationWillResignActiveNotification", [this] { applicationWillResignActive(); }));
        _observerTokens.push_back(
            center.addObserver("UIApplicationDidBecomeActiveNotification", [this] { applicationDidBecomeActive(); }));
        _observerTokens.push_back(
            center.addObserver("UIApplicationWillTerminateNotification", [this] { applicationWillTerminate(); }));
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void GSAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Ambient is set for every behavior. Behavior 1 records which channels were playing and their
    // current time before stopping all of them, behavior 2 stops all without recording anything,
    // and any other value leaves playback untouched.
    audioSessionSetCategory("AVAudioSessionCategoryAmbient");
    if (_resignBehavior == 1) {
        for (auto& channel : _audioSourceChannels) {
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            } else {
                channel->setSystemPaused(false);
            }
            channel->stop();
        }
    } else if (_resignBehavior == 2) {
        for (auto& channel : _audioSourceChannels) {
            channel->stop();
        }
    }
}

void GSAudioManager::applicationDidBecomeActive() {
    // A become-active with no resign before it is ignored.
    if (!_resigned) {
        return;
    }
    _resigned = false;
    // setMode replaces the Ambient category set on resign and recomputes _willPlayBackgroundMusic;
    // mode 2 checks again whether other audio is playing.
    setMode(_mode);
    if (_resignBehavior == 1 && _willPlayBackgroundMusic) {
        for (auto& channel : _audioSourceChannels) {
            if (channel->systemPaused()) {
                // The sources were stopped on resign, and resume refuses a stopped source: play them.
                channel->play();
                channel->setSystemPaused(false);
            }
        }
    }
}

void GSAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void GSAudioManager::audioSessionInterrupted() {
    if (_interrupted) {
        return;
    }
    // The flag makes repeated interruption signals run this only once. The OpenAL error left by
    // detaching the context is cleared.
    _interrupted = true;
    audioSessionSetActive(false);
    if (gale::openal().alcGetCurrentContext() != nullptr) {
        gale::openal().alcMakeContextCurrent(nullptr);
        gale::openal().alGetError();
    }
}

void GSAudioManager::audioSessionResumed() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // Up to 10 retries, 0.5 seconds apart, so about 5 seconds at most. The context is restored
    // afterwards even if the session never became active.
    for (int attempt = 0; !active && attempt < 10; ++attempt) {
        GSAudioSession::sharedInstance().sleep(0.5);
        active = audioSessionSetActive(true);
    }
    // The engine's context is made current only when no context is current and the engine has one.
    if (gale::openal().alcGetCurrentContext() == nullptr && _soundEngine->openALContext()) {
        gale::openal().alcMakeContextCurrent(_soundEngine->openALContext());
        gale::openal().alGetError();
    }
}

void GSAudioManager::badAlContextHandler() {
    // Recovers only when an interruption left no context current; otherwise the notification is
    // ignored.
    if (_interrupted && gale::openal().alcGetCurrentContext() == nullptr) {
        audioSessionResumed();
    }
}
