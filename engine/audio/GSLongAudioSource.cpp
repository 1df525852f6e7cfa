#include "audio/GSLongAudioSource.h"

#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundFile.h"

GSLongAudioSource::GSLongAudioSource(bool backgroundMusic) : _backgroundMusic(backgroundMusic) {}

GSLongAudioSource::~GSLongAudioSource() = default;

bool GSLongAudioSource::mayStartPlaying() const {
    if (!_enabled || _mute) {
        return false;
    }
    return !_backgroundMusic || !_delegate || _delegate->cdAudioSourceWillPlayBackgroundMusic();
}

void GSLongAudioSource::load(const std::string& path) {
    if (_state == 1 && _player && path == _filePath) {
        pause();
        if (mayStartPlaying()) {
            rewind();
        } else {
            _player->setCurrentTime(0.0); // wait at the start: no music while it may not sound
        }
    } else {
        _player.reset();
        _state = 0;
        _filePath = path;
        _player = GSMusicPlayer::create(GSUtilities::fullPathFromRelativePath(path));
        if (!_player) {
            return; // stays unloaded; the next load tries the file again
        }
        _player->prepareToPlay();
        _player->setFinishedCallback([this] { audioPlayerDidFinishPlaying(); });
        _player->setInterruptionEndCallback([this] { audioPlayerEndInterruption(); });
        if (_delegate) {
            _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    _player->setVolume(_mute ? 0.0f : _volume);
    _player->setNumberOfLoops(_numberOfLoops);
    _state = 1;
}

void GSLongAudioSource::play() {
    if (!_enabled) {
        return;
    }
    systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) {
        _player->play();
    }
}

void GSLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) {
        _player->stop();
    }
}

void GSLongAudioSource::pause() {
    _paused = true;
    if (_player) {
        _player->pause();
    }
}

void GSLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void GSLongAudioSource::resume() {
    if (_stopped || !_enabled) { // a disabled source stays silent, as play refuses it
        return;
    }
    _paused = false;
    if (_player) {
        _player->play();
    }
}

bool GSLongAudioSource::isPlaying() const {
    return _state == 1 && _player && _player->isPlaying();
}

void GSLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && _player && !_mute) {
        _player->setVolume(volume);
    }
}

void GSLongAudioSource::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (_player) {
        _player->setVolume(mute ? 0.0f : _volume);
    }
    _mute = mute;
}

void GSLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        pause();
        if (_player) {
            _player->setCurrentTime(0.0);
        }
    }
}

void GSLongAudioSource::setNumberOfLoops(std::int64_t loops) {
    if (_player) {
        _player->setNumberOfLoops(loops);
    }
    _numberOfLoops = loops;
}

void GSLongAudioSource::audioPlayerDidFinishPlaying() {
    if (_delegate) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void GSLongAudioSource::audioPlayerEndInterruption() {
    if (_backgroundMusic && _delegate && !_delegate->cdAudioSourceWillPlayBackgroundMusic()) {
        return;
    }
    if (_player) {
        _player->play();
    }
}
