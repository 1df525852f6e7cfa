// RunScript - what a run asks of the tutorial step that scripts it: the step's number, whether it
// holds the frame, its share of each frame and of each touch, and a new try after a fall. The
// tutorial's steps implement it; the game owns its script (count one) and never names a step.
#pragma once

#include "core/Ref.h"

class HelpState;

namespace gale {
class Touch;
}

class RunScript : public gale::Ref {
public:
    virtual int getStep() const = 0;
    /// The step holds the frame: nothing of the run moves.
    virtual bool isBlocking() const = 0;
    /// Plays the same step again in a new game.
    virtual void restartStep() = 0;
    virtual void update(float dt) = 0;
    /// True when the step takes the touch for itself (it does not reach the figure).
    virtual bool onTouchBegan(gale::Touch* touch) = 0;
    virtual void onTouchEnded(gale::Touch* touch) = 0;
    /// The tutorial step this script is.
    virtual HelpState* getHelpState() = 0;
};
