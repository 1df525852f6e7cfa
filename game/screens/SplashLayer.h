// SplashLayer - the title screen over a game that has not started. A stand-in until the title screen
// lands: a plain layer that leaves when dismissed.
#pragma once

#include "scene/menu/Layer.h"

#include <new>

class SplashLayer : public gale::Layer {
public:
    static SplashLayer* create() {
        auto* layer = new (std::nothrow) SplashLayer();
        if (layer == nullptr || !layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    void dismiss() { removeFromParentAndCleanup(true); }
};
