// AppDelegate - the program's application object and the game's composition root: GL attributes, the
// launch (device services, the game's services over the system clock, a random source, the settings
// store and the sound facade; design resolution 800 units wide, height from the aspect ratio, no
// border; the game scene) and the background and foreground hooks, which pause and resume the run
// and the sound; a lost focus pauses the run alone. The title's pictures decode on worker threads
// while the launch goes on.
#pragma once

#include "platform/linux/Application.h"
#include "renderer/ImagePrefetch.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"

namespace gale::bridge {
class DeviceServices;
}

class AppDelegate : public gale::Application {
public:
    /// Contributes the bridge's maker: the device services, made at the launch before the hook.
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    /// False when there is no GL view, it has no size, or the game's services cannot be made.
    bool applicationDidFinishLaunching() override;
    /// Pauses a run in progress (opening the settings panel), the frames, the music and the effects.
    void applicationDidEnterBackground() override;
    /// Resumes the frames and the sound and refreshes the gift tips of a live game.
    void applicationWillEnterForeground() override;
    /// Pauses a run in progress (opening the settings panel); the frames and the sound go on, so the
    /// panel is seen.
    void applicationWillResignActive() override;

    /// The device services over the writable folder, installed when none are (the program's
    /// controller makes them before its launch; a bare run gets them with the application's services).
    static gale::bridge::DeviceServices* installDeviceServices();

private:
    // What the game's services are made with; they end with the director's reset, before these go.
    SystemClock _clock;
    GameRandom _random;
    // Installed for the texture cache while this lives; emptied once the first scene is built.
    gale::ImagePrefetch _prefetch;
};
