// GSLongAudioSource - one long sound (music) played through a GSMusicPlayer: load, play, pause, stop,
// rewind, resume, volume, mute, enable and repeats, with a delegate told when playback ends. A file that
// cannot be opened leaves the source unloaded, and every call on it does nothing. Main thread.
#pragma once

#include "audio/GSAudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class GSLongAudioSource;
class GSMusicPlayer;

class GSLongAudioSourceDelegate {
public:
    virtual ~GSLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(GSLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(GSLongAudioSource*) {}
    /// Whether background music may sound now (the mode allows music).
    virtual bool cdAudioSourceWillPlayBackgroundMusic() const { return true; }
};

class GSLongAudioSource : public GSAudioInterruptProtocol {
public:
    explicit GSLongAudioSource(bool backgroundMusic = false);
    ~GSLongAudioSource() override;

    /// Loads the file (resolved in the resource folder). The file already loaded goes back to its start
    /// and plays again, unless the source may not play now (disabled, muted, or background music in a
    /// mode without music): then it waits at the start. A file that cannot be opened leaves the source
    /// unloaded, so the next load tries again.
    void load(const std::string& path);
    /// When enabled: plays from the current position.
    void play();
    void stop();
    void pause();
    /// Back to the start and plays.
    void rewind();
    /// Plays a paused source on; a stopped or disabled source is not resumed.
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    /// Disabling pauses and goes back to the start without playing.
    void setEnabled(bool enabled) override;
    std::int64_t numberOfLoops() const { return _numberOfLoops; }
    /// -1 repeats without end.
    void setNumberOfLoops(std::int64_t loops);

    // Player events.
    void audioPlayerDidFinishPlaying();
    void audioPlayerBeginInterruption() {}
    /// Background music goes on only where the mode allows music; any other source always does.
    void audioPlayerEndInterruption();

    GSMusicPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); } // null when nothing loaded
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    GSLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(GSLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }

    // Resign handling (the audio manager): stopped while playing, and where (seconds; recorded only).
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool paused) { _systemPaused = paused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

private:
    bool mayStartPlaying() const;

    std::unique_ptr<GSMusicPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    std::int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    GSLongAudioSourceDelegate* _delegate = nullptr; // not owned
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0; // seconds
    int _state = 0;                    // 0 nothing loaded, 1 loaded
};
