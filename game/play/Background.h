// Background - the ground below the rope, drawn behind everything of a run. A stand-in until the
// background lands: a plain field of the first map theme's ground colour.
#pragma once

#include "scene/menu/Layer.h"

#include <new>

class Background : public gale::LayerColor {
public:
    static Background* create() {
        auto* background = new (std::nothrow) Background();
        if (background == nullptr || !background->initWithColor(gale::Color4B(0x5A, 0xCF, 0xC7, 0xFF))) {
            delete background;
            return nullptr;
        }
        background->autorelease();
        return background;
    }
    /// Called by the game once per frame (the background is not scheduled itself).
    void update(float) override {}
};
