/*
 * Builds the title screen: a banner at the top, a menu of buttons and a curtain layer over them.
 * The menu stays disabled until reveal runs, kRevealDelay after init. reveal slides the curtain
 * out, enables the menu, tells the gift timer the title is shown and, kCrossPromotionDelay later,
 * may offer a cross-promotion. Button presses go to the flow or the platform bridge by tag.
 * dismiss takes the screen down: the curtain first, then the menu and banner, then the layer
 * itself after kDismissTime.
 */
#include "screens/SplashLayer.h"

#include "host/FlowHost.h"
#include "model/AdPacer.h"
#include "model/GiftTimer.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/SoundManager.h"

#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <new>
#include <utility>

using namespace gale;

namespace {

constexpr int kClickSound = 0;
constexpr int kStudioLink = 0;
constexpr float kStudioCaptionSize = 32;
// On dismiss the menu drops 300 over 0.2 s and the banner rises 220.
constexpr float kMenuDrop = 300.0f;
constexpr float kMenuDropTime = 0.2f;
constexpr float kBannerRise = 220.0f;

// One title button: its tag, its two frames, and its place on a normal and on a small screen.
struct Button {
    int tag;
    const char* normal;
    const char* pressed;
    Vec2 offset;      // from the window's bottom centre (x from the centre, y from the bottom)
    Vec2 smallOffset; // the same on a small screen
};

// In the order they are added; the settings button is placed from the top right corner instead.
constexpr Button kButtons[] = {
    {SplashLayer::kPlayTag, "btn_play_nor.png", "btn_play_click.png", {0, 496}, {0, 390}},
    {SplashLayer::kCharactersTag, "btn_theme_nor.png", "btn_theme_click.png", {-291, 240}, {-291, 216}},
    {SplashLayer::kShareTag, "btn_share_nor.png", "btn_share_click.png", {-97, 240}, {-97, 216}},
    {SplashLayer::kLeaderboardTag, "btn_ranking_nor.png", "btn_ranking_click.png", {97, 240}, {97, 216}},
    {SplashLayer::kRateTag, "btn_rate_nor.png", "btn_rate_click.png", {291, 240}, {291, 216}},
    {SplashLayer::kStudioTag, "contact_bg_nor.png", "contact_bg_click.png", {0, 80}, {0, 74}},
};

} // namespace

void SplashLayer::setStepObserver(std::function<void(const char*)> observer) {
    // Without a published flow the observer is dropped.
    if (FlowHost* flow = FlowHost::get()) {
        flow->observeTitleSteps(std::move(observer));
    }
}

SplashLayer* SplashLayer::create() { return create(FlowHost::get()); }

SplashLayer* SplashLayer::create(FlowHost* flow) {
    auto* layer = new (std::nothrow) SplashLayer();
    // The flow is stored before init, so offerCrossPromotion and the buttons find it later.
    if (layer != nullptr) {
        layer->_flow = flow;
    }
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SplashLayer::~SplashLayer() {
    log("~SplashLayer");
}

bool SplashLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    _banner = Sprite::createWithSpriteFrameName("splash_top.png");
    if (_banner != nullptr) {
        _banner->setPosition(LayoutUtil::visibleCenter().x,
                             LayoutUtil::visibleTop() - _banner->getContentSize().height / 2);
        addChild(_banner);
    }
    createMenu();
    _curtain = AutoSplashLayer::create();
    if (_curtain != nullptr) {
        addChild(_curtain);
    }
    runAction(Sequence::create(DelayTime::create(kRevealDelay), CallFunc::create([this] { reveal(); })));
    // The music starts with the second frame: loading the sound libraries and opening the device stay
    // out of the launch, and the title shows a frame sooner.
    scheduleOnce(static_cast<SEL_SCHEDULE>(&SplashLayer::startMusic), 0);
    return true;
}

void SplashLayer::startMusic(float) {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playBackgroundMusic();
    }
}

