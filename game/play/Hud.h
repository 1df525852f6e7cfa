// Hud - the heads-up display of a run (distance, coins, rush button). A stand-in until the display
// lands: an empty node the game shows and steps.
#pragma once

#include "scene/Node.h"

#include <new>

class Hud : public gale::Node {
public:
    static Hud* create() {
        auto* hud = new (std::nothrow) Hud();
        if (hud == nullptr || !hud->init()) {
            delete hud;
            return nullptr;
        }
        hud->autorelease();
        return hud;
    }
    void show() { setVisible(true); }
    /// Called by the game once per frame.
    void update(float) override {}
};
