// AppDelegate - the program's application object: GL attributes, the launch (design resolution
// 800 units wide, height from the aspect ratio, no border) and the background and foreground hooks.
// The game's scenes come later; the launch runs an empty scene. The launch also installs the device
// services (DeviceServices.h) and cancels the local notifications left from the last run.
#pragma once

#include "platform/linux/Application.h"

class AppDelegate : public gale::Application {
public:
    /// Contributes the bridge's maker: the device services, made at the launch before the hook.
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    /// False when there is no GL view or it has no size.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    /// Installs the device services over the writable folder and makes the launch's service calls.
    static void startDeviceServices();
};
