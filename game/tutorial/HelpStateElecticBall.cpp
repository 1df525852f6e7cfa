/*
 * Places an electric ball on the game's back batch and steps the jump lesson through phases in
 * update. Phase 0 walks until the figure reaches kStopDistance, then shows the jump tip with both
 * hands and blocks the run. Phase 1 waits for the figure to be jumping, phase 2 pauses while the
 * jump lands, and phase 3 shows the go-on tip. A tap in phase 3 then finishes the step. The ball
 * moves only while the run is not blocked.
 */
#include "tutorial/HelpStateElecticBall.h"

#include "play/ElectricBall.h"
#include "play/RunHost.h"
#include "play/Strell.h"

#include "scene/sprites/SpriteBatchNode.h"

#include <new>

namespace {
constexpr float kCoursePosition = 500.0f;
constexpr int kBallZ = 1;
constexpr float kAllowJumpAfter = 0.5f;  // s
constexpr float kPauseBeforeDone = 2.5f; // s: the jump lands past the ball
} // namespace

HelpStateElecticBall* HelpStateElecticBall::create(RunHost& run) { return new (std::nothrow) HelpStateElecticBall(run); }

bool HelpStateElecticBall::init() {
    gale::SpriteBatchNode* batch = _run.getBackBatch();
    ElectricBall* ball = batch != nullptr ? ElectricBall::create(_run) : nullptr;
    if (ball == nullptr) {
        return false;
    }
    ball->setCoursePosition(kCoursePosition);
    batch->addChild(ball, kBallZ);
    _ball = ball;
    return true;
}

void HelpStateElecticBall::update(float dt) {
    HelpState::update(dt);
    // While the run is blocked the ball is not updated, so it stays put under the tip.
    if (ElectricBall* ball = _ball.get(); ball != nullptr && !_blocking) {
        ball->update(dt);
    }
    switch (_phase) {
    case 0:
        if (figureDistance() >= kStopDistance) {
            showTip(kTipJump, true, true);
            _blocking = true;
            _timer = 0;
            _phase = 1;
        }
        break;
    case 1: {
        // _timer was reset on entering phase 1, so from 0.5 s after the stop every frame sets
        // _passThrough until the jump clears it.
        if (_timer > kAllowJumpAfter) {
            _passThrough = true;
        }
        const Strell* strell = _run.getStrell();
        if (strell != nullptr && strell->getState() == Strell::JUMPING) {
            // Both flags are cleared together, so the run and the ball move again as soon as the
            // jump starts.
            _passThrough = _blocking = false;
            hideTip();
            _timer = 0;
            _phase = 2;
        }
        break;
    }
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

bool HelpStateElecticBall::onTouchBegan(gale::Touch*) {
    // Moving to phase 4 means any later tap cannot finish the step a second time.
    if (_phase == 3 && _timer > kTapDelay) {
        finishStep();
        _phase = 4;
    }
    return !_passThrough;
}
