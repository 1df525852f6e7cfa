/*
 * Runs the keep-upright lesson through phases in update. Phase 0 walks for 2 s, then shows the
 * tap-left tip with one hand and sets both _blocking and _passThrough. Phase 1 lasts until the
 * rotation drops under kUprightBelow, then hides the tip and ends the figure's touch. After a 0.5
 * s pause, phase 2 shows the go-on tip, and a tap after kTapDelay finishes the step. A left-half
 * tap in phase 1 unblocks the run.
 */
#include "tutorial/QuorimHelpState.h"

#include <new>

namespace {
constexpr float kWalkBeforeTip = 2.0f;   // s
constexpr float kUprightBelow = 2.0f;    // degrees: the lean the figure starts with
constexpr float kPauseBeforeDone = 0.5f; // s
} // namespace

QuorimHelpState* QuorimHelpState::create(RunHost& run) { return new (std::nothrow) QuorimHelpState(run); }

void QuorimHelpState::update(float dt) {
    HelpState::update(dt);
    switch (_phase) {
    case 0:
        if (_timer >= kWalkBeforeTip) {
            showTip(kTipTapLeft, true);
            _passThrough = _blocking = true;
            _phase = 1;
        }
        break;
    case 1:
        // The step counts the lean as corrected once the rotation falls under 2 degrees.
        if (figureRotation() < kUprightBelow) {
            hideTip();
            _passThrough = false;
            endFigureTouch();
            _timer = 0;
            _phase = 2;
        }
        break;
    case 2:
        if (_timer > kPauseBeforeDone) {
            showTip(kTipGoOn);
            _timer = 0;
            _blocking = true;
            _phase = 3;
        }
        break;
    default:
        break;
    }
}

bool QuorimHelpState::onTouchBegan(gale::Touch* touch) {
    // The phase moves to 4 before finishStep, so a repeated tap cannot finish the step twice.
    if (_phase == 3 && _timer > kTapDelay) {
        _phase = 4;
        finishStep();
    } else if (_phase == 1 && isLeftHalf(touch)) {
        _blocking = false;
        return false;
    }
    return !_passThrough;
}
