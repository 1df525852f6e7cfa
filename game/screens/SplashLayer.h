// SplashLayer and AutoSplashLayer - the title screen over a game that has not started, and the curtain
// over an automatic restart. Stand-ins until the title screen lands: plain layers that leave when
// dismissed.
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

class AutoSplashLayer : public gale::Layer {
public:
    static AutoSplashLayer* create() {
        auto* layer = new (std::nothrow) AutoSplashLayer();
        if (layer == nullptr || !layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    void slideOut() {}
    void dismiss() {}
};
