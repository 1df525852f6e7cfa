// GiftAnimationLayer - the short full-screen opening of a coin gift: a gift box opens on the "gift"
// skeleton, a white flash reveals the amount, the amount flies to the coin badge, which then shows the
// new count. The coins are credited when the layer is made, so a scene change or a kill during the
// 4.2 s loses nothing; the badge keeps the old count until the amount arrives. Every touch is
// swallowed while it runs. The game scene owns the badge: the layer asks the game's flow it is handed
// to show and update it. Main thread only.
#pragma once

#include "scene/layers/Layer.h"

class FlowHost;

class GiftAnimationLayer : public gale::LayerColor {
public:
    // The timeline from creation, in seconds.
    static constexpr float kOpenAt = 1.5f;
    static constexpr float kRevealAt = 1.9f;
    static constexpr float kCollectAt = 3.8f;
    static constexpr float kFinishAt = 4.2f;
    /// The sound of the box opening.
    static constexpr int kOpenSound = 10;

    /// A new layer for `coins` (credited at once); null when the layer cannot be made. The caller adds
    /// it to the running scene (or to the gift tips bubble's parent). The layer reports to `flow`
    /// (not owned; may be null).
    static GiftAnimationLayer* create(int coins, FlowHost* flow);
    /// The same, reporting to the published flow.
    static GiftAnimationLayer* create(int coins);

    using gale::LayerColor::init;
    /// The backdrop, the badge, the credit, the box and the touch blocker, and the timeline.
    virtual bool init(int coins);
    /// The amount has reached the badge: the badge shows the new count. Once.
    void collect();

    int getAmount() const { return _amount; }
    bool isCollected() const { return _collected; }

protected:
    GiftAnimationLayer() = default;
    ~GiftAnimationLayer() override = default;

private:
    void open();
    void reveal();
    void finish();

    FlowHost* _flow = nullptr; // not owned: the game stage's flow
    int _amount = 0;
    bool _collected = false;
};
