/*
 * Builds the about screen as a white layer in a scene of its own, holding a logo and a menu of
 * three buttons. All three buttons share one callback, which tells them apart by their tags. A
 * keyboard listener is added on enter and removed on exit. Both the back key and the back button
 * go through leave, which pops the scene only once.
 */
#include "screens/AboutLayer.h"

#include "dialogs/DialogParts.h"
#include "support/LayoutUtil.h"

#include "bridge/PlatformBridge.h"

#include "core/Log.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/Menu.h"

#include <new>

using namespace gale;

namespace {

// The logo's bottom edge sits this far above the visible centre, since its position adds half its
// height to the raise.
constexpr float kLogoRaise = 110.0f;
constexpr float kBackMargin = 40.0f;
constexpr float kLinkY = 72.0f;
// Indices handed to PlatformBridge::openLink. The bridge decides what each one opens.
constexpr int kWebSiteLink = 0;
constexpr int kVexbloomLink = 1;

} // namespace

void AboutLayer::showScene() {
    Scene* scene = Scene::create();
    AboutLayer* layer = create();
    // If either part is missing, nothing is pushed and the current scene stays on top.
    if (scene == nullptr || layer == nullptr) {
        log("AboutLayer: the about screen cannot be made");
        return;
    }
    scene->addChild(layer);
    Director::getInstance()->pushScene(scene);
}

AboutLayer* AboutLayer::create() {
    auto* layer = new (std::nothrow) AboutLayer();
    // A failed init deletes the layer here. Deleting null does nothing.
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool AboutLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) {
        return false;
    }
    // The buttons' frames are on the settings sheet (already loaded when the panel opened the screen).
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("settings.plist");
    Sprite* logo = Sprite::create("logo.png");
    Sprite* picture = Sprite::create("vexbloom.jpg");
    // Two sprites of the same picture, because the normal and pressed images of the item each need
    // their own node.
    Sprite* pressedPicture = Sprite::create("vexbloom.jpg");
    Menu* menu = Menu::create();
    // The back, link and picture buttons all use this callback, and onButton dispatches on their
    // tags.
    const geMenuCallback callback = [this](Ref* sender) { onButton(sender); };
    MenuItemSprite* back = DialogParts::createFrameButton("btn_back_nor.png", "btn_back_click.png", callback);
    MenuItemSprite* link = DialogParts::createFrameButton("about_link_nor.png", "about_link_click.png", callback);
    if (logo == nullptr || picture == nullptr || pressedPicture == nullptr || menu == nullptr || back == nullptr ||
        link == nullptr) {
        return false;
    }
    MenuItemSprite* promotion = MenuItemSprite::create(picture, pressedPicture, nullptr, callback);
    if (promotion == nullptr) {
        return false;
    }
    const Vec2 centre = LayoutUtil::visibleCenter();
    logo->setPosition(centre.x, centre.y + logo->getContentSize().height / 2 + kLogoRaise);
    addChild(logo);
    addChild(menu);

    const Size visible = Director::getInstance()->getVisibleSize();
    const Size backSize = back->getContentSize();
    back->setTag(kBackTag);
    // Item positions are offsets from the menu's origin, which here is the visible centre. With a
    // 720×1280 view and a 100×100 button, back lands at (-270, 550), 40 in from the top-left
    // corner.
    back->setPosition(-visible.width / 2 + backSize.width / 2 + kBackMargin,
                      visible.height / 2 - backSize.height / 2 - kBackMargin);
    link->setTag(kLinkTag);
    link->setPosition(0, kLinkY);
    promotion->setTag(kPictureTag);
    // Puts the picture's bottom edge on the visible bottom.
    promotion->setPosition(0, -visible.height / 2 + promotion->getContentSize().height / 2);
    menu->addChild(back);
    menu->addChild(link);
    menu->addChild(promotion);
    return true;
}

void AboutLayer::onEnter() {
    LayerColor::onEnter();
    // onExit removes every listener for this layer, so entering again does not stack a second
    // listener.
    if (auto* keys = EventListenerKeyboard::create()) {
        keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
}

void AboutLayer::onExit() {
    getEventDispatcher()->removeEventListenersForTarget(this);
    LayerColor::onExit();
}

void AboutLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*) {
    if (keyCode == EventKeyboard::KeyCode::KEY_BACK) {
        leave();
    }
}

void AboutLayer::onButton(Ref* sender) {
    // Senders that are not nodes are ignored without a click.
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    // The click plays for any node sender, even one whose tag matches no case.
    DialogParts::playClick();
    switch (item->getTag()) {
    case kPictureTag:
        // The picture logs its event before opening its link. The web-site link only opens.
        gale::bridge::PlatformBridge::logEvent("vexbloom");
        gale::bridge::PlatformBridge::openLink(kVexbloomLink);
        break;
    case kLinkTag:
        gale::bridge::PlatformBridge::openLink(kWebSiteLink);
        break;
    case kBackTag:
        leave();
        break;
    default:
        break;
    }
}

void AboutLayer::leave() {
    // _leaving is never cleared, so each layer pops its scene at most once.
    if (_leaving) {
        return;
    }
    _leaving = true;
    Director::getInstance()->popScene();
}
