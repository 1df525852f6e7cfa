/*
 * Builds the promotion popup. init makes the backdrop, the picture as a menu item and the close
 * button, and puts both in a touch-holding menu. It then starts the menu one screen width to the
 * left and slides it in while the backdrop fades up. Both items share one callback and are told
 * apart by tag in onButton. close slides the menu onward and leaves removal to the backdrop's fade
 * sequence.
 */
#include "dialogs/QlvAd.h"

#include "dialogs/DialogParts.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/MenuShollowTouches.h"
#include "support/SettingsStore.h"

#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/MenuItem.h"

#include <new>
#include <string>

using namespace gale;

namespace {

constexpr unsigned int kBackdropColor = 0x99000000; // black at alpha 153
// This is the fade-in target, the same alpha as kBackdropColor.
constexpr std::uint8_t kBackdropOpacity = 153;
// The slide is shorter than the fade, so the picture reaches its place, or leaves, before the
// backdrop finishes.
constexpr float kSlideTime = 0.3f;
constexpr float kFadeTime = 0.4f;
// These are the link numbers handed to the bridge for each promoted game.
constexpr int kVexbloomLink = 1;
constexpr int kBrindorLink = 2;

} // namespace

void QlvAd::show(int type) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    QlvAd* popup = create(type);
    if (popup == nullptr) {
        return;
    }
    scene->addChild(popup);
    // The event is logged only once the popup is in the scene. The type goes as decimal text, for
    // example "1" for VEXBLOOM.
    gale::bridge::PlatformBridge::logEventWithAttribute("qlvAdShow", "t", std::to_string(type));
}

QlvAd* QlvAd::create(int type) {
    auto* popup = new (std::nothrow) QlvAd();
    if (popup == nullptr || !popup->init(type)) {
        delete popup;
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

const char* QlvAd::pictureFile(int type, bool chinese) {
    // Every type other than VEXBLOOM, unknown ones included, gets the single brindor picture,
    // which has no language variant.
    if (type == VEXBLOOM) {
        return chinese ? "ad_vexbloom_zh.jpg" : "ad_vexbloom_en.jpg";
    }
    return "ad_tap_brindor.jpg";
}

bool QlvAd::init(int type) {
    _type = type;
    if (!LayerColor::initWithColor(GameUtil::colorFromARGB(kBackdropColor))) {
        return false;
    }
    const char* file = pictureFile(type, GameUtil::isChinese());
    Sprite* picture = Sprite::create(file);
    MenuShollowTouches* menu = MenuShollowTouches::create();
    const geMenuCallback callback = [this](Ref* sender) { onButton(sender); };
    // The close frames are on the main sheet, which the game loads.
    MenuItemSprite* closeButton = DialogParts::createFrameButton("ad_close_nor.png", "ad_close_click.png", callback);
    // The three parts are checked together before anything is added to the layer. Failure logs the
    // picture's file name.
    if (picture == nullptr || menu == nullptr || closeButton == nullptr) {
        log("QlvAd: the popup of %s cannot be made", file);
        return false;
    }
    // Wrapping the picture in a menu item makes the whole picture tappable; it has no pressed or
    // disabled image.
    MenuItemSprite* pictureButton = MenuItemSprite::create(picture, nullptr, nullptr, callback);
    if (pictureButton == nullptr) {
        return false;
    }
    _menu = menu;
    addChild(menu);
    pictureButton->setTag(kPictureTag);
    pictureButton->setPosition(0, 0);
    menu->addChild(pictureButton);
    closeButton->setTag(kCloseTag);
    // Positions are relative to the menu, so the close button sits up and to the right of the
    // picture's centre.
    closeButton->setPosition(362, 256);
    menu->addChild(closeButton);

    const float width = Director::getInstance()->getVisibleSize().width;
    // The menu starts one visible width to the left, for example 720 units on a 720-wide screen.
    // The MoveBy below brings it back over 0.3 s.
    menu->setPositionX(menu->getPositionX() - width);
    // The opacity is set to 0 so the backdrop fades from clear up to kBackdropOpacity instead of
    // appearing at once.
    setOpacity(0);
    menu->runAction(MoveBy::create(kSlideTime, Vec2(width, 0)));
    runAction(FadeTo::create(kFadeTime, kBackdropOpacity));
    return true;
}

void QlvAd::onButton(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    switch (item->getTag()) {
    case kPictureTag:
        // The popup stays up after the picture is tapped.
        if (_type == VEXBLOOM) {
            gale::bridge::PlatformBridge::openLink(kVexbloomLink);
        } else {
            gale::bridge::PlatformBridge::openLink(kBrindorLink);
            // Only brindor's click is recorded. Without a settings store, the link still opens but
            // nothing is recorded.
            if (SettingsStore* settings = SettingsStore::getInstance()) {
                settings->setBool(SettingsStore::kBrindorClick, true);
            }
        }
        gale::bridge::PlatformBridge::logEventWithAttribute("qlvAdClick", "t", std::to_string(_type));
        break;
    case kCloseTag:
        close();
        break;
    default:
        break;
    }
}

void QlvAd::close() {
    // A second close while sliding out would push the menu another screen and queue a second removal.
    if (_closing) {
        return;
    }
    _closing = true;
    // Another full width to the right takes the menu off the far side. Meanwhile the backdrop
    // fades to 0 over 0.4 s, and then RemoveSelf takes the layer from its parent.
    const float width = Director::getInstance()->getVisibleSize().width;
    _menu->runAction(MoveBy::create(kSlideTime, Vec2(width, 0)));
    runAction(Sequence::create(FadeTo::create(kFadeTime, 0), RemoveSelf::create(true)));
}
