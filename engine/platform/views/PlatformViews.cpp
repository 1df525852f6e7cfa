#include "platform/views/PlatformViews.h"

#include "audio/GSMusicPlayer.h"
#include "platform/linux/GaleDirectorCaller.h"
#include "platform/views/LinuxMoviePlayer.h"
#include "ui/RegisterWidgets.h"

namespace gale {

namespace {
// The players the video and web view wrappers make; stateless, so one of each serves the process.
LinuxMoviePlayerFactory g_moviePlayers;
LinuxWebViewFactory g_webViews;
} // namespace

PlatformViews::PlatformViews() {
    ui::MoviePlayerFactory::setInstance(&g_moviePlayers);
    ui::WebViewFactory::setInstance(&g_webViews);
    // The widget classes are reachable by name through the object factory from the start.
    ui::registerWidgets();
    // A music player's end of playback is noticed on its streaming thread and delivered on the main
    // thread, once per frame.
    GaleDirectorCaller::setAfterFrame(&GSMusicPlayer::pumpAll);
}

PlatformViews::~PlatformViews() {
    GaleDirectorCaller::setAfterFrame({});
    ui::MoviePlayerFactory::setInstance(nullptr);
    ui::WebViewFactory::setInstance(nullptr);
}

} // namespace gale
