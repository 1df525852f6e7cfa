// GCControllerConnectionEventHandler - the shared observer of game controllers being connected and
// disconnected, on SDL2's game-controller events. Observing starts SDL's game-controller subsystem;
// the frame loop hands each SDL event to the shared instance while it exists. Nothing in the game
// uses it.
#pragma once

#include "core/Ref.h"

#include <functional>
#include <map>

typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace gale {

class GCControllerConnectionEventHandler : public Ref {
public:
    /// Called with the controller's SDL handle, which stays valid for the call (and, for a connected
    /// controller, until its disconnection).
    using ControllerCallback = std::function<void(SDL_GameController* controller)>;

    /// The shared instance, made by its owner with makeInstance.
    static GCControllerConnectionEventHandler* getInstance();
    /// Makes the shared instance unless it is made (it observes nothing yet); the live one.
    static GCControllerConnectionEventHandler* makeInstance();
    /// The shared instance or null, without making one.
    static GCControllerConnectionEventHandler* existingInstance();
    /// Stops observing and frees the shared instance; nothing when there is none.
    static void destroyInstance();

    /// Stores both callbacks and starts observing. Controllers already plugged in are announced
    /// by SDL as connections on the next event pump.
    void observerConnection(ControllerCallback connection, ControllerCallback disconnection);

    /// A controller added is opened and passed to the connection callback; a removed one is passed
    /// to the disconnection callback and closed. True when the event was a controller's arrival or
    /// departure this instance observed.
    bool handleEvent(const SDL_Event& event);

private:
    GCControllerConnectionEventHandler() = default;
    ~GCControllerConnectionEventHandler() override;

    ControllerCallback _connectionBlock;
    ControllerCallback _disconnectionBlock;
    bool _observing = false;                          // SDL's game-controller subsystem started by us
    std::map<int, SDL_GameController*> _controllers; // joystick instance id -> opened controller (owned)
};

} // namespace gale
