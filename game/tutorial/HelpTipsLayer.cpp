/*
 * Keeps one board sprite and rebuilds its children for each tip. showTip fills the board with a
 * label and any hands, drops it kBoardTravel below its rest position and slides it up. hideTip
 * removes the hands at once and slides the board down, and onHidden clears the flags when the
 * slide ends. _shown and _hiding gate the calls: a show is ignored while a tip is up, but a show
 * during a hide stops the slide and replaces the tip.
 */
#include "tutorial/HelpTipsLayer.h"

#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/TextTable.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {
const Vec2 kBoardRest(400, 100);
constexpr float kBoardTravel = 580.0f; // the board rises into place from this far below
constexpr float kSlideTime = 0.2f;
constexpr float kTextSize = 48.0f;
constexpr float kTextWidth = 580.0f;
constexpr float kTextX = 400.0f;
constexpr float kTextY = 430.0f;
constexpr float kTwoLineTextY = 454.0f;
constexpr float kLeftHandX = 200.0f;
constexpr float kRightHandX = 600.0f;
} // namespace

HelpTipsLayer* HelpTipsLayer::create() {
    auto* layer = new (std::nothrow) HelpTipsLayer();
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    // Autoreleased on success, so a caller that keeps the layer must retain it or add it to the
    // scene.
    layer->autorelease();
    return layer;
}

bool HelpTipsLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    // A null board leaves init successful; every later board step checks for it.
    _board = Sprite::create("board.png");
    if (_board != nullptr) {
        _board->setPosition(kBoardRest);
        addChild(_board);
    }
    return true;
}

void HelpTipsLayer::showTip(int textId, bool leftHand, bool rightHand) {
    // Stopping the board's actions also drops the pending CallFunc of hideTip, so onHidden cannot
    // later clear the new tip's _shown.
    if (_hiding) {
        if (_board != nullptr) {
            _board->stopAllActions();
        }
        _shown = _hiding = false;
    } else if (_shown) {
        return;
    }
    if (_board == nullptr) {
        return;
    }
    // The old label and hands go with the children, so the hand pointers are nulled before new
    // ones are made.
    _board->removeAllChildrenWithCleanup(true);
    _leftHand = _rightHand = nullptr;
    // The board must stand at rest while createHand measures against its position.
    _board->setPosition(kBoardRest);
    TextTable* texts = TextTable::getInstance();
    // Without a text table the label gets an empty string.
    setText(texts != nullptr ? texts->getText(textId) : std::string());
    const float centreY = LayoutUtil::visibleCenter().y;
    if (leftHand) {
        _leftHand = createHand(Vec2(kLeftHandX, centreY));
    }
    if (rightHand) {
        _rightHand = createHand(Vec2(kRightHandX, centreY));
    }
    // Example: the board starts at (400, 100 - 580 = -480) and rises 580 to (400, 100) over 0.2 s.
    _board->setPosition(kBoardRest.x, kBoardRest.y - kBoardTravel);
    _board->runAction(MoveBy::create(kSlideTime, Vec2(0, kBoardTravel)));
    _shown = true;
    _hiding = false;
}

void HelpTipsLayer::setText(const std::string& text) {
    Label* label = GameUtil::createLabel(text, kTextSize);
    if (label == nullptr) {
        return;
    }
    label->setMaxLineWidth(kTextWidth);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::TOP);
    // Text with a newline sits at y 454 instead of 430.
    const bool twoLines = text.find('\n') != std::string::npos;
    label->setPosition(kTextX, twoLines ? kTwoLineTextY : kTextY);
    _board->addChild(label);
}

Sprite* HelpTipsLayer::createHand(const Vec2& point) {
    Sprite* hand = Sprite::createWithSpriteFrameName("click_round.png");
    if (hand == nullptr) {
        return nullptr;
    }
    // The board stands at its rest position here, so the hand lands on `point` once the board is up.
    hand->setPosition(point - _board->getPosition() + LayoutUtil::halfSizeOf(_board));
    hand->setOpacity(0);
    _board->addChild(hand);
    // One pulse takes 1.1 s: a 0.2 s wait, 0.2 s fade in, 0.5 s hold and 0.2 s fade out, repeated
    // forever.
    hand->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.2f), FadeIn::create(0.2f),
                                                           DelayTime::create(0.5f), FadeOut::create(0.2f))));
    return hand;
}

bool HelpTipsLayer::hideTip() {
    // A second call during the slide returns false and changes nothing.
    if (_hiding) {
        return false;
    }
    _hiding = true;
    for (Sprite* hand : {_leftHand, _rightHand}) {
        if (hand != nullptr) {
            hand->removeFromParentAndCleanup(true);
        }
    }
    _leftHand = _rightHand = nullptr;
    // With no board there is nothing to slide, so the flags are cleared at once.
    if (_board == nullptr) {
        onHidden();
        return true;
    }
    _board->runAction(Sequence::create(MoveBy::create(kSlideTime, Vec2(0, -kBoardTravel)),
                                       CallFunc::create([this] { onHidden(); })));
    return true;
}

void HelpTipsLayer::onHidden() { _shown = _hiding = false; }
