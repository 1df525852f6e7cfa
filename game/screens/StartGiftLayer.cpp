/*
 * Shows a full-screen layer holding one tappable gift card inside a menu. After a short delay, the
 * backdrop fades from clear to dimmed while the card drops in from above the top edge. show keeps
 * the running scene to a single card. Tapping the card disables it, fades the whole layer out and
 * removes it, then takes the gift from the gift timer and adds its opening animation to the
 * running scene.
 */
#include "screens/StartGiftLayer.h"

#include "model/GiftTimer.h"
#include "screens/GiftAnimationLayer.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/MenuShollowTouches.h"
#include "support/TextTable.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {
// Starts fully transparent; init fades it to kDimmed alpha, so the title shows through at first.
const Color4B kBackdrop(91, 196, 177, 0);
constexpr std::uint8_t kDimmed = 153;
constexpr const char* kCard = "freegift_bg.png";
constexpr float kBoxScale = 2.0f;
constexpr float kBoxAbove = 100.0f;
// Index into the text table for the caption; an empty caption is used when the table is missing.
constexpr int kCaptionText = 33;
constexpr float kCaptionSize = 50.0f;
const Color4B kCaptionColor(98, 17, 17, 255);
constexpr float kCaptionBelow = 200.0f;
constexpr float kCloseTime = 0.2f;
} // namespace

void StartGiftLayer::show() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    // One card at a time: a second title visit while the card is up adds none.
    for (Node* child : scene->getChildren()) {
        // Only direct children of the running scene are checked.
        if (dynamic_cast<StartGiftLayer*>(child) != nullptr) {
            return;
        }
    }
    if (StartGiftLayer* layer = create()) {
        scene->addChild(layer);
    }
}

StartGiftLayer* StartGiftLayer::create() {
    auto* layer = new (std::nothrow) StartGiftLayer();
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool StartGiftLayer::init() {
    if (!LayerColor::initWithColor(kBackdrop)) {
        return false;
    }
    MenuShollowTouches* menu = MenuShollowTouches::create();
    // The same image serves as the normal and pressed state, so a press does not change the card's
    // look.
    MenuItemImage* card = MenuItemImage::create(kCard, kCard);
    if (menu == nullptr || card == nullptr || card->getNormalImage() == nullptr) {
        log("StartGiftLayer: no card %s", kCard);
        return false;
    }
    card->setCallback([this](Ref* sender) { takeGift(sender); });
    addChild(menu);
    // Half the card's size is its centre in its own coordinates; the box goes 100 above that point
    // and the caption 200 below it.
    const Vec2 half = LayoutUtil::halfSizeOf(card);
    if (Sprite* box = Sprite::createWithSpriteFrameName("gift_box.png")) {
        box->setScale(kBoxScale);
        box->setPosition(half + Vec2(0, kBoxAbove));
        card->addChild(box);
    }
    TextTable* texts = TextTable::getInstance();
    if (Label* caption = GameUtil::createLabel(texts != nullptr ? texts->getText(kCaptionText) : "", kCaptionSize)) {
        caption->setTextColor(kCaptionColor);
        caption->setPosition(half - Vec2(0, kCaptionBelow));
        card->addChild(caption);
    }
    const float height = LayoutUtil::visibleHeight();
    // The card starts one visible height up and the entrance moves it down by that same height, so
    // it ends at y 0 in the menu's coordinates.
    card->setPosition(0, height);
    menu->addChild(card);
    // Backdrop and card share the same delay and duration, so the dimming and the drop run
    // together from 0.6 s to 0.9 s.
    runAction(Sequence::create(DelayTime::create(kEntranceDelay), FadeTo::create(kEntranceTime, kDimmed)));
    card->runAction(
        Sequence::create(DelayTime::create(kEntranceDelay), MoveBy::create(kEntranceTime, Vec2(0, -height))));
    return true;
}

void StartGiftLayer::takeGift(Ref* sender) {
    // One gift per card: the card takes no second tap while the layer fades.
    if (auto* card = dynamic_cast<MenuItem*>(sender)) {
        card->setEnabled(false);
    }
    // Cascading opacity lets the fade reach the menu, card, box and caption, not only the backdrop
    // colour.
    setCascadeOpacityEnabled(true);
    runAction(Sequence::create(FadeOut::create(kCloseTime), RemoveSelf::create(true)));
    GiftTimer* gifts = GiftTimer::getInstance();
    Scene* scene = Director::getInstance()->getRunningScene();
    // Without the gift timer or a running scene, the card still fades away but no gift is taken.
    if (gifts == nullptr || scene == nullptr) {
        return;
    }
    if (GiftAnimationLayer* animation = GiftAnimationLayer::create(gifts->takeGift())) {
        scene->addChild(animation);
    }
}
