// GiftCoinHud - the coin badge: a small panel with the player's coin count that slides down from the
// top edge while coins are granted outside a run, pops its count when told to show the new one and
// slides away when hidden. The game owns at most one (Game::showGiftCoinHud). Main thread only.
#pragma once

#include "scene/sprites/Sprite.h"

namespace gale {
class Label;
}

class GiftCoinHud : public gale::Sprite {
public:
    /// How far the badge slides, and how long it takes.
    static constexpr float kSlide = 96.0f;
    static constexpr float kSlideTime = 0.3f;
    /// Its resting place below the top of the visible area.
    static constexpr float kRestBelowTop = 64.0f;

    /// A badge showing the wallet's count now, sliding in; null (logged) when the frame is missing.
    static GiftCoinHud* create();

    bool init() override;
    using gale::Sprite::update; // the per-frame step, kept beside the count's update
    /// Shows the wallet's current count and pops it (1.2 and back in 0.2 s).
    virtual void update();
    /// Slides the badge up out of sight, then removes it from its parent.
    virtual void hide();

    gale::Label* getCountLabel() const { return _countLabel; }

protected:
    GiftCoinHud() = default;
    ~GiftCoinHud() override = default;

private:
    gale::Label* _countLabel = nullptr; // a child: held by the child list; null when it could not be made
};
