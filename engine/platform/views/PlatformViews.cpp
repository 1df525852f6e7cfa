#include "platform/views/PlatformViews.h"

#include "core/Services.h"
#include "platform/views/LinuxMoviePlayer.h"
#include "platform/views/LinuxWebView.h"
#include "skeleton/SkeletonRenderer.h"
#include "ui/RegisterWidgets.h"
#include "ui/wrappers/MoviePlayer.h"
#include "ui/wrappers/WebView.h"

namespace gale {

PlatformViews::PlatformViews() {
    // The widget classes are reachable by name through the object factory from the start.
    ui::registerWidgets();
    Services::contribute(Services::Layer::SKELETON, [] { skel::installTextureHooks(); });
    Services::contribute(Services::Layer::UI, [] {
        // Stateless players for the video and web view wrappers.
        if (!ui::MoviePlayerFactory::getInstance()) {
            ui::MoviePlayerFactory::install(new LinuxMoviePlayerFactory());
        }
        if (!ui::WebViewFactory::getInstance()) {
            ui::WebViewFactory::install(new LinuxWebViewFactory());
        }
    });
}

} // namespace gale
