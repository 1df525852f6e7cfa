// ThemeChooser - the character chooser. A stand-in until the chooser lands: it makes no scene.
#pragma once

#include "scene/menu/Layer.h"

namespace gale {
class Scene;
}

class ThemeChooser : public gale::Layer {
public:
    /// A new scene holding a chooser with the prize machine open; null here.
    static gale::Scene* showWithDollScene();
};
