// CloudManager - spawns the scenery below the rope as the run scrolls. A stand-in until the scenery
// lands. Made with a reference count of one for its owner, the game.
#pragma once

#include "core/Ref.h"

#include <new>

class CloudManager : public gale::Ref {
public:
    /// Owned by the caller (count one); null when out of memory.
    static CloudManager* create() { return new (std::nothrow) CloudManager(); }
    void update(float) {}
    void startRush() {}
    void endRush() {}
};
