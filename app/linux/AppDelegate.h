// AppDelegate - the program's application object: GL attributes, the launch (design resolution
// 800 units wide, height from the aspect ratio, no border) and the background and foreground hooks.
// The game's scenes come later; the launch runs an empty scene.
#pragma once

#include "platform/linux/Application.h"

class AppDelegate : public gale::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    void initGLContextAttrs() override;
    /// False when there is no GL view or it has no size.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
