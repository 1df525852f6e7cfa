// GameObjectManager - places the rope objects of the course ahead of the figure. A stand-in until the
// rope objects land. Made with a reference count of one for its owner, the game.
#pragma once

#include "core/Ref.h"

#include <new>

class GameObjectManager : public gale::Ref {
public:
    /// Owned by the caller (count one); null when out of memory.
    static GameObjectManager* create() { return new (std::nothrow) GameObjectManager(); }
    void start() {}
    void update(float) {}
    void setRush(bool) {}
};
