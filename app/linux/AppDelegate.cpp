#include "AppDelegate.h"

#include "CourseDownload.h"
#include "DeviceServices.h"
#include "core/FileUtils.h"

#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleEAGLView.h"
#include "scene/Director.h"
#include "scene/Scene.h"

using namespace gale;

namespace {
constexpr float kDesignWidth = 800.0f;

} // namespace

void AppDelegate::initGLContextAttrs() { GLView::setGLContextAttrs(GLContextAttrs{8, 8, 8, 8, 24, 8}); }

AppDelegate::AppDelegate() {
    Services::contribute(Services::Layer::BRIDGE, [] { startDeviceServices(); });
}

AppDelegate::~AppDelegate() {
    // The transfers end before the device services do, with the application's stage.
    if (bridge::DeviceServices::current()) {
        bridge::stopDownloads();
    }
}

void AppDelegate::startDeviceServices() {
    const std::string folder = FileUtils::getInstance()->getWritablePath();
    auto* services = new bridge::DeviceServices(folder, bridge::DeviceSettings::load(folder + "platform.json"),
                                                std::make_unique<bridge::SpawnOpener>(),
                                                std::make_unique<bridge::XdgSchemeProbe>(),
                                                Director::getInstance()->getScheduler());
    bridge::DeviceServices::installOwned(services);
    services->startOutsideServices();
    services->cancelAllNotifications();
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
    const Size frame = glview->getFrameSize();
    if (!(frame.width > 0) || !(frame.height > 0)) {
        log("AppDelegate: the GL view has no size");
        return false;
    }
    glview->setDesignResolutionSize(kDesignWidth, kDesignWidth * frame.height / frame.width,
                                    ResolutionPolicy::NO_BORDER);
    Scene* scene = Scene::create();
    if (!scene) {
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }
