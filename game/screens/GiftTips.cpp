/*
 * Builds the bar at the foot of the screen between runs and keeps its content current.
 * buildContent picks one face: the new-character offer, the free gift offer, or the countdown with
 * an optional video button. refresh and the end of the countdown rebuild that face in place. Each
 * button goes through onButton, which acts by tag, disables the menu and calls hide. The bar tells
 * its flow when it enters the scene and when it hides, and the static helpers reach the current
 * bar only through the published flow.
 */
#include "screens/GiftTips.h"

#include "host/FlowHost.h"
#include "model/AdPacer.h"
#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "model/ThemeManager.h"
#include "screens/GiftAnimationLayer.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/MenuItemColor.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/text/Label.h"

#include <new>
#include <string>

using namespace gale;

namespace {
const Color4B kBar(250, 252, 43, 255);
const Color4B kBarPressed(219, 216, 0, 255);
const Color4B kOfferText(123, 65, 21, 255);
const Color4B kCountdownText(98, 17, 17, 255);
const Color4B kVideo(17, 133, 110, 255);
const Color4B kVideoPressed(9, 84, 69, 255);
constexpr float kVideoWidth = 242.0f;
constexpr float kVideoX = 279.0f;
constexpr float kIconX = 100.0f;
constexpr float kTextLeft = 170.0f;
constexpr float kChineseRaise = 6.0f;
constexpr int kCountdownTitle = 30;
constexpr int kOpenGiftText = 31;
constexpr int kNewHeroText = 32;

// With no text table the text is an empty string, so a label is still made.
std::string textOf(int id) {
    TextTable* texts = TextTable::getInstance();
    return texts != nullptr ? texts->getText(id) : std::string();
}

// The y of an item centred 72 above the bottom of the screen, in the coordinates of a menu at the
// centre of the design area.
float itemY() {
    // For a visible height of 1280 this gives -640 + 144 / 2 = -568.
    return -LayoutUtil::visibleHeight() / 2 + GiftTips::kHeight / 2;
}

// A null node from a failed create, or no running scene, adds nothing.
void addToRunningScene(Node* node) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (node != nullptr && scene != nullptr) {
        scene->addChild(node);
    }
}
} // namespace

GiftTips* GiftTips::create(float delay) { return create(delay, FlowHost::get()); }

GiftTips* GiftTips::create(float delay, FlowHost* flow) {
    auto* tips = new (std::nothrow) GiftTips();
    if (tips != nullptr) {
        tips->_flow = flow;
    }
    if (tips == nullptr || !tips->init(delay)) {
        delete tips;
        return nullptr;
    }
    tips->autorelease();
    return tips;
}

GiftTips::~GiftTips() = default;

// showAfterGame waits 0.1 s and showIfAffordable waits 0.4 s before the bar slides in.
void GiftTips::showAfterGame(FlowHost* flow) { addToRunningScene(create(0.1f, flow)); }

void GiftTips::showAfterGame() { showAfterGame(FlowHost::get()); }

void GiftTips::showIfAffordable(FlowHost* flow) {
    const CoinWallet* wallet = CoinWallet::getInstance();
    if (wallet != nullptr && wallet->canAffordPrize()) {
        addToRunningScene(create(0.4f, flow));
    }
}

void GiftTips::hideCurrent() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->hideGiftTips();
    }
}

void GiftTips::refreshCurrent() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->refreshGiftTips();
    }
}

GiftTips* GiftTips::getCurrent() {
    const FlowHost* flow = FlowHost::get();
    return flow != nullptr ? dynamic_cast<GiftTips*>(flow->giftTips()) : nullptr;
}

bool GiftTips::init(float delay) {
    if (!LayerColor::initWithColor(kBar, kWidth, kHeight)) {
        return false;
    }
    // The bar starts 116 below its place. After the delay it rises 116 + 50 over 0.2 s to y = 50,
    // then drops 50 over 0.1 s to y = 0, so it overshoots and settles.
    setPosition(0, -kHiddenBelow);
    buildContent();
    runAction(Sequence::create(DelayTime::create(delay), MoveBy::create(0.2f, Vec2(0, kHiddenBelow + 50)),
                               MoveBy::create(0.1f, Vec2(0, -50))));
    return true;
}

void GiftTips::refresh() {
    // The children are removed and update is stopped first, so a running countdown never writes to
    // a label that is gone; the pointer is cleared for the same reason.
    removeAllChildrenWithCleanup(true);
    unscheduleUpdate();
    _countdownLabel = nullptr;
    buildContent();
}

void GiftTips::buildContent() {
    const CoinWallet* wallet = CoinWallet::getInstance();
    const ThemeManager* themes = ThemeManager::getInstance();
    const GiftTimer* gifts = GiftTimer::getInstance();
    // The new-character offer needs both enough coins and a locked character. The free gift comes
    // next. The countdown is the fallback, including when the gift timer is missing.
    if (wallet != nullptr && wallet->canAffordPrize() && themes != nullptr && themes->hasLockedTheme()) {
        buildOffer("hero_box.png", kNewHeroText, kNewHeroButton);
    } else if (gifts != nullptr && gifts->isGiftAvailable()) {
        buildOffer("gift_box.png", kOpenGiftText, kFreeGiftButton);
    } else {
        buildCountdown();
    }
}

