// QlvAd - the popup for one of the maker's other games. A stand-in until the popup lands: it shows
// nothing.
#pragma once

#include "scene/menu/Layer.h"

class QlvAd : public gale::LayerColor {
public:
    /// 0 the brindor promotion, 1 the vexbloom promotion.
    using Type = int;

    static void show(Type type);
};
