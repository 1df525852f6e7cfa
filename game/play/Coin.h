// Coin - a coin beside the rope (type 7) that the near pole end collects, in a rush too: one coin into
// the wallet, a sparkle, then it hides. One that leaves the top uncollected is finished as well.
#pragma once

#include "play/GameObject.h"

#include "core/RefPtr.h"

namespace gale {
class Action;
}

class Coin : public GameObject {
public:
    /// Distance of the coin's centre from the screen edge on its side.
    static constexpr float kEdgeOffset = 124.0f;

    /// Null when the frame is missing.
    static Coin* create(RunHost& host, bool placed = true);

    bool isFinished() const override { return _finished; }
    void reset() override;
    void setSide(bool left) override;
    void update(float dt) override;
    /// Sound 7, the sparkle, and one coin paid through the host.
    void collect();
    bool isCollected() const { return _collected; }

protected:
    using GameObject::GameObject;
    bool init() override;

private:
    void onCollectDone();

    bool _finished = false;
    bool _collected = false;
    gale::RefPtr<gale::Action> _sparkle; // the sparkle, then onCollectDone; made once, run at each collect
};
