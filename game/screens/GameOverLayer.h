// GameOverLayer - the screen over a finished run. A stand-in until the game-over screen lands.
#pragma once

#include "scene/menu/Layer.h"

#include <new>

class GameOverLayer : public gale::Layer {
public:
    static GameOverLayer* create() {
        auto* layer = new (std::nothrow) GameOverLayer();
        if (layer == nullptr || !layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
};
