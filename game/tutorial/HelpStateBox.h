// HelpStateBox - tutorial step 4, a box: a highlighted box hangs on the left of the rope ahead; the run
// stops with a tip to tap the right half, so that the figure leans right and lifts the left pole end
// clear of it. Leaning too far stops the run again with the tip to tap left. The tutorial is done
// once the figure has walked 900 px without falling or touching the box.
#pragma once

#include "tutorial/HelpState.h"

#include "core/WeakRef.h"

class Box;

class HelpStateBox : public HelpState {
public:
    static constexpr float kStopDistance = 300.0f;
    static constexpr float kDoneDistance = 900.0f;
    /// The lean (degrees) that lifts the pole end clear of the box, and the one that stops the run.
    static constexpr float kClearLean = 20.0f;
    static constexpr float kLimitLean = 40.0f;

    /// Owned by the caller (count one); null when out of memory.
    static HelpStateBox* create(RunHost& run);

    void update(float dt) override;
    bool onTouchBegan(gale::Touch* touch) override;

    /// Null once the game is gone.
    Box* getBox() const { return _box.get(); }

protected:
    explicit HelpStateBox(RunHost& run) : HelpState(4, run) {}
    /// A highlighted yellow box at course position 500, on the left (its side is left as made).
    bool init() override;

private:
    gale::WeakRef<Box> _box;   // in the game's front batch, not retained
    bool _limitFrozen = false; // the run stopped at kLimitLean and the lean is not back yet
};
