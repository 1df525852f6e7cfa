// SplashLayer - the title screen over a game that has not started: the banner, the seven buttons and
// the curtain that lifts half a second after it is shown, when the buttons wake and the free gift is
// offered; the cross-promotion check follows half a second later. Play starts the run, which dismisses
// the title. Settings, rating and the chooser are reported to the game's flow it is handed. Scene
// graph, the game's services and the device bridge; never the platform.
#pragma once

#include "screens/AutoSplashLayer.h"

#include "scene/layers/Layer.h"

#include <functional>

namespace gale {
class Menu;
class Ref;
class Sprite;
} // namespace gale

class FlowHost;

class SplashLayer : public gale::Layer {
public:
    // Tags of the buttons; no button carries kReservedTag.
    static constexpr int kSettingsTag = 0;
    static constexpr int kPlayTag = 1;
    static constexpr int kRateTag = 2;
    static constexpr int kShareTag = 3;
    static constexpr int kLeaderboardTag = 4;
    static constexpr int kCharactersTag = 5;
    static constexpr int kReservedTag = 6;
    static constexpr int kStudioTag = 7;
    /// Seconds from creation until the curtain lifts and the buttons wake.
    static constexpr float kRevealDelay = 0.5f;
    /// Seconds from the reveal until the cross-promotion check.
    static constexpr float kCrossPromotionDelay = 0.5f;
    /// Seconds from `dismiss` until the layer removes itself.
    static constexpr float kDismissTime = 2.0f;

    /// A title reporting to the published flow; null when the layer cannot be initialised.
    static SplashLayer* create();
    /// A title reporting to `flow`; null when the layer cannot be initialised.
    static SplashLayer* create(FlowHost* flow);

    bool init() override;
    /// The handler of every button.
    void onButton(gale::Ref* sender);
    /// Play was pressed and the run begins: the title parts, the menu drops, the banner rises and the
    /// layer removes itself after 2 s.
    void dismiss();

    gale::Menu* getMenu() const { return _menu; }
    AutoSplashLayer* getCurtain() const { return _curtain; }
    gale::Sprite* getBanner() const { return _banner; }

    /// Called with "crossPromotion" each time the title hands the decision to the scheduler; empty
    /// to stop; the stage's flow keeps it (nothing without one). For tests and diagnostics.
    static void setStepObserver(std::function<void(const char* step)> observer);

protected:
    SplashLayer() = default;
    ~SplashLayer() override;

private:
    void createMenu();
    void reveal();
    void offerCrossPromotion();
    /// The background music, once the first frame is up (scheduled by init).
    void startMusic(float);

    gale::Sprite* _banner = nullptr;         // not retained: a child
    AutoSplashLayer* _curtain = nullptr;     // not retained: a child until dismissed
    gale::Menu* _menu = nullptr;             // not retained: a child until it has dropped away
    FlowHost* _flow = nullptr;               // not owned: the game stage's flow
};
