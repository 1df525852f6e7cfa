// HelpState - one step of the tutorial, which may hold the frame, take touches and restart itself. A
// stand-in until the tutorial lands. Made with a reference count of one for its owner, the game.
#pragma once

#include "core/Ref.h"

#include <new>

namespace gale {
class Touch;
}

class HelpState : public gale::Ref {
public:
    /// Owned by the caller (count one); null when out of memory.
    static HelpState* create(int step) {
        auto* state = new (std::nothrow) HelpState();
        if (state != nullptr) {
            state->_step = step;
        }
        return state;
    }
    int getStep() const { return _step; }
    void update(float) {}
    /// The step holds the frame: nothing of the run moves.
    bool isBlocking() const { return _blocking; }
    void setBlocking(bool blocking) { _blocking = blocking; }
    /// True when the step takes the touch for itself.
    bool onTouchBegan(gale::Touch*) { return _takesTouches; }
    void onTouchEnded(gale::Touch*) {}
    void setTakesTouches(bool takes) { _takesTouches = takes; }
    /// Restarts the same step in a new game.
    void restartStep();

private:
    int _step = 0;
    bool _blocking = false;
    bool _takesTouches = false;
};
