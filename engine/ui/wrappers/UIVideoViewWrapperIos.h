// UIVideoViewWrapperIos - the platform side of a video widget: it owns a movie player laid over the
// game view at the widget's frame, plays a packaged file or a network stream, and reports the
// player's state changes to its owner as play events. Main thread only.
#pragma once

#include "ui/wrappers/MoviePlayer.h"

#include <memory>
#include <string>

namespace gale::ui {

/// What the wrapper's owner offers: one operation taking a play-event code.
class VideoPlayer {
public:
    enum class EventType { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };

    virtual ~VideoPlayer() = default;
    virtual void onPlayEvent(int event) = 0;
};

class UIVideoViewWrapperIos {
public:
    /// Source codes of setURL.
    static constexpr int kSourceFile = 0;
    static constexpr int kSourceURL = 1;

    /// No player yet; ratio keeping off. The owner is borrowed and must outlive the wrapper.
    explicit UIVideoViewWrapperIos(VideoPlayer* owner);
    /// Drops the player and forgets the owner.
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    /// Stores the frame (points, top-left origin); a player takes it at once.
    void setFrame(int left, int top, int width, int height);
    /// Replaces the player: source kSourceURL plays a network URL, anything else a resource file.
    void setURL(int source, const std::string& url);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    /// Aspect fit when on, fill when off; a player switches at once.
    void setKeepRatioEnabled(bool enabled);
    void setVisible(bool visible);
    void seekTo(float seconds);
    /// The player's view takes the stored frame, then plays.
    void play();
    void pause();
    /// Plays again only from paused.
    void resume();
    void stop();

    /// The full path of a resource name through the file utilities ("" when not found).
    static std::string fullPathFromRelativePath(const std::string& path);

    MoviePlayer* getMoviePlayer() const { return _moviePlayer.get(); }

private:
    void dropPlayer();
    void videoFinished();
    void playStateChange();
    MovieScalingMode scalingMode() const;

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer = nullptr;
    std::unique_ptr<MoviePlayer> _moviePlayer;
};

} // namespace gale::ui
