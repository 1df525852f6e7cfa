// LinuxMoviePlayer - the video view's player on Linux: FFmpeg decodes the file's pictures (sound is
// not played) into a texture that is drawn over the scene, after the director's own drawing, at the
// view's frame (filled, or fitted with its ratio kept). Playback time follows the director's frame
// time, so a paused director pauses the video. Files only: network streams are refused, since
// opening one would block the frame. Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/RefPtr.h"
#include "platform/views/MovieDecoder.h"
#include "ui/wrappers/MoviePlayer.h"

#include <memory>
#include <string>

namespace gale {

class EventListenerCustom;
class Sprite;
class Texture2D;

class LinuxMoviePlayer : public ui::MoviePlayer {
public:
    /// Null, with a log line, when the file cannot be decoded.
    static std::unique_ptr<LinuxMoviePlayer> create(const std::string& path);
    ~LinuxMoviePlayer() override;

    void setPlaybackDidFinish(Notice notice) override { _didFinish = std::move(notice); }
    void setPlaybackStateDidChange(Notice notice) override { _stateDidChange = std::move(notice); }
    void addToView() override;
    void removeFromView() override;
    void setFrame(const Rect& frame) override;
    void setHidden(bool hidden) override { _hidden = hidden; }
    void setScalingMode(ui::MovieScalingMode mode) override;
    void setFullscreen(bool fullscreen, bool animated) override;
    bool isFullscreen() const override { return _fullscreen; }
    void setCurrentPlaybackTime(double seconds) override;
    void play() override;
    void pause() override;
    void stop() override;
    ui::MoviePlaybackState getPlaybackState() const override { return _state; }

    /// Playback position in seconds.
    double currentPlaybackTime() const { return _time; }

private:
    explicit LinuxMoviePlayer(std::unique_ptr<MovieDecoder> decoder);
    void setState(ui::MoviePlaybackState state);
    void afterUpdate();
    void afterDraw();
    /// Uploads the decoder's current frame when it is newer than the one shown.
    void uploadFrame();
    /// Places and scales the sprite in the scene's coordinates for the frame in view points.
    void layoutSprite();

    std::unique_ptr<MovieDecoder> _decoder;
    RefPtr<Texture2D> _texture;
    RefPtr<Sprite> _sprite;
    EventListenerCustom* _afterUpdateListener = nullptr; // owned by the director's dispatcher
    EventListenerCustom* _afterDrawListener = nullptr;
    Notice _didFinish;
    Notice _stateDidChange;
    ui::MoviePlaybackState _state = ui::MoviePlaybackState::STOPPED;
    ui::MovieScalingMode _scaling = ui::MovieScalingMode::ASPECT_FIT;
    Rect _frame;
    double _time = 0.0;
    double _shownFrameTime = -1.0;
    bool _hidden = false;
    bool _fullscreen = false;
};

class LinuxMoviePlayerFactory : public ui::MoviePlayerFactory {
public:
    std::unique_ptr<ui::MoviePlayer> createPlayer(const std::string& url, ui::MovieSourceType source) override;
};

} // namespace gale
