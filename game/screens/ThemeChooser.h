// ThemeChooser - the character chooser. A stand-in until the chooser lands: an empty scene.
#pragma once

namespace gale {
class Scene;
}

class ThemeChooser {
public:
    /// A new scene holding a chooser, for Director::pushScene; null when it cannot be made.
    static gale::Scene* createScene();
};
