// PlatformViews - the platform's parts that need the widgets or audio, kept out of the platform
// library so that a program using neither links neither (nor FFmpeg, OpenAL or libsndfile): the video
// view's player (FFmpeg), the web view that shows no page, the widget classes' names in the object
// factory, and the music players' end of playback delivered after each frame. A program that uses
// them makes one PlatformViews beside its application object.
#pragma once

namespace gale {

class PlatformViews {
public:
    /// Installs the video and web view factories, registers the widget classes by name and hands
    /// the music players' pump to the frame loop. One at a time.
    PlatformViews();
    /// Takes back what it installed.
    ~PlatformViews();
    PlatformViews(const PlatformViews&) = delete;
    PlatformViews& operator=(const PlatformViews&) = delete;
};

} // namespace gale
