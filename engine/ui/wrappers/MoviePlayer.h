// MoviePlayer - the platform's movie player that the video view wrapper drives: a view laid over the
// game view at a frame in points, play state, scaling, full screen and two notices (playback
// finished, play state changed). The platform installs a MoviePlayerFactory at start-up; without one
// no player can be made and the wrapper's operations do nothing.
#pragma once

#include "core/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace gale::ui {

enum class MoviePlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2, INTERRUPTED = 3, SEEKING_FORWARD = 4,
                                SEEKING_BACKWARD = 5 };
enum class MovieScalingMode { NONE = 0, ASPECT_FIT = 1, ASPECT_FILL = 2, FILL = 3 };
enum class MovieSourceType { UNKNOWN = 0, FILE = 1, STREAMING = 2 };

class MoviePlayer {
public:
    using Notice = std::function<void()>;

    virtual ~MoviePlayer() = default;

    /// Called when playback reaches its end (or stops for good); empty removes the observer.
    virtual void setPlaybackDidFinish(Notice notice) = 0;
    /// Called after every change of getPlaybackState(); empty removes the observer.
    virtual void setPlaybackStateDidChange(Notice notice) = 0;

    /// Puts the player's view over the game view; removeFromView takes it away.
    virtual void addToView() = 0;
    virtual void removeFromView() = 0;
    /// The view's frame in points of the game view: left, top (counted down from the top edge),
    /// width and height.
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void setScalingMode(MovieScalingMode mode) = 0;
    virtual void setFullscreen(bool fullscreen, bool animated) = 0;
    virtual bool isFullscreen() const = 0;

    virtual void setCurrentPlaybackTime(double seconds) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual MoviePlaybackState getPlaybackState() const = 0;
};

class MoviePlayerFactory {
public:
    virtual ~MoviePlayerFactory() = default;
    /// A player for a network URL (STREAMING) or a full file path (FILE); null, with a log line, when
    /// the source cannot be played.
    virtual std::unique_ptr<MoviePlayer> createPlayer(const std::string& url, MovieSourceType source) = 0;

    /// The platform's factory, owned from here on; null ends the one installed.
    static void install(MoviePlayerFactory* factory);
    /// The platform's factory, borrowed; null removes it.
    static void setInstance(MoviePlayerFactory* factory);
    static MoviePlayerFactory* getInstance();
};

} // namespace gale::ui
