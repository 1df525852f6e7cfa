// PlatformViews - the platform's parts that need the widgets, the skeletons or audio, kept out of the
// platform library so that a program using none of them links none (nor FFmpeg, OpenAL or
// libsndfile): the video view's player (FFmpeg), the web view that shows no page, the widget classes'
// names in the object factory, the skeleton's page-texture hooks, and the music players' end of
// playback delivered after each frame. A program that uses them makes one PlatformViews before its
// application object.
#pragma once

namespace gale {

class PlatformViews {
public:
    /// Registers the widget classes by name, hands the music players' pump to the frame loop and
    /// contributes the skeleton and widget layers' makers to the composition root: the application's
    /// launch installs the texture hooks and the video and web view factories, and its end takes
    /// them. One at a time, made before the application object.
    PlatformViews();
    /// Takes the music pump back.
    ~PlatformViews();
    PlatformViews(const PlatformViews&) = delete;
    PlatformViews& operator=(const PlatformViews&) = delete;
};

} // namespace gale
