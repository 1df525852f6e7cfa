/*
 * Drives the launch as a fixed sequence of named steps. Each name goes into launchSteps() before
 * its work runs. The device's services come first (notifications, analytics, social login,
 * messaging), then the platform's window, surface and GL view through LaunchPlatform, then the
 * engine application's run. A missing surface or GL view, or a refused run, sets failure(),
 * returns false and skips the remaining steps. The RootViewController made during the launch is
 * handed to PlatformBridge, and the destructor withdraws it.
 */
#include "app/linux/AppController.h"

#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"
#include "app/linux/RootViewController.h"

#include "core/Log.h"
#include "platform/linux/Application.h"
#include "platform/linux/SDLFunctions.h"

#include <cstdio>

using namespace gale;

namespace {

// Badge, sound and alert.
constexpr int kNotificationTypes = 7;

} // namespace

AppController::AppController(Application& app, LaunchPlatform& platform, bridge::DeviceServices& services,
                             std::string systemVersion)
    : _app(app), _platform(platform), _services(services), _systemVersion(std::move(systemVersion)) {}

AppController::~AppController() {
    if (_viewController) {
        bridge::PlatformBridge::setViewController(nullptr);
    }
}

void AppController::registerNotifications() {
    // Systems at or after 8.0 by compareVersions register settings and then remote notifications;
    // earlier ones use the single call that takes the types.
    if (compareVersions(_systemVersion, "8.0") >= 0) {
        _services.registerUserNotificationSettings(kNotificationTypes);
        _services.registerForRemoteNotifications();
    } else {
        _services.registerForRemoteNotificationTypes(kNotificationTypes);
    }
}

bool AppController::didFinishLaunching() {
    // The name goes in before the work runs, so after a failure the failing step is the last one
    // recorded. For example, when makeSurface fails, launchSteps() ends with "surface".
    step("registerNotifications");
    registerNotifications();

    step("cancelAllLocalNotifications");
    _services.cancelAllNotifications();

    step("analytics");
    _services.analyticsStart(_services.settings().analyticsKey, 1, "Apple");
    _services.analyticsEnableCrashReports(true);
    _services.analyticsRefreshOnlineConfig();

    step("socialLogin");
    _services.socialLoginInit(_services.settings().qzoneAppId);

    step("messaging");
    _services.messagingRegister(_services.settings().messagingAppId);

    step("glContextAttrs");
    _platform.convertContextAttrs(_app);

    step("window");
    _platform.makeWindow();

    step("surface");
    if (!_platform.makeSurface()) {
        _failure = Failure::NO_SURFACE; // the platform has said so
        return false;
    }

    step("rootViewController");
    _viewController = std::make_unique<RootViewController>(_services, _app);
    // Only a windowed run gets message-box alerts; a headless run keeps the view controller's own
    // presenter.
    if (_platform.isWindowed()) {
        _viewController->setAlertPresenter([](const std::string& title, const std::string& message) {
            const SDLFunctions* sdl = sdlFunctions();
            // When the SDL functions are unavailable, or the box reports an error with a non-zero
            // result, the alert goes to the log instead.
            if (sdl == nullptr ||
                sdl->showSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr) != 0) {
                log("Alert: %s: %s", title.c_str(), message.c_str());
            }
        });
    }
    bridge::PlatformBridge::setViewController(_viewController.get());

    step("viewPlacement");
    // A system version below 6.0, such as "5.1", gives "subview"; anything else gives
    // "rootViewController".
    _viewPlacement = compareVersions(_systemVersion, "6.0") < 0 ? "subview" : "rootViewController";

    step("makeKeyAndVisible");
    _platform.showWindow();

    step("glView");
    if (!_platform.installGLView()) {
        // A missing GL view is reported with the same failure as a surface that could not be made.
        _failure = Failure::NO_SURFACE;
        log("OpenGL ES 2.O is required.");
        return false;
    }

    step("run");
    if (!_platform.runApplication(_app)) {
        _failure = Failure::LAUNCH_HOOK;
        log("AppController: the application's launch failed");
        return false;
    }

    step("launched");
    return true;
}

void AppController::applicationDidBecomeActive() { _services.setApplicationBadge(0); }

void AppController::applicationDidEnterBackground() { _app.applicationDidEnterBackground(); }

void AppController::applicationWillEnterForeground() { _app.applicationWillEnterForeground(); }

bool AppController::handleOpenURL(const std::string& url) {
    // The messaging platform sees the URL only when social login did not handle it.
    if (_services.socialLoginHandleOpenUrl(url)) {
        return true;
    }
    return _services.messagingHandleOpenUrl(url);
}