void SplashLayer::createMenu() {
    _menu = Menu::create();
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu);
    // y offsets count from the bottom. With a window 1280 high, the play button's 496 becomes 496
    // − 640 = −144 in the menu's coordinates.
    const Size win = Director::getInstance()->getWinSize();
    const bool small = LayoutUtil::isSmallScreen();
    const auto callback = [this](Ref* sender) { onButton(sender); };
    if (MenuItemSprite* settings = GameUtil::createFrameButton("btn_setting_nor.png", "btn_setting_click.png", nullptr,
                                                               kSettingsTag, callback)) {
        // Settings sits 60 in from the right edge and 100 down from the top.
        settings->setPosition(win.width / 2 - 60, win.height / 2 - 100);
        _menu->addChild(settings);
    }
    for (const Button& button : kButtons) {
        MenuItemSprite* item =
            GameUtil::createFrameButton(button.normal, button.pressed, nullptr, button.tag, callback);
        // A button whose frames cannot be made is skipped; the rest still appear.
        if (item == nullptr) {
            continue;
        }
        const Vec2 offset = small ? button.smallOffset : button.offset;
        item->setPosition(offset.x, offset.y - win.height / 2);
        _menu->addChild(item);
        if (button.tag == kStudioTag) {
            if (Label* caption = GameUtil::createTTFLabel("QLV STUDIO", kStudioCaptionSize)) {
                const Size& size = item->getContentSize();
                // The caption sits 8 below the centre of the studio button.
                caption->setPosition(size.width / 2, size.height / 2 - 8);
                item->addChild(caption);
            }
        }
    }
    // The menu is disabled here and enabled by reveal.
    _menu->setEnabled(false);
}

void SplashLayer::reveal() {
    if (_curtain != nullptr) {
        _curtain->slideOut();
    }
    if (_menu != nullptr) {
        _menu->setEnabled(true);
    }
    if (GiftTimer* gifts = GiftTimer::getInstance()) {
        gifts->onTitleShown();
    }
    runAction(
        Sequence::create(DelayTime::create(kCrossPromotionDelay), CallFunc::create([this] { offerCrossPromotion(); })));
}

void SplashLayer::offerCrossPromotion() {
    // Nothing is offered while a run is in progress. Otherwise the step is reported to the flow
    // before the scheduler decides.
    if (_flow != nullptr && _flow->isRunInProgress()) {
        return;
    }
    if (_flow != nullptr) {
        _flow->titleStep("crossPromotion");
    }
    CrossPromoScheduler::maybeShow();
}

void SplashLayer::onButton(Ref* sender) {
    // While the rating or settings panel is shown, presses do nothing, not even the click.
    if (_flow != nullptr && (_flow->isRatingShown() || _flow->isSettingsShown())) {
        return;
    }
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(kClickSound);
    }
    auto* item = dynamic_cast<Node*>(sender);
    // A sender that is not a node takes tag −1 and falls to default.
    switch (item != nullptr ? item->getTag() : -1) {
    case kSettingsTag:
        if (_flow != nullptr) {
            _flow->openSettings();
        }
        break;
    case kPlayTag:
        if (_flow != nullptr) {
            _flow->startRun();
        }
        break;
    case kRateTag:
        if (_flow != nullptr) {
            _flow->openRating();
        }
        break;
    case kShareTag:
        GameUtil::shareApp();
        break;
    case kLeaderboardTag:
        gale::bridge::PlatformBridge::showLeaderboard();
        break;
    case kCharactersTag:
        if (_flow != nullptr) {
            _flow->openChooser(false);
        }
        break;
    case kReservedTag:
        gale::bridge::PlatformBridge::reservedAction();
        break;
    case kStudioTag:
        gale::bridge::PlatformBridge::openLink(kStudioLink);
        break;
    default:
        break;
    }
}

void SplashLayer::dismiss() {
    if (_curtain != nullptr) {
        _curtain->dismiss();
        _curtain = nullptr; // it removes itself
    }
    if (_menu != nullptr) {
        // Play and settings vanish at once, while the other buttons slide down with the menu.
        for (int tag : {kPlayTag, kSettingsTag}) {
            if (Node* item = _menu->getChildByTag(tag)) {
                item->setVisible(false);
            }
        }
        // Until it is gone the sliding buttons still answer.
        _menu->runAction(Sequence::create(MoveBy::create(kMenuDropTime, Vec2(0, -kMenuDrop)), CallFunc::create([this] {
                                              // _menu is cleared before removal, so nothing later
                                              // reaches the removed menu through it.
                                              Menu* menu = std::exchange(_menu, nullptr);
                                              menu->removeFromParentAndCleanup(true);
                                          })));
    }
    if (_banner != nullptr) {
        _banner->runAction(MoveBy::create(kDismissTime, Vec2(0, kBannerRise)));
    }
    // The layer removes itself after kDismissTime, the same time the banner takes to rise 220.
    runAction(Sequence::create(DelayTime::create(kDismissTime), RemoveSelf::create(true)));
}
