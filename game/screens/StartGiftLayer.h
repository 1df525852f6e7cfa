// StartGiftLayer - the "FREE GIFT" card that drops over a dimmed title when the free gift is due for a
// player who has finished a game. Tapping the card takes the gift and opens it; every other touch is
// swallowed. Main thread only.
#pragma once

#include "scene/layers/Layer.h"

namespace gale {
class Ref;
}

class StartGiftLayer : public gale::LayerColor {
public:
    /// When the backdrop and the card start to come in, and how long they take.
    static constexpr float kEntranceDelay = 0.6f;
    static constexpr float kEntranceTime = 0.3f;

    /// A new layer over the director's running scene.
    static void show();
    /// A new layer; null when it cannot be made.
    static StartGiftLayer* create();

    /// The backdrop, the blocking menu with the card, and the entrance.
    bool init() override;
    /// The card's callback: the layer fades out, the gift is taken and its opening added to the
    /// running scene.
    void takeGift(gale::Ref* sender);

protected:
    StartGiftLayer() = default;
    ~StartGiftLayer() override = default;
};
