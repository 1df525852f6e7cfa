/*
 * Tracks game controllers arriving and leaving through SDL's controller events, keeping one shared
 * instance in the service slot. `observerConnection` stores the two callbacks and starts SDL's
 * game-controller subsystem once. `handleEvent` then opens each added controller and keys it by
 * joystick instance id, so a repeated announcement is dropped. A removed controller is taken off
 * the map before its callback and closed after it. The destructor closes every controller still
 * open and quits the subsystem only if this instance started it.
 */
#include "platform/linux/GCControllerConnectionEventHandler.h"

#include "core/Log.h"
#include "core/Services.h"
#include "platform/linux/SDLFunctions.h"

#include <utility>

namespace gale {

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    return Service<GCControllerConnectionEventHandler>::made("GCControllerConnectionEventHandler");
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::makeInstance() {
    // Installs only when the slot is empty, so a second call returns the same instance with its
    // callbacks and controllers intact.
    if (!Service<GCControllerConnectionEventHandler>::get()) {
        Service<GCControllerConnectionEventHandler>::install("GCControllerConnectionEventHandler",
                                                             new GCControllerConnectionEventHandler());
    }
    return Service<GCControllerConnectionEventHandler>::get();
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::existingInstance() {
    return Service<GCControllerConnectionEventHandler>::get();
}

void GCControllerConnectionEventHandler::destroyInstance() { Service<GCControllerConnectionEventHandler>::destroy(); }

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    // Controllers still open are closed here without calling the disconnection callback.
    for (auto& [id, controller] : _controllers) {
        sdlFunctions()->gameControllerClose(controller);
    }
    // Only a subsystem this instance started is quit, so a failed or never-made observerConnection
    // leaves SDL's own init count alone.
    if (_observing) {
        sdlFunctions()->quitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    Service<GCControllerConnectionEventHandler>::forget(this);
}

void GCControllerConnectionEventHandler::observerConnection(ControllerCallback connection,
                                                            ControllerCallback disconnection) {
    // The callbacks are replaced on every call, even while already observing, so a later call
    // swaps handlers without restarting SDL.
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
    if (_observing) {
        return;
    }
    const SDLFunctions* sdl = sdlFunctions();
    // Without SDL, _observing stays false and handleEvent claims no event.
    if (sdl == nullptr) {
        return; // the loader said why
    }
    if (sdl->initSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log("GCControllerConnectionEventHandler: no game controllers (%s)", sdl->getError());
        return;
    }
    // Set only after a successful init; the destructor relies on it to pair the quit.
    _observing = true;
}

bool GCControllerConnectionEventHandler::handleEvent(const SDL_Event& event) {
    if (!_observing) {
        return false;
    }
    const SDLFunctions* sdl = sdlFunctions(); // loaded: it started observing
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is the device index here.
        SDL_GameController* controller = sdl->gameControllerOpen(event.cdevice.which);
        if (!controller) {
            log("GCControllerConnectionEventHandler: controller %d cannot be opened (%s)", event.cdevice.which,
                sdl->getError());
            return true;
        }
        // The key is the instance id because removal events carry that id and not the device
        // index; device index 0 may open as instance 3, and its removal then reports 3.
        const int id = sdl->joystickInstanceID(sdl->gameControllerGetJoystick(controller));
        if (auto known = _controllers.find(id); known != _controllers.end()) {
            sdl->gameControllerClose(controller); // announced twice: one connection
            return true;
        }
        _controllers[id] = controller;
        if (_connectionBlock) {
            _connectionBlock(controller);
        }
        return true;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // `which` is the joystick instance id here.
        auto found = _controllers.find(event.cdevice.which);
        if (found == _controllers.end()) {
            // An id never opened, or removed twice, is still handled, with no callback.
            return true;
        }
        SDL_GameController* controller = found->second;
        // Erased before the callback and closed after it, so the handle is valid during the
        // callback but no longer listed.
        _controllers.erase(found);
        if (_disconnectionBlock) {
            _disconnectionBlock(controller);
        }
        sdl->gameControllerClose(controller);
        return true;
    }
    // Other events answer false so the caller can route them elsewhere.
    return false;
}

} // namespace gale
