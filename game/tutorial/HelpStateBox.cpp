/*
 * Scripts the box step. init puts a highlighted yellow box at course position 500 in the front
 * batch. update steps the box unless the frame is held, then runs the phases. Phase 0 waits for
 * the figure's distance, then freezes with the box tip. Phase 1 waits for the lean to clear. Phase
 * 2 freezes with the tap-left tip while the lean passes the limit, until the done distance is
 * reached. A tap in phase 3, after kTapDelay, marks help done and runs finishStep.
 */
#include "tutorial/HelpStateBox.h"

#include "play/Box.h"
#include "play/RunHost.h"
#include "support/SettingsStore.h"

#include "scene/sprites/SpriteBatchNode.h"

#include <new>

namespace {
constexpr float kCoursePosition = 500.0f;
constexpr int kBoxZ = 1;
} // namespace

HelpStateBox* HelpStateBox::create(RunHost& run) { return new (std::nothrow) HelpStateBox(run); }

bool HelpStateBox::init() {
    gale::SpriteBatchNode* batch = _run.getFrontBatch();
    // The batch is checked before the box is made because the box is added to it below.
    Box* box = batch != nullptr ? Box::create(kGameObjectYellowBox, _run) : nullptr;
    if (box == nullptr) {
        return false;
    }
    box->setCoursePosition(kCoursePosition);
    box->showHighlightFrame();
    batch->addChild(box, kBoxZ);
    _box = box;
    return true;
}

void HelpStateBox::update(float dt) {
    HelpState::update(dt);
    if (Box* box = _box.get(); box != nullptr && !_blocking) {
        box->update(dt);
    }
    switch (_phase) {
    case 0:
        if (figureDistance() >= kStopDistance) {
            showTip(kTipBox, false, true);
            _passThrough = _blocking = true;
            _phase = 1;
        }
        break;
    case 1:
        if (figureRotation() > kClearLean) {
            hideTip();
            _phase = 2;
        }
        break;
    case 2: {
        if (figureDistance() >= kDoneDistance) {
            showTip(kTipAllDone);
            _timer = 0;
            _blocking = true;
            _phase = 3;
            break;
        }
        const float r = figureRotation();
        if (r >= kLimitLean && !_limitFrozen) {
            showTip(kTipTapLeft, true);
            _passThrough = _blocking = true;
            _limitFrozen = true;
        }
        if (_limitFrozen && r < kLimitLean) {
            _limitFrozen = false;
            hideTip();
        }
        break;
    }
    default:
        break;
    }
}

bool HelpStateBox::onTouchBegan(gale::Touch* touch) {
    // Phase 4 ignores further taps, so a second tap cannot start another curtain.
    if (_phase == 3 && _timer > kTapDelay) {
        if (SettingsStore* settings = SettingsStore::getInstance()) {
            settings->setHelpDone();
        }
        finishStep();
        _phase = 4;
    } else if (_phase == 2 && isLeftHalf(touch)) {
        _blocking = false;
    } else if (_phase == 1 && !isLeftHalf(touch)) {
        _blocking = false;
        return false;
    }
    return !_passThrough;
}
