// WindHelpState - tutorial step 2, a gust: the run stops to warn of the wind, lets it blow the figure
// over to the left, then stops again with a tip to tap the right half. If the lean then reaches the
// edge of a fall the run stops once more until the lean is back; the step is done once the figure
// stands nearly upright.
#pragma once

#include "tutorial/HelpState.h"

#include "core/WeakRef.h"

class Wind;

class WindHelpState : public HelpState {
public:
    /// The lean that stops the run again, and the one that counts as upright (degrees).
    static constexpr float kLimitLean = -40.0f;
    static constexpr float kUprightAbove = -5.0f;

    /// Owned by the caller (count one); null when out of memory.
    static WindHelpState* create(RunHost& run);

    void update(float dt) override;
    bool onTouchBegan(gale::Touch* touch) override;

    /// Null once the game is gone.
    Wind* getWind() const { return _wind.get(); }

protected:
    explicit WindHelpState(RunHost& run) : HelpState(2, run) {}
    /// A gust of level 0 from the right, reaching the figure at course position 400.
    bool init() override;

private:
    gale::WeakRef<Wind> _wind; // in the game's front batch, not retained
    bool _limitFrozen = false; // the run stopped at kLimitLean and the lean is not back yet
};
