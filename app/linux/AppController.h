// AppController - the program's one receiver of the application's events. Its launch runs the device's
// fourteen steps in order, each on its Linux stand-in (notifications, analytics, social login and
// messaging, GL attributes, window, surface, root view controller, GL view, the engine application);
// afterwards it clears the badge when the program becomes active, forwards background and foreground,
// and hands URLs to the social services. The platform's part of the launch (window, surface, GL view,
// the application's run) comes through LaunchPlatform, so a test can record it without a display.
#pragma once

#include "app/linux/SystemVersion.h"

#include <memory>
#include <string>
#include <vector>

namespace gale {
class Application;
}
namespace gale::bridge {
class DeviceServices;
}

class RootViewController;

/// The platform's steps of the launch.
class LaunchPlatform {
public:
    virtual ~LaunchPlatform() = default;
    /// The application's GL context attributes, then their conversion into the surface's formats.
    virtual void convertContextAttrs(gale::Application& app) = 0;
    virtual void makeWindow() = 0;
    /// False when no GL surface can be made.
    virtual bool makeSurface() = 0;
    virtual void showWindow() = 0;
    /// Wraps the surface in the engine's GL view and installs it in the director; false without one.
    virtual bool installGLView() = 0;
    /// The engine application's run: false when its launch hook answered false.
    virtual bool runApplication(gale::Application& app) = 0;
    /// True with a window (alerts as message boxes), false headless.
    virtual bool isWindowed() const = 0;
};

class AppController {
public:
    /// Why a launch failed.
    enum class Failure { NONE, NO_SURFACE, LAUNCH_HOOK };

    /// Everything is borrowed and outlives the controller.
    AppController(gale::Application& app, LaunchPlatform& platform, gale::bridge::DeviceServices& services,
                  std::string systemVersion = kSystemVersion);
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /// The launch's fourteen steps in order. False (the steps after it not run) when no surface can
    /// be made ("OpenGL ES 2.O is required.") or the application's launch hook answered false.
    bool didFinishLaunching();
    /// Clears the application's badge, every time.
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    /// Offered to the social login service first, then to the messaging platform.
    bool handleOpenURL(const std::string& url);
    void registerNotifications();

    RootViewController* viewController() const { return _viewController.get(); }
    /// The launch's steps as they ran, by name.
    const std::vector<std::string>& launchSteps() const { return _steps; }
    Failure failure() const { return _failure; }
    /// "subview" or "rootViewController": how the controller's view joined the window.
    const std::string& viewPlacement() const { return _viewPlacement; }

private:
    void step(const char* name) { _steps.emplace_back(name); }

    gale::Application& _app;
    LaunchPlatform& _platform;
    gale::bridge::DeviceServices& _services;
    std::string _systemVersion;
    std::unique_ptr<RootViewController> _viewController;
    std::vector<std::string> _steps;
    std::string _viewPlacement;
    Failure _failure = Failure::NONE;
};
