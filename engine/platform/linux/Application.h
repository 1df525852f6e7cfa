// Application - the platform's application object: the run entry that starts the frame loop, the
// animation interval, the user's language, the device kind and the opening of links. The game's
// delegate derives from it and implements the launch, background and foreground hooks (and may act on
// a window that lost the focus).
#pragma once

#include "scene/ApplicationProtocol.h"

#include <string>

namespace gale {

class Application : public ApplicationProtocol {
public:
    /// The application, or null before its construction and after its destruction.
    static Application* getInstance();

    /// Makes the contributed services (Services::makeAll) and calls the launch hook; when it answers true the frame loop's display link starts and run
    /// answers 0. A hook that answers false starts nothing and run answers 1.
    int run();
    /// Forwards to the shared GaleDirectorCaller.
    void setAnimationInterval(double interval) override;

    /// The first preferred language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as a code: zh 1, en 0,
    /// fr 2, it 3, de 4, es 5, nl 6, ru 7, ko 8, ja 9, hu 10, pt 11, ar 12, nb 13, pl 14, tr 15, uk 16;
    /// anything else 0.
    virtual int getCurrentLanguage();
    /// The language's code in a static buffer of 3 bytes (two letters at most), overwritten by each call.
    virtual const char* getCurrentLanguageCode();
    /// 4: a phone-like device (the desktop is never a pad).
    virtual int getTargetPlatform();
    /// Hands an http, https or mailto link to the desktop's opener (xdg-open, never a shell).
    /// False for any other link or when the opener cannot be started.
    virtual bool openURL(const std::string& url);
    virtual void applicationScreenSizeChanged(int, int) {}
    /// The window lost the focus but may still be seen (another window over it): its frames go on.
    /// Does nothing here.
    virtual void applicationWillResignActive() {}

    /// The language code taken from the locale environment ("en" when none is set).
    static std::string preferredLanguageCode();

protected:
    /// Installs the platform's file utilities (FileUtilsApple) as the process-wide FileUtils and its
    /// device services (accelerometer, system-font text) behind Device, makes the engine's services
    /// up to the director in construction order, and contributes the makers of those the launch
    /// makes (the built-in GL programs, the settings store, the display link), which run makes
    /// before the launch hook.
    Application();
    ~Application() override;
};

} // namespace gale
