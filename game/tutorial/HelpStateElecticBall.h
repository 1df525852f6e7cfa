// HelpStateElecticBall - tutorial step 3, a jump: an electric ball lies on the rope ahead; the run stops
// just before it with a tip to tap both halves together, and only a jump releases it.
#pragma once

#include "tutorial/HelpState.h"

#include "core/WeakRef.h"

class ElectricBall;

class HelpStateElecticBall : public HelpState {
public:
    /// The distance at which the run stops before the ball.
    static constexpr float kStopDistance = 430.0f;

    /// Owned by the caller (count one); null when out of memory.
    static HelpStateElecticBall* create(RunHost& run);

    void update(float dt) override;
    bool onTouchBegan(gale::Touch* touch) override;

    /// Null once the game is gone.
    ElectricBall* getBall() const { return _ball.get(); }

protected:
    explicit HelpStateElecticBall(RunHost& run) : HelpState(3, run) {}
    /// The ball at course position 500.
    bool init() override;

private:
    gale::WeakRef<ElectricBall> _ball; // in the game's back batch, not retained
};
