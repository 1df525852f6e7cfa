/*
 * Holds what every tutorial step shares. update only advances _timer; derived steps call it and
 * then run their own phases. The tip board is made on first use and held through a weak reference.
 * Every step change goes through the flow's replayWithHelpStep: restartStep replays _step, and
 * nextStep, called directly or after finishStep's curtain, plays the following step, or 0 after
 * the last one.
 */
#include "tutorial/HelpState.h"

#include "host/FlowHost.h"
#include "play/RunHost.h"
#include "play/Strell.h"
#include "screens/AutoSplashLayer.h"
#include "support/LayoutUtil.h"
#include "tutorial/HelpTipsLayer.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Touch.h"

#include <new>

namespace {
constexpr int kTipsZ = 999;
constexpr int kCurtainZ = 999;
constexpr float kCurtainSlide = 0.2f; // s
constexpr float kCurtainHold = 0.2f;  // s
constexpr int kLastStep = 4;
} // namespace

void HelpState::update(float dt) { _timer += dt; }

// The base takes every touch unless the step has switched pass-through on.
bool HelpState::onTouchBegan(gale::Touch*) { return !_passThrough; }

void HelpState::onTouchEnded(gale::Touch*) {}

void HelpState::restartStep() {
    HelpTipsLayer* board = _tips.get();
    if (board != nullptr && board->isShown()) {
        board->hideTip();
    }
    if (_flow != nullptr) {
        _flow->replayWithHelpStep(_step);
    }
}

void HelpState::finishStep() {
    // Without a curtain, the step moves on at once rather than stalling.
    AutoSplashLayer* curtain = AutoSplashLayer::create();
    if (curtain == nullptr) {
        nextStep();
        return;
    }
    const float width = LayoutUtil::visibleRight();
    // The curtain starts one visible width to the left and slides right by that width in 0.2 s. It
    // then holds for 0.2 s before nextStep, 0.4 s in all.
    curtain->setPosition(-width, 0);
    if (gale::Node* layer = _run.getEffectLayer()) {
        layer->addChild(curtain, kCurtainZ);
    }
    curtain->runAction(gale::Sequence::create(gale::MoveBy::create(kCurtainSlide, gale::Vec2(width, 0)),
                                              gale::DelayTime::create(kCurtainHold),
                                              gale::CallFunc::create([this] { nextStep(); })));
}

void HelpState::nextStep() {
    if (_flow != nullptr) {
        // Step 4 is the last: it sends 0 to the flow, while step 2 sends 3.
        _flow->replayWithHelpStep(_step >= kLastStep ? 0 : _step + 1);
    }
}

HelpTipsLayer* HelpState::tips() {
    if (HelpTipsLayer* board = _tips.get()) {
        return board;
    }
    HelpTipsLayer* board = HelpTipsLayer::create();
    if (board != nullptr) {
        if (gale::Node* layer = _run.getEffectLayer()) {
            layer->addChild(board, kTipsZ);
        }
        _tips = board;
    }
    return board;
}

void HelpState::showTip(int textId, bool leftHand, bool rightHand) {
    if (HelpTipsLayer* board = tips()) {
        board->showTip(textId, leftHand, rightHand);
    }
}

void HelpState::hideTip() {
    if (HelpTipsLayer* board = tips()) {
        board->hideTip();
    }
}

bool HelpState::isLeftHalf(const gale::Touch* touch) {
    // A null touch counts as the right half.
    return touch != nullptr && touch->getLocation().x < LayoutUtil::visibleCenter().x;
}

float HelpState::figureRotation() const {
    const Strell* strell = _run.getStrell();
    return strell != nullptr ? strell->getRotation() : 0.0f;
}

float HelpState::figureDistance() const {
    const Strell* strell = _run.getStrell();
    return strell != nullptr ? strell->getDistance() : 0.0f;
}

void HelpState::endFigureTouch() {
    if (Strell* strell = _run.getStrell()) {
        strell->onTouchEnded(nullptr);
    }
}
