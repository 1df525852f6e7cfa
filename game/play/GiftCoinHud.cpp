/*
 * Builds the coin badge from a frame of the game-over sheet, places it at its resting point and
 * then lifts it by kSlide so that the MoveBy started in init brings it down to rest. update()
 * rereads the wallet into the label and pops it, and hide() runs the same slide upward before
 * RemoveSelf takes the badge out of its parent.
 */
#include "play/GiftCoinHud.h"

#include "model/CoinWallet.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {
constexpr const char* kFrame = "gv_gold_bg.png";
constexpr float kCountSize = 42.0f;
constexpr float kCountBelowCentre = 11.0f;
constexpr float kPopScale = 1.2f;
constexpr float kPopTime = 0.1f;

// Falls back to 0 when there is no wallet instance, so the badge can still be made.
std::string coinCount() {
    const CoinWallet* wallet = CoinWallet::getInstance();
    return GameUtil::intToString(wallet != nullptr ? wallet->getCoins() : 0);
}
} // namespace

GiftCoinHud* GiftCoinHud::create() {
    auto* badge = new (std::nothrow) GiftCoinHud();
    if (badge == nullptr || !badge->init()) {
        delete badge;
        return nullptr;
    }
    badge->autorelease();
    return badge;
}

bool GiftCoinHud::init() {
    // The sheet is made ready before the frame is looked up by name in it.
    ScreenSheets::ensure(ScreenSheets::kGameOverSheet);
    if (!Sprite::initWithSpriteFrameName(kFrame)) {
        log("GiftCoinHud: no frame %s", kFrame);
        return false;
    }
    setPosition(LayoutUtil::kDesignWidth / 2, LayoutUtil::visibleHeight() - kRestBelowTop);
    _countLabel = GameUtil::createTTFLabel(coinCount(), kCountSize);
    if (_countLabel != nullptr) {
        _countLabel->setPosition(LayoutUtil::halfSizeOf(this) + Vec2(0, -kCountBelowCentre));
        addChild(_countLabel);
    }
    // With a visible height of 1280, the badge rests at 1216, starts at 1312 and slides down to
    // 1216 over 0.3 s.
    setPositionY(getPositionY() + kSlide);
    runAction(MoveBy::create(kSlideTime, Vec2(0, -kSlide)));
    return true;
}

void GiftCoinHud::update() {
    if (_countLabel == nullptr) {
        return;
    }
    _countLabel->setString(coinCount());
    _countLabel->runAction(Sequence::create(ScaleTo::create(kPopTime, kPopScale), ScaleTo::create(kPopTime, 1.0f)));
}

void GiftCoinHud::hide() {
    runAction(Sequence::create(MoveBy::create(kSlideTime, Vec2(0, kSlide)), RemoveSelf::create(true)));
}