void GiftTips::buildOffer(const char* frame, int text, int tag) {
    Menu* menu = Menu::create();
    MenuItemColor* item = MenuItemColor::create(kBar, kWidth, kHeight);
    // Without a menu or an item, the bar stays an empty coloured strip.
    if (menu == nullptr || item == nullptr) {
        return;
    }
    item->setSelectedColor(kBarPressed);
    item->setPosition(0, itemY());
    item->setTag(tag);
    item->setCallback([this](Ref* sender) { onButton(sender); });
    if (Sprite* icon = Sprite::createWithSpriteFrameName(frame)) {
        icon->setPosition(kIconX, kHeight / 2);
        item->addChild(icon);
    }
    if (Label* label = GameUtil::createLabel(textOf(text), 56)) {
        label->setTextColor(kOfferText);
        // x = half the label's width + 208 puts its left edge at 208. It sits 60 up, or 66 in
        // Chinese.
        label->setPosition(label->getContentSize().width / 2 + 208, 60 + (GameUtil::isChinese() ? kChineseRaise : 0));
        item->addChild(label);
    }
    menu->addChild(item);
    addChild(menu);
}

void GiftTips::buildCountdown() {
    const GiftTimer* gifts = GiftTimer::getInstance();
    // The timer's whole seconds become a float so update can subtract frame times. With no timer
    // this is 0, and the offer shows on the first update.
    _secondsLeft = static_cast<float>(gifts != nullptr ? gifts->getSecondsLeft() : 0);
    AdPacer* pacer = AdPacer::getInstance();
    const bool video = pacer != nullptr && pacer->canShowRewardedVideo();
    // Without the video button, the icon and texts move 140 to the right into the space it would
    // take.
    const float shift = video ? 0.0f : kNoVideoShift;
    if (Sprite* icon = Sprite::createWithSpriteFrameName("gift_box.png")) {
        icon->setPosition(kIconX + shift, kHeight / 2);
        addChild(icon);
    }
    if (Label* title = GameUtil::createLabel(textOf(kCountdownTitle), 36)) {
        title->setTextColor(kCountdownText);
        title->setAnchorPoint(Vec2(0, 0));
        title->setPosition(kTextLeft + shift, 80);
        addChild(title);
    }
    _countdownLabel = GameUtil::createLabel(GameUtil::formatHms(static_cast<int>(_secondsLeft)), 64);
    if (_countdownLabel != nullptr) {
        _countdownLabel->setTextColor(kCountdownText);
        _countdownLabel->setAnchorPoint(Vec2(0, 0));
        _countdownLabel->setPosition(kTextLeft + shift, GameUtil::isChinese() ? kChineseRaise : 0);
        addChild(_countdownLabel);
    }
    if (video) {
        Menu* menu = Menu::create();
        MenuItemColor* item = MenuItemColor::create(kVideo, kVideoWidth, kHeight);
        if (menu != nullptr && item != nullptr) {
            item->setSelectedColor(kVideoPressed);
            item->setPosition(kVideoX, itemY());
            item->setTag(kVideoButton);
            item->setCallback([this](Ref* sender) { onButton(sender); });
            if (Sprite* coin = Sprite::createWithSpriteFrameName("ad_coin.png")) {
                coin->setPosition(LayoutUtil::halfSizeOf(item));
                item->addChild(coin);
            }
            menu->addChild(item);
            addChild(menu);
            gale::bridge::PlatformBridge::logEvent("radAvail");
        }
    }
    // This is scheduled even when 0 seconds are left; the first update then swaps in the gift
    // offer.
    scheduleUpdate();
}

void GiftTips::update(float dt) {
    // The label is redrawn only when the whole second changes. From 3.02 with dt 0.05, before is 3
    // and now is 2.97, which truncates to 2, so it shows 2.
    const int before = static_cast<int>(_secondsLeft);
    _secondsLeft -= dt;
    // At zero the bar shows the free gift offer without asking the gift timer again, and update
    // stops.
    if (_secondsLeft <= 0) {
        removeAllChildrenWithCleanup(true);
        _countdownLabel = nullptr;
        buildOffer("gift_box.png", kOpenGiftText, kFreeGiftButton);
        unscheduleUpdate();
        return;
    }
    const int now = static_cast<int>(_secondsLeft);
    if (now != before && _countdownLabel != nullptr) {
        _countdownLabel->setString(GameUtil::formatHms(now));
    }
}

void GiftTips::onButton(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (item == nullptr) {
        return;
    }
    switch (item->getTag()) {
    case kFreeGiftButton: {
        GiftTimer* gifts = GiftTimer::getInstance();
        // takeGift runs only when the bar has a parent. The animation goes to that parent because
        // this bar is about to remove itself.
        if (gifts != nullptr && getParent() != nullptr) {
            if (GiftAnimationLayer* animation = GiftAnimationLayer::create(gifts->takeGift(), _flow)) {
                getParent()->addChild(animation);
            }
        }
        break;
    }
    case kNewHeroButton:
        if (_flow != nullptr) {
            _flow->openChooser(true);
        }
        break;
    case kVideoButton:
        if (AdPacer* pacer = AdPacer::getInstance()) {
            pacer->showRewardedVideo();
        }
        break;
    default:
        return;
    }
    // The bar is on its way out: its buttons take no second press.
    if (auto* menu = dynamic_cast<Menu*>(item->getParent())) {
        menu->setEnabled(false);
    }
    hide();
}

void GiftTips::hide() {
    if (_flow != nullptr) {
        _flow->giftTipsHidden(*this);
    }
    // Sliding down 116 takes the settled bar back to its starting height before it is removed.
    runAction(Sequence::create(MoveBy::create(0.1f, Vec2(0, -kHiddenBelow)), RemoveSelf::create(true)));
}

void GiftTips::onEnter() {
    LayerColor::onEnter();
    // This is reported after the base onEnter, so the bar is already running when the flow makes
    // it current.
    if (_flow != nullptr) {
        _flow->giftTipsEntered(*this);
    }
}

// Leaving the scene needs no report: the flow counts only a bubble that is running as current.
void GiftTips::onExit() { LayerColor::onExit(); }
