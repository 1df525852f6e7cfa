// AutoSplashLayer - the curtain: a dimmed full-window layer carrying the splash picture, the two
// corner pieces and the game's title. The title screen lifts it half a second after it is shown; an
// automatic restart, the game-over screen's replay and the tutorial's change of step use it as their
// transition. Scene graph and the game's layout helpers only.
#pragma once

#include "support/ScreenSheets.h"

#include "scene/layers/Layer.h"

namespace gale {
class Sprite;
}

class SplashLogo;

class AutoSplashLayer : public gale::LayerColor {
public:
    /// The backdrop's alpha.
    static constexpr std::uint8_t kBackdropAlpha = 153;
    /// Seconds the lifting takes.
    static constexpr float kSlideOutTime = 0.4f;
    /// Seconds from `dismiss` until the curtain removes itself.
    static constexpr float kDismissTime = 0.7f;
    /// The picture that leaves through the top.
    static constexpr const char* kBackground = ScreenSheets::kCurtainBackground;

    /// Null when the layer cannot be initialised.
    static AutoSplashLayer* create();

    bool init() override;
    /// Lifts the curtain in 0.4 s: the picture leaves through the top, the corners to the sides and
    /// the backdrop fades out; the title stays.
    void slideOut();
    /// The title parts and the curtain removes itself 0.7 s later.
    void dismiss();

    SplashLogo* getTitle() const { return _title; }
    gale::Sprite* getBackground() const { return _background; }

protected:
    AutoSplashLayer() = default;

private:
    gale::Sprite* _background = nullptr; // not retained: a child
    gale::Sprite* _topLeft = nullptr;    // not retained: a child
    gale::Sprite* _topRight = nullptr;   // not retained: a child
    SplashLogo* _title = nullptr;        // not retained: a child until it has parted
};
