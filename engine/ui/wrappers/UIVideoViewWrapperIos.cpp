/*
 * Drives one platform movie player on behalf of a VideoPlayer. setURL drops any previous player
 * and makes a new one through the installed factory. It then applies the scaling mode, shows the
 * player's view and hooks the finish and state notices, which become the owner's play events. The
 * other calls forward to the player and do nothing while there is none. The frame and the
 * keep-ratio flag are remembered, so they reach a player made later.
 */
#include "ui/wrappers/UIVideoViewWrapperIos.h"

#include "core/FileUtils.h"
#include "core/Log.h"

namespace gale::ui {

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* owner) : _videoPlayer(owner) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    dropPlayer();
    _videoPlayer = nullptr;
}

// Keeping the ratio fits the movie inside the frame; otherwise it is stretched to fill the frame.
MovieScalingMode UIVideoViewWrapperIos::scalingMode() const {
    return _keepRatioEnabled ? MovieScalingMode::ASPECT_FIT : MovieScalingMode::FILL;
}

// Stored even without a player, since play applies the stored frame again.
void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer) {
        _moviePlayer->setFrame(Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                                    static_cast<float>(height)));
    }
}

void UIVideoViewWrapperIos::dropPlayer() {
    if (!_moviePlayer) {
        return;
    }
    // The notices are cleared before stop, so stopping an old player sends no STOPPED event to the
    // owner and nothing can call into this wrapper after the reset.
    _moviePlayer->setPlaybackDidFinish({});
    _moviePlayer->setPlaybackStateDidChange({});
    _moviePlayer->stop();
    _moviePlayer->removeFromView();
    _moviePlayer.reset();
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& url) {
    dropPlayer();
    MoviePlayerFactory* factory = MoviePlayerFactory::getInstance();
    if (!factory) {
        log("UIVideoViewWrapperIos: no movie player on this platform; \"%s\" is not played", url.c_str());
        return;
    }
    // A URL source streams the string as given; any other source is resolved to a full file path,
    // which is empty when there is no FileUtils.
    if (source == kSourceURL) {
        _moviePlayer = factory->createPlayer(url, MovieSourceType::STREAMING);
    } else {
        _moviePlayer = factory->createPlayer(fullPathFromRelativePath(url), MovieSourceType::FILE);
    }
    if (!_moviePlayer) {
        log("UIVideoViewWrapperIos: cannot play \"%s\"", url.c_str());
        return;
    }
    _moviePlayer->setScalingMode(scalingMode());
    _moviePlayer->addToView();
    // The notices capture this; dropPlayer, also run by the destructor, removes them before the
    // player goes.
    _moviePlayer->setPlaybackDidFinish([this] { videoFinished(); });
    _moviePlayer->setPlaybackStateDidChange([this] { playStateChange(); });
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) {
        _moviePlayer->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const { return _moviePlayer && _moviePlayer->isFullscreen(); }

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) {
        _moviePlayer->setScalingMode(scalingMode());
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (_moviePlayer) {
        _moviePlayer->setHidden(!visible);
    }
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (_moviePlayer) {
        _moviePlayer->setCurrentPlaybackTime(seconds);
    }
}

void UIVideoViewWrapperIos::play() {
    if (_moviePlayer) {
        // Reapplies the stored frame, covering a setFrame made before the player existed.
        _moviePlayer->setFrame(Rect(static_cast<float>(_left), static_cast<float>(_top), static_cast<float>(_width),
                                    static_cast<float>(_height)));
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::pause() {
    if (_moviePlayer) {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperIos::resume() {
    // Only a paused player resumes, so resume never restarts a stopped one.
    if (_moviePlayer && _moviePlayer->getPlaybackState() == MoviePlaybackState::PAUSED) {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::stop() {
    if (_moviePlayer) {
        _moviePlayer->stop();
    }
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files ? files->fullPathForFilename(path) : std::string();
}

void UIVideoViewWrapperIos::videoFinished() {
    // A finish while the state reads STOPPED, as after stop(), is not reported as completion.
    if (_videoPlayer && _moviePlayer && _moviePlayer->getPlaybackState() != MoviePlaybackState::STOPPED) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

void UIVideoViewWrapperIos::playStateChange() {
    if (!_videoPlayer || !_moviePlayer) {
        return;
    }
    switch (_moviePlayer->getPlaybackState()) {
    case MoviePlaybackState::STOPPED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
        break;
    case MoviePlaybackState::PLAYING:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
        break;
    case MoviePlaybackState::PAUSED:
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
        break;
    default:
        break; // interrupted and seeking report nothing
    }
}

} // namespace gale::ui
