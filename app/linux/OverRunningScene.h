// OverRunningScene - adds a layer of the program's own (the test advertisement, the leaderboard view)
// over whatever scene is running, above the game's screens. Knows nothing of the game.
#pragma once

#include "scene/Director.h"
#include "scene/Scene.h"

#include <new>

/// Makes a T, readies it with `init` (called with the new layer before it joins the scene; false
/// drops it) and adds it to the running scene at z, owned by the scene. Null when no scene is running
/// or the layer could not be made.
template <class T, class Init> T* addOverRunningScene(int z, Init init) {
    gale::Scene* scene = gale::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    auto* layer = new (std::nothrow) T();
    if (layer == nullptr || !init(*layer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    scene->addChild(layer, z);
    return layer;
}
