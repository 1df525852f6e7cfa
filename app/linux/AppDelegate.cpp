#include "app/linux/AppDelegate.h"

#include "bridge/CourseDownload.h"
#include "bridge/DeviceServices.h"
#include "GameServices.h"
#include "app/linux/SecureKeySetting.h"
#include "save/SecureStore.h"
#include "play/Game.h"
#include "model/MapManager.h"
#include "support/LayoutUtil.h"

#include "audio/PlatformAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/SettingsStorage.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleEAGLView.h"
#include "scene/Director.h"
#include "scene/Scene.h"

using namespace gale;

namespace {

// Starts decoding the title's pictures for the design size the launch sets (the visible size, with no
// border); a second start of the same pictures does nothing.
void prefetchLaunchPictures(ImagePrefetch& prefetch, const Size& design) {
    if (design.height > 0) {
        prefetch.start(Game::launchPictures(LayoutUtil::isSmallScreenHeight(design.height)));
    }
}

} // namespace

void AppDelegate::initGLContextAttrs() { GLView::setGLContextAttrs(GLContextAttrs{8, 8, 8, 8, 24, 8}); }

AppDelegate::AppDelegate() {
    ImagePrefetch::install(&_prefetch);
    // The title's pictures start decoding first of the launch's services, as soon as the GL view is
    // up, while the services (the GL programs among them) are made and the launch goes on.
    Services::contribute(Services::Layer::CORE, [] {
        // The director is asked only when the frame loop made it for its GL view.
        GLView* glview = Services::isLive("Director") ? Director::getInstance()->getOpenGLView() : nullptr;
        ImagePrefetch* prefetch = ImagePrefetch::installed(); // gone with an application that went first
        if (glview != nullptr && prefetch != nullptr) {
            prefetchLaunchPictures(*prefetch, LayoutUtil::designSizeForFrame(glview->getFrameSize()));
        }
    });
    // The audio owner is made at launch, so the music players' ends reach the main thread with the
    // director's frames; the director's reset ends it.
    Services::contribute(Services::Layer::AUDIO, [] {
        if (PlatformAudioEngine* audio = PlatformAudioEngine::sharedEngine()) {
            audio->setFrameScheduler(Director::getInstance()->getScheduler());
        }
    });
    Services::contribute(Services::Layer::BRIDGE, [] { installDeviceServices(); });
}

AppDelegate::~AppDelegate() {
    ImagePrefetch::install(nullptr);
    GameServices::end(); // already gone with the director's reset when it ran
    // The transfers end before the device services do, with the application's stage.
    if (bridge::DeviceServices::current()) {
        bridge::stopDownloads();
    }
}

bridge::DeviceServices* AppDelegate::installDeviceServices() {
    if (bridge::DeviceServices* installed = bridge::DeviceServices::current()) {
        return installed;
    }
    const std::string folder = FileUtils::getInstance()->getWritablePath();
    auto* services = new bridge::DeviceServices(folder, bridge::DeviceSettings::load(folder + "platform.json"),
                                                std::make_unique<bridge::SpawnOpener>(),
                                                std::make_unique<bridge::XdgSchemeProbe>(),
                                                Director::getInstance()->getScheduler());
    bridge::DeviceServices::installOwned(services);
    return services;
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* glview = director->getOpenGLView();
    if (!glview) {
        glview = GLViewImpl::create("My Game");
        if (glview) {
            // The new view is only autoreleased: on screen it lives until the GL view's end.
            static_cast<GaleEAGLView*>(glview->getEAGLView())->addToWindow();
        }
        director->setOpenGLView(glview);
    }
    if (!glview) {
        log("AppDelegate: no GL view");
        return false;
    }
    const Size design = LayoutUtil::designSizeForFrame(glview->getFrameSize());
    if (!(design.height > 0)) {
        log("AppDelegate: the GL view has no size");
        return false;
    }
    glview->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::NO_BORDER);
    // The title's pictures decode on other threads while the game's services start and the first
    // sheets upload (already under way when the launch made the services).
    prefetchLaunchPictures(_prefetch, design);
    GameContext context;
    context.clock = &_clock;
    context.random = &_random;
    context.settings = SettingsStorage::getInstalled();
    context.audio = galesound::SimpleAudioEngine::getInstance();
    context.language = getCurrentLanguage();
    context.secureKey = secureKeyFromSettings();
    if (!GameServices::start(context)) {
        return false;
    }
    _prefetch.start(Game::characterPictures());
    Scene* scene = Game::createScene();
    _prefetch.clear(); // what the scene did not take (a tutorial launch shows other pictures)
    if (!scene) {
        return false;
    }
    director->runWithScene(scene);
    // At every launch: a newer course archive, when the server has one, is used from the next run.
    if (MapManager* maps = MapManager::getInstance()) {
        maps->checkForUpdate();
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    if (Game* game = Game::current()) {
        game->pause();
    }
    // Progress on disk before the process may be ended in the background.
    if (SecureStore* store = SecureStore::getInstance()) {
        store->drain();
    }
    Director::getInstance()->stopAnimation();
    galesound::SimpleAudioEngine* audio = galesound::SimpleAudioEngine::getInstance();
    if (audio) {
        audio->pauseBackgroundMusic();
        audio->pauseAllEffects();
    }
}

void AppDelegate::applicationWillResignActive() {
    if (Game* game = Game::current()) {
        game->pause();
    }
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    if (Game* game = Game::current()) {
        game->refreshGiftTips();
    }
    galesound::SimpleAudioEngine* audio = galesound::SimpleAudioEngine::getInstance();
    if (audio) {
        audio->resumeBackgroundMusic();
        audio->resumeAllEffects();
    }
}
