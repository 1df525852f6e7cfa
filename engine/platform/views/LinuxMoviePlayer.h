// LinuxMoviePlayer - the video view's player on Linux: a file or an http stream decoded by the video
// module (FFmpeg, opened on the first video) on a thread of its own, its pictures uploaded into a texture
// drawn over the scene after the director's own drawing at the view's frame (filled, or fitted with its
// ratio kept), its sound played by an OpenAL source on the effects' device. The clock follows the
// director's frame time while pictures are there to show, so a paused director pauses the video and a
// slow server makes the video wait, never the frame. Main thread only.
#pragma once

#include "core/Geometry.h"
#include "core/RefPtr.h"
#include "ui/wrappers/MoviePlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GSSoundEngine;
struct GaleVideo;
struct GaleVideoModule;

namespace gale {

class EventListenerCustom;
class Sprite;
class Texture2D;

/// The video module, opened on first use and kept loaded; null (logged once) when it cannot be opened.
const GaleVideoModule* videoModule();

class LinuxMoviePlayer : public ui::MoviePlayer {
public:
    /// Gives the sound engine whose device plays the sound; empty or null plays the video silent.
    using SoundEngineSource = std::function<std::shared_ptr<GSSoundEngine>()>;

    /// Starts opening `url` (a file path, or an http URL when `network`) off the main thread. Null,
    /// with a log line, only when the video module cannot be loaded. A source that turns out not to
    /// play leaves the player stopped, with a log line.
    static std::unique_ptr<LinuxMoviePlayer> create(const std::string& url, bool network,
                                                    SoundEngineSource sound = {});
    /// Stops the video's thread and waits for it.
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
    /// Pictures decoded ahead and waiting.
    int bufferedFrames() const;
    /// True once the source is open (or has failed): the player no longer waits for its header.
    bool isOpened() const;
    /// Ends the video's thread now (the application's end); the player then rests stopped.
    void close();

private:
    LinuxMoviePlayer(const GaleVideoModule* module, GaleVideo* video, SoundEngineSource sound);
    void setState(ui::MoviePlaybackState state);
    void afterUpdate();
    void afterDraw();
    /// Shows the newest picture due at the clock; true when one was shown.
    bool showDueFrame();
    void uploadFrame(const std::uint8_t* pixels);
    /// Places and scales the sprite in the scene's coordinates for the frame in view points.
    void layoutSprite();
    /// Moves the decoded sound due from the clock on into the OpenAL source's queue.
    void feedSound();
    /// Stops the source and drops every sound queued (a seek, a stop, the end).
    void flushSound();
    void pauseSound(bool paused);
    /// The end of the stream: completed at its natural end, stopped when it broke off.
    void finish(bool broken);

    const GaleVideoModule* _module;
    GaleVideo* _video; // owned; closed by close()
    SoundEngineSource _soundSource;
    std::weak_ptr<GSSoundEngine> _soundEngine; // the source lives in its context
    std::uint32_t _alSource = 0;
    std::vector<std::uint32_t> _alBuffers; // queued on the source, oldest first
    std::vector<std::int16_t> _sound;      // decoded sound taken from the module, not yet queued
    double _soundStart = 0.0;              // time of _sound's first sample (seconds)
    RefPtr<Texture2D> _texture;
    RefPtr<Sprite> _sprite;
    EventListenerCustom* _afterUpdateListener = nullptr; // owned by the director's dispatcher
    EventListenerCustom* _afterDrawListener = nullptr;
    Notice _didFinish;
    Notice _stateDidChange;
    ui::MoviePlaybackState _state = ui::MoviePlaybackState::STOPPED;
    ui::MovieScalingMode _scaling = ui::MovieScalingMode::ASPECT_FIT;
    Rect _frame;
    int _width = 0; // the video's picture size, known once it is open
    int _height = 0;
    double _duration = 0.0;
    double _time = 0.0;
    double _shownFrameTime = -1.0;
    bool _hidden = false;
    bool _fullscreen = false;
    bool _failureReported = false;
};

class LinuxMoviePlayerFactory : public ui::MoviePlayerFactory {
public:
    explicit LinuxMoviePlayerFactory(LinuxMoviePlayer::SoundEngineSource sound = {}) : _sound(std::move(sound)) {}
    /// Ends the threads of the players still alive (the application's end).
    ~LinuxMoviePlayerFactory() override;
    std::unique_ptr<ui::MoviePlayer> createPlayer(const std::string& url, ui::MovieSourceType source) override;

private:
    LinuxMoviePlayer::SoundEngineSource _sound;
};

} // namespace gale
