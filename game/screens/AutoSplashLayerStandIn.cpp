/*
 * Makes the curtain layer through the usual create call, while slideOut and dismiss are empty and
 * do nothing.
 */
#include "screens/AutoSplashLayer.h"

#include <new>

AutoSplashLayer* AutoSplashLayer::create() {
    auto* layer = new (std::nothrow) AutoSplashLayer();
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void AutoSplashLayer::slideOut() {}

void AutoSplashLayer::dismiss() {}
