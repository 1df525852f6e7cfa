// AutoSplashLayer - the curtain over an automatic restart and a change of tutorial step. A stand-in
// until the title screen lands: a plain layer that does nothing when lifted or dismissed.
#pragma once

#include "scene/menu/Layer.h"

class AutoSplashLayer : public gale::Layer {
public:
    /// Autoreleased; null when the layer cannot be made.
    static AutoSplashLayer* create();
    void slideOut();
    void dismiss();
};
