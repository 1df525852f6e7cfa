#include "platform/views/PlatformViews.h"

#include "audio/GSAudioManager.h"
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
            // A video's sound plays on the effects' device, once the audio owner has made it.
            ui::MoviePlayerFactory::install(new LinuxMoviePlayerFactory([]() -> std::shared_ptr<GSSoundEngine> {
                return GSAudioManager::sharedManagerState() == 2 ? GSAudioManager::sharedManager()->sharedSoundEngine()
                                                                 : nullptr;
            }));
        }
        if (!ui::WebViewFactory::getInstance()) {
            ui::WebViewFactory::install(new LinuxWebViewFactory());
        }
    });
}

} // namespace gale
