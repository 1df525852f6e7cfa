/*
 * Plays a gift of coins over a tinted backdrop, with the whole sequence driven by chained actions.
 * init credits the coins at once and starts a random box animation, then fades the backdrop and
 * calls open at kOpenAt. open flashes white and calls reveal under the flash at kRevealAt. reveal
 * shows a card with the amount that flies to the coin badge, where collect refreshes the badge
 * once; finish then may show the gift tips and removes the layer.
 */
#include "screens/GiftAnimationLayer.h"

#include "host/FlowHost.h"
#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "support/GameContext.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/MenuShollowTouches.h"
#include "support/SoundManager.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"
#include "skeleton/SkeletonAnimation.h"

#include <new>

using namespace gale;

namespace {
const Color4B kBackdrop(97, 196, 176, 178);
constexpr std::uint8_t kDimmed = 102;
constexpr int kBoxAnimations = 5;
constexpr float kAmountSize = 88.0f;
const Vec2 kAmountOffset(60, -20);
constexpr float kBadgeBelowTop = 96.0f;
constexpr float kCardScale = 0.4f;
} // namespace

GiftAnimationLayer* GiftAnimationLayer::create(int coins) { return create(coins, FlowHost::get()); }

GiftAnimationLayer* GiftAnimationLayer::create(int coins, FlowHost* flow) {
    auto* layer = new (std::nothrow) GiftAnimationLayer();
    if (layer != nullptr) {
        layer->_flow = flow;
    }
    if (layer == nullptr || !layer->init(coins)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GiftAnimationLayer::init(int coins) {
    if (!LayerColor::initWithColor(kBackdrop)) {
        return false;
    }
    // The amount is kept only for the label that reveal shows; the wallet is credited here, before
    // any animation runs.
    _amount = coins;
    // The badge first, so it shows the count before the gift; then the coins are safe in the save.
    if (_flow != nullptr) {
        _flow->showCoinBadge();
    }
    if (CoinWallet* wallet = CoinWallet::getInstance()) {
        wallet->add(coins);
    }
    if (auto* box = skel::SkeletonAnimation::createWithFile("gift.json", "gift.atlas", 1.0f)) {
        GameRandom* random = GameContext::current().random;
        // One of the five box animations is chosen: a draw of 12 gives 12 % 5 + 1 = 3, which plays
        // "box3". Without a random source, "box1" is always played.
        const int pick = (random != nullptr ? random->rand() : 0) % kBoxAnimations + 1;
        box->setPosition(LayoutUtil::visibleCenter());
        box->setAnimation(0, GameUtil::format("box%d", pick), false);
        addChild(box);
    }
    if (MenuShollowTouches* blocker = MenuShollowTouches::create()) {
        addChild(blocker);
    }
    // The backdrop goes from alpha 178 to 102 in 0.2 s. The wait of kOpenAt - 0.2 makes open fire
    // kOpenAt seconds after init.
    runAction(Sequence::create(FadeTo::create(0.2f, kDimmed), DelayTime::create(kOpenAt - 0.2f),
                               CallFunc::create([this] { open(); })));
    return true;
}

void GiftAnimationLayer::open() {
    LayerColor* flash = LayerColor::create(Color4B(255, 255, 255, 0));
    if (flash != nullptr) {
        addChild(flash);
        // The flash takes 0.1 s to fade in, so the extra wait makes reveal fire kRevealAt seconds
        // after init, while the screen is white. The flash then fades out and removes itself.
        flash->runAction(Sequence::create(FadeIn::create(0.1f), DelayTime::create(kRevealAt - kOpenAt - 0.1f),
                                          CallFunc::create([this] { reveal(); }), FadeOut::create(0.3f),
                                          RemoveSelf::create(true)));
    } else {
        // With no flash layer, the card is shown straight away.
        reveal();
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kOpenSound);
    }
}

void GiftAnimationLayer::reveal() {
    Sprite* card = Sprite::createWithSpriteFrameName("gift_bg.png");
    if (card == nullptr) {
        log("GiftAnimationLayer: no frame gift_bg.png");
    } else {
        card->setPosition(LayoutUtil::visibleCenter());
        card->setOpacity(0);
        addChild(card);
        if (Label* amount = GameUtil::createTTFLabel(GameUtil::intToString(_amount), kAmountSize)) {
            amount->setPosition(LayoutUtil::halfSizeOf(card) + kAmountOffset);
            amount->setOpacity(0);
            card->addChild(amount);
            amount->runAction(FadeIn::create(0.2f));
            amount->runAction(
                Sequence::create(DelayTime::create(1.4f), ScaleTo::create(0.5f, kCardScale), FadeOut::create(0.1f)));
        }
        const Vec2 badge(LayoutUtil::kDesignWidth / 2, LayoutUtil::visibleHeight() - kBadgeBelowTop);
        // The card holds for 0.2 + 1.2 s, then flies to the badge while shrinking for 0.5 s, so
        // collect runs 1.9 s after reveal. The amount label is a child of the card, so it rides
        // along and shrinks over the same span.
        card->runAction(Sequence::create(FadeIn::create(0.2f), DelayTime::create(1.2f),
                                         Spawn::create(MoveTo::create(0.5f, badge), ScaleTo::create(0.5f, kCardScale)),
                                         CallFunc::create([this] { collect(); }), FadeOut::create(0.1f)));
    }
    // The layer starts fading at 1.4 s and finishes at 2.3 s, after the card's collect at 1.9 s.
    runAction(Sequence::create(DelayTime::create(1.4f), FadeOut::create(0.9f), CallFunc::create([this] { finish(); })));
    if (card == nullptr) {
        // Without a card, nothing else would call collect, so it is timed to kCollectAt instead.
        runAction(Sequence::create(DelayTime::create(kCollectAt - kRevealAt), CallFunc::create([this] { collect(); })));
    }
}

void GiftAnimationLayer::collect() {
    // The _collected flag keeps the badge from being refreshed more than once, whichever path
    // called collect.
    if (_collected) {
        return;
    }
    _collected = true;
    if (_flow != nullptr) {
        _flow->updateCoinBadge();
    }
}

void GiftAnimationLayer::finish() {
    const ThemeManager* themes = ThemeManager::getInstance();
    if (themes != nullptr && themes->hasLockedTheme()) {
        if (_flow != nullptr) {
            _flow->showGiftTips(false);
        }
    }
    // The tips are asked for only while some theme is still locked; after that the layer removes
    // itself along with its children and running actions.
    removeFromParentAndCleanup(true);
}
