// GSAudioManager - the audio subsystem's singleton: sets the audio session for one of five modes, owns
// the effects engine and two long audio sources (channel 0 is the background music), and handles
// interruptions and a lost OpenAL context. Main thread; creation is locked so the instance is made once.
#pragma once

#include "audio/GSAudioTypes.h"
#include "audio/GSLongAudioSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GSSoundEngine;

class GSAudioManager : public GSLongAudioSourceDelegate {
public:
    /// Mode 2 unless configure ran; any mode outside 0..4 acts as 2.
    static GSAudioManager* sharedManager();
    /// 0 not initialised, 1 initialising, 2 initialised.
    static int sharedManagerState();
    static void configure(int mode);
    /// Makes the instance on a background thread (only in state 0).
    static void initAsynchronously(int mode);
    /// Destroys the instance (stopping the music, closing the devices) and forgets it.
    static void end();

    ~GSAudioManager() override;
    GSAudioManager(const GSAudioManager&) = delete;
    GSAudioManager& operator=(const GSAudioManager&) = delete;

    /// Session category and whether music may play, from the mode table; mode 2 asks the session
    /// whether another program's audio plays at this moment.
    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    bool mute() const { return _mute; }
    /// Passed on to the sound engine and both channels.
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    GSSoundEngine* soundEngine() const { return _soundEngine.get(); }
    const std::shared_ptr<GSSoundEngine>& sharedSoundEngine() const { return _soundEngine; }
    GSLongAudioSource* backgroundMusic() const { return _audioSourceChannels[0].get(); }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    /// Null for a channel other than 0 or 1.
    GSLongAudioSource* audioSourceForChannel(int channel) const;
    GSLongAudioSource* audioSourceLoad(const std::string& path, int channel);

    void preloadBackgroundMusic(const std::string& path);
    /// Loads, sets endless (-1) or single (0) play, and plays where music is allowed and not muted.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    /// Only a paused background music, and only where music is allowed and not muted.
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicCompletionListener(std::function<void()> listener) {
        _backgroundMusicCompletion = std::move(listener);
    }

    /// 0 do nothing, 1 stop and resume, 2 stop; with autoHandle, listens (once) for the application's
    /// resign, become-active and terminate notifications.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void audioSessionInterrupted();
    /// Reactivates the session (up to 10 more tries, 0.5 s apart) and makes the engine's context current.
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return _interrupted; }

    // GSLongAudioSourceDelegate
    void cdAudioSourceDidFinishPlaying(GSLongAudioSource* source) override;
    bool cdAudioSourceWillPlayBackgroundMusic() const override { return _willPlayBackgroundMusic; }

private:
    explicit GSAudioManager(int mode);

    std::shared_ptr<GSSoundEngine> _soundEngine;
    std::unique_ptr<GSLongAudioSource> _audioSourceChannels[2];
    std::string _audioSessionCategory;
    int _mode = 2;
    std::function<void()> _backgroundMusicCompletion;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = 0;
    std::vector<std::uint64_t> _observerTokens;
    std::uint64_t _interruptionToken = 0;
};
