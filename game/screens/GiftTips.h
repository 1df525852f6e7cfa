// GiftTips - the yellow bar that slides up at the bottom between runs and offers the best thing
// available: a new character from the prize machine (350 coins and a character locked), else the free
// gift when it is due, else a countdown to it, with a button for a rewarded video when one may be
// shown. The countdown turns into the gift in place; the prize machine is reported to the game's flow
// the bubble is handed. Only one bubble is current at a time: the flow holds it, told by each bubble
// as it enters the scene and as it hides. Main thread only; it asks the wallet, the catalogue, the gift
// timer and the advertisement pacing afresh.
#pragma once

#include "scene/layers/Layer.h"

namespace gale {
class Label;
class Ref;
} // namespace gale

class FlowHost;

class GiftTips : public gale::LayerColor {
public:
    /// The buttons' tags.
    enum Button : int { kFreeGiftButton = 0, kNewHeroButton = 1, kVideoButton = 2 };
    static constexpr float kWidth = 800.0f;
    static constexpr float kHeight = 144.0f;
    /// How far below its place the bar starts and goes when hidden.
    static constexpr float kHiddenBelow = 116.0f;
    /// How far the countdown moves right when there is no video button.
    static constexpr float kNoVideoShift = 140.0f;

    /// A new bubble reporting to `flow` that slides in after `delay` seconds; null when it cannot
    /// be made.
    static GiftTips* create(float delay, FlowHost* flow);
    /// The same, reporting to the published flow.
    static GiftTips* create(float delay);
    /// After a game over (from the second one): a bubble 0.1 s later over the running scene.
    static void showAfterGame(FlowHost* flow);
    static void showAfterGame();
    /// After a gift, when the wallet can pay the prize machine: a bubble 0.4 s later.
    static void showIfAffordable(FlowHost* flow);
    /// Hides the published flow's current bubble, if any.
    static void hideCurrent();
    /// Rebuilds the published flow's current bubble's content, if any (back in the foreground).
    static void refreshCurrent();
    /// The published flow's current bubble (in the scene now), or null (not retained).
    static GiftTips* getCurrent();

    using gale::LayerColor::init;
    /// The bar, its content and its entrance.
    virtual bool init(float delay);
    /// Removes the content, stops the countdown and builds the content again.
    void refresh();
    /// Slides down and removes itself; no longer the current bubble from now on.
    void hide();
    /// The buttons' callback, by the sender's tag; each known button hides the bubble.
    void onButton(gale::Ref* sender);

    void onEnter() override;
    void onExit() override;
    /// The countdown: at 0 the content becomes the free gift.
    void update(float dt) override;

    /// The countdown's label while the countdown shows, else null.
    gale::Label* getCountdownLabel() const { return _countdownLabel; }
    float getSecondsLeft() const { return _secondsLeft; }

protected:
    GiftTips() = default;
    ~GiftTips() override;

private:
    void buildContent();
    void buildOffer(const char* frame, int text, int tag);
    void buildCountdown();

    FlowHost* _flow = nullptr; // not owned: the game stage's flow
    float _secondsLeft = 0;
    gale::Label* _countdownLabel = nullptr; // a child while the countdown shows, else null
};
