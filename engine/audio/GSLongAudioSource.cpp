/*
 * Wraps one GSMusicPlayer at a time, made afresh on each load of a new path; the flags _paused,
 * _stopped and _systemPaused record what the caller asked, while the player holds the real play
 * state. Volume and loop count are kept here and pushed to each new player, and mute is applied as
 * a player volume of 0 so the stored volume survives it. The player's finish and interruption-end
 * events come back through callbacks that capture this; the player is owned by the source and
 * destroyed with it.
 */
#include "audio/GSLongAudioSource.h"

#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundFile.h"

GSLongAudioSource::GSLongAudioSource(bool backgroundMusic) : _backgroundMusic(backgroundMusic) {}

GSLongAudioSource::~GSLongAudioSource() = default;

bool GSLongAudioSource::mayStartPlaying() const {
    if (!_enabled || _mute) {
        return false;
    }
    // Background music also asks the delegate whether the mode allows music; with no delegate it
    // is allowed.
    return !_backgroundMusic || !_delegate || _delegate->cdAudioSourceWillPlayBackgroundMusic();
}

void GSLongAudioSource::load(const std::string& path) {
    // The same path already loaded reuses the existing player instead of opening the file again.
    if (_state == 1 && _audioSourcePlayer && path == _audioSourceFilePath) {
        pause();
        if (mayStartPlaying()) {
            rewind();
        } else {
            _audioSourcePlayer->setCurrentTime(0.0); // wait at the start: no music while it may not sound
        }
    } else {
        // The old player goes before the new one is made, so its stream is released first; if
        // creation fails, the player stays null with _state 0 though the new path is already
        // stored.
        _audioSourcePlayer.reset();
        _state = 0;
        _audioSourceFilePath = path;
        _audioSourcePlayer = GSMusicPlayer::create(GSUtilities::fullPathFromRelativePath(path));
        if (!_audioSourcePlayer) {
            return; // stays unloaded; the next load tries the file again
        }
        _audioSourcePlayer->prepareToPlay();
        _audioSourcePlayer->setFinishedCallback([this] { audioPlayerDidFinishPlaying(); });
        _audioSourcePlayer->setInterruptionEndCallback([this] { audioPlayerEndInterruption(); });
        if (_delegate) {
            _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    // Both branches end here, so a reloaded or newly made player gets the stored volume (0 when
    // muted) and loop count.
    _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
    _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    _state = 1;
}

void GSLongAudioSource::play() {
    if (!_enabled) {
        return;
    }
    // The flags are cleared even with nothing loaded, so an old stop does not block a later
    // resume.
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}

void GSLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->stop();
    }
}

void GSLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->pause();
    }
}

void GSLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void GSLongAudioSource::resume() {
    if (_stopped || !_enabled) { // a disabled source stays silent, as play refuses it
        return;
    }
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}

bool GSLongAudioSource::isPlaying() const {
    return _state == 1 && _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void GSLongAudioSource::setVolume(float volume) {
    _volume = volume;
    // The volume is always stored; it reaches the player only when loaded and not muted, and
    // unmuting later applies the stored value.
    if (_state == 1 && _audioSourcePlayer && !_mute) {
        _audioSourcePlayer->setVolume(volume);
    }
}

void GSLongAudioSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    // Muting acts on the player's volume only; play state and position are untouched.
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    }
    _mute = mute;
}

void GSLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Re-enabling does not play by itself; the caller must play or resume.
    if (!enabled) {
        pause();
        if (_audioSourcePlayer) {
            _audioSourcePlayer->setCurrentTime(0.0);
        }
    }
}

void GSLongAudioSource::setNumberOfLoops(std::int64_t loops) {
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setNumberOfLoops(loops);
    }
    // Stored even without a player, so the next load applies it.
    _numberOfLoops = loops;
}

void GSLongAudioSource::audioPlayerDidFinishPlaying() {
    if (_delegate) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void GSLongAudioSource::audioPlayerEndInterruption() {
    // GSMusicPlayer raises this only when it was playing as the interruption began; a source that
    // is not background music, or has no delegate, always plays on.
    if (_backgroundMusic && _delegate && !_delegate->cdAudioSourceWillPlayBackgroundMusic()) {
        return;
    }
    if (_audioSourcePlayer) {
        _audioSourcePlayer->play();
    }
}
