/*
 * Places a level-0 gust on the front batch at course position 400 and runs the wind lesson through
 * phases in update. After a 2 s walk, phase 0 shows the wind warning and blocks. A later tap in
 * phase 1 hides the warning and unblocks it, so the gust can blow. When the gust has finished, or
 * is gone, the tap-right tip blocks again with _passThrough set. Phase 2 watches the lean until it
 * is nearly upright, and after a pause a go-on tap finishes the step. The gust is updated only
 * while the run is not blocked.
 */
#include "tutorial/WindHelpState.h"

#include "play/RunHost.h"
#include "play/Wind.h"

#include "scene/sprites/SpriteBatchNode.h"

#include <new>

namespace {
constexpr float kCoursePosition = 400.0f;
constexpr int kWindZ = 10;
constexpr float kWalkBeforeTip = 2.0f;     // s
constexpr float kWarningBeforeTap = 1.5f;  // s
constexpr float kPauseBeforeDone = 0.5f;   // s
} // namespace

WindHelpState* WindHelpState::create(RunHost& run) { return new (std::nothrow) WindHelpState(run); }

bool WindHelpState::init() {
    gale::SpriteBatchNode* batch = _run.getFrontBatch();
    Wind* wind = batch != nullptr ? Wind::create(kGameObjectWind0, _run) : nullptr;
    if (wind == nullptr) {
        return false;
    }
    wind->setSide(false);
    wind->setCoursePosition(kCoursePosition);
    batch->addChild(wind, kWindZ);
    _wind = wind;
    return true;
}

void WindHelpState::update(float dt) {
    HelpState::update(dt);
    Wind* wind = _wind.get();
    if (!_blocking && wind != nullptr) {
        wind->update(dt);
    }
    switch (_phase) {
    case 0:
        if (_timer > kWalkBeforeTip) {
            showTip(kTipWind);
            _blocking = true;
            _phase = 1;
        }
        break;
    case 1:
        // A null wind (the game gone) moves on just as a finished gust does.
        if (wind == nullptr || wind->isFinished()) {
            showTip(kTipTapRight, false, true);
            _blocking = true;
            _timer = 0;
            _passThrough = true;
            _phase = 2;
        }
        break;
    case 2: {
        const float r = figureRotation();
        // Example: at -45 degrees the run stops and _limitFrozen is set. Once the lean is back
        // above -40, say -38, the flag clears. _blocking stays set until the next right-half tap.
        if (r <= kLimitLean && !_limitFrozen) {
            _passThrough = _blocking = true;
            _limitFrozen = true;
        }
        if (_limitFrozen && r > kLimitLean) {
            _limitFrozen = false;
        }
        // The upright test uses the unfreeze from this same frame, so a lean above -5 ends the
        // phase at once.
        if (!_limitFrozen && r > kUprightAbove) {
            hideTip();
            _passThrough = false;
            endFigureTouch();
            _timer = 0;
            _phase = 3;
        }
        break;
    }
    case 3:
        if (_timer > kPauseBeforeDone) {
            showTip(kTipGoOn);
            _timer = 0;
            _blocking = true;
            _phase = 4;
        }
        break;
    default:
        break;
    }
}

bool WindHelpState::onTouchBegan(gale::Touch* touch) {
    if (_phase == 4 && _timer > kTapDelay) {
        finishStep();
        _phase = 5;
    } else if (_phase == 2 && !isLeftHalf(touch)) {
        _blocking = false;
        return false;
    } else if (_phase == 1 && _timer > kWarningBeforeTap) {
        hideTip();
        _blocking = false;
    }
    return !_passThrough;
}
