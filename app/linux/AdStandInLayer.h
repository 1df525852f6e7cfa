// AdStandInLayer - the test advertisement: a dark full-window layer with an "Advertisement" caption and
// a "Close" mark over the running scene. It takes every touch; a tap closes it and calls its closer.
#pragma once

#include "scene/layers/Layer.h"

#include <functional>

class AdStandInLayer : public gale::LayerColor {
public:
    /// Adds a new layer over the running scene; null when there is no running scene.
    static AdStandInLayer* show(bool rewarded, std::function<void()> closed);
    /// Removes the layer and calls the closer once.
    void close();

private:
    bool initWithKind(bool rewarded);
    std::function<void()> _closed;
};
