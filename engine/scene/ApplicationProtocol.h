// ApplicationProtocol - what the director and the game's start-up code need of the application
// object, which is a platform class above this layer. The concrete application derives from it; the
// game's delegate implements the three hooks. Constructing one makes it the process-wide instance.
#pragma once

namespace gale {

class ApplicationProtocol {
public:
    /// The application that exists, or null before its construction and after its destruction.
    static ApplicationProtocol* getInstance();

    ApplicationProtocol(const ApplicationProtocol&) = delete;
    ApplicationProtocol& operator=(const ApplicationProtocol&) = delete;

    /// Called once when the program has started; the game sets up its first scene here. Return
    /// false to end the program.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The program went to the background (the game stops the animation here).
    virtual void applicationDidEnterBackground() = 0;
    /// The program returns to the foreground (the game starts the animation again here).
    virtual void applicationWillEnterForeground() = 0;
    /// Sets the frame rhythm of the display-refresh driver (seconds per frame). The director's
    /// `startAnimation` calls it.
    virtual void setAnimationInterval(double interval) = 0;
    /// Sets the GL surface's attributes before the surface is made; the base sets nothing.
    virtual void initGLContextAttrs() {}

protected:
    template <class T>
    friend class Service;
    /// Becomes the instance.
    ApplicationProtocol();
    /// Stops being the instance and ends the services of the application stage in reverse
    /// construction order, the autorelease pools last (core/Services.cpp).
    virtual ~ApplicationProtocol();
};

} // namespace gale
