// PlatformViews - the platform's parts that need the widgets or the skeletons, kept out of the platform
// library so that a program using neither links neither (nor FFmpeg): the video view's player
// (FFmpeg), the web view that shows no page, the widget classes' names in the object factory and the
// skeleton's page-texture hooks. A program that uses them makes one PlatformViews before its
// application object.
#pragma once

namespace gale {

class PlatformViews {
public:
    /// Registers the widget classes by name and contributes the skeleton and widget layers' makers
    /// to the composition root: the application's launch installs the texture hooks and the video
    /// and web view factories, and its end takes them. Made before the application object.
    PlatformViews();
    ~PlatformViews() = default;
    PlatformViews(const PlatformViews&) = delete;
    PlatformViews& operator=(const PlatformViews&) = delete;
};

} // namespace gale
