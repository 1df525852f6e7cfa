/*
 * Builds the settings and pause panel and answers its buttons. `create` stores the flow before
 * `init` runs, because `init` pauses the flow's game only after every button and icon has been
 * made, so a panel that fails to build never pauses anything. `createButtons` lays out eight menu
 * buttons from one table. It then adds icons and captions to the four square buttons and captions
 * to the three wide ones. `onButton` dispatches on the touched button's tag, and the kept sound
 * and music icons let a toggle swap their frames in place.
 */
#include "dialogs/SettingLayer.h"

#include "dialogs/DialogParts.h"
#include "host/FlowHost.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "bridge/PlatformBridge.h"

#include "core/RefPtr.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/Menu.h"
#include "scene/text/Label.h"

#include <iterator>
#include <new>
#include <utility>

using namespace gale;

namespace {

constexpr unsigned int kPanelColor = 0xD861BE90; // (97, 190, 144) at alpha 216
constexpr float kCaptionSize = 40.0f;
constexpr float kCaptionBelow = 40.0f; // a square button's caption centre below its bottom edge
constexpr float kWideCaptionDrop = 8.0f;
constexpr float kHelpInset = 86.0f;

// One row of the button table: tag, normal and pressed frame names, caption text id and position
// within the menu.
struct ButtonSpec {
    int tag;
    const char* normal;
    const char* pressed;
    int textId; // -1: no caption
    Vec2 position;
};

} // namespace

// `_flow` must be set before `init`, which uses it to pause the game; on a failed `init` the layer
// is deleted rather than autoreleased.
SettingLayer* SettingLayer::create(FlowHost* flow) {
    auto* layer = new (std::nothrow) SettingLayer();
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

// Goes through the published flow so the flow keeps the panel and refuses a second one; without a
// stage nothing opens.
void SettingLayer::show() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->openSettings();
    }
}

bool SettingLayer::isShown() {
    const FlowHost* flow = FlowHost::get();
    return flow != nullptr && flow->isSettingsShown();
}

// A missing settings store counts as sound on, so the on icon is shown.
SpriteFrame* SettingLayer::soundIconFrame() {
    SettingsStore* settings = SettingsStore::getInstance();
    const bool on = settings == nullptr || settings->isSoundOn();
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(on ? "setting_btn_sound_on.png"
                                                                    : "setting_btn_sound_off.png");
}

SpriteFrame* SettingLayer::musicIconFrame() {
    SettingsStore* settings = SettingsStore::getInstance();
    const bool on = settings == nullptr || settings->isMusicOn();
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(on ? "setting_btn_music_on.png"
                                                                    : "setting_btn_music_off.png");
}

// The frames of settings.plist are loaded before any button or icon looks one up by name, and the
// game is paused only after all buttons were made.
bool SettingLayer::init() {
    if (!LayerColor::initWithColor(GameUtil::colorFromARGB(kPanelColor))) {
        return false;
    }
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("settings.plist");
    if (!createButtons()) {
        return false;
    }
    if (_flow != nullptr) {
        _flow->pauseRun(true);
    }
    return true;
}

bool SettingLayer::createButtons() {
    Menu* menu = Menu::create();
    if (menu == nullptr) {
        return false;
    }
    addChild(menu);
    const Size visible = Director::getInstance()->getVisibleSize();
    // Rows are in tag order 0 to 7, so `buttons[i]` is the button whose tag is i and the lookups
    // by tag below index it directly. The help button is placed from the visible size: with 720 by
    // 1280 it lands at (-360 + 86, 640 - 86) = (-274, 554).
    const ButtonSpec specs[] = {
        {kSoundTag, "setting_btn_nor.png", "setting_btn_click.png", 1, Vec2(-150, 424)},
        {kMusicTag, "setting_btn_nor.png", "setting_btn_click.png", 0, Vec2(150, 424)},
        {kShareTag, "setting_btn_nor.png", "setting_btn_click.png", 2, Vec2(-150, 194)},
        {kRateTag, "setting_btn_nor.png", "setting_btn_click.png", 3, Vec2(150, 194)},
        {kContactTag, "setting_btn1_nor.png", "setting_btn1_click.png", 5, Vec2(0, -42)},
        {kAboutTag, "setting_btn3_nor.png", "setting_btn3_click.png", 4, Vec2(0, -236)},
        {kContinueTag, "setting_btn2_nor.png", "setting_btn2_click.png", 6, Vec2(0, -430)},
        {kHelpTag, "btn_help_nor.png", "btn_help_click.png", -1,
         Vec2(-visible.width / 2 + kHelpInset, visible.height / 2 - kHelpInset)},
    };
    MenuItemSprite* buttons[std::size(specs)] = {};
    for (std::size_t i = 0; i < std::size(specs); ++i) {
        const ButtonSpec& spec = specs[i];
        buttons[i] = DialogParts::createFrameButton(spec.normal, spec.pressed, [this](Ref* sender) { onButton(sender); });
        // Any button that cannot be made fails the whole panel.
        if (buttons[i] == nullptr) {
            return false;
        }
        buttons[i]->setTag(spec.tag);
        buttons[i]->setPosition(spec.position);
        menu->addChild(buttons[i]);
    }

    // The four square buttons share one frame, so the sound button's half size places all their parts.
    const Vec2 half = LayoutUtil::halfSizeOf(buttons[kSoundTag]);
    // These two icons show the current settings; `onButton` later swaps their frames.
    _soundIcon = Sprite::createWithSpriteFrame(soundIconFrame());
    _musicIcon = Sprite::createWithSpriteFrame(musicIconFrame());
    Sprite* shareIcon = Sprite::createWithSpriteFrameName("setting_btn_share.png");
    Sprite* rateIcon = Sprite::createWithSpriteFrameName("setting_btn_rate.png");
    Sprite* studioLogo = Sprite::createWithSpriteFrameName("setting_btn_qlvlogo.png");
    Sprite* icons[] = {_soundIcon, _musicIcon, shareIcon, rateIcon};
    // Tags 0 to 3 are the square buttons, so one tag indexes icons, buttons and specs alike; each
    // icon is centred on its button and its caption sits centred below it.
    for (int tag = kSoundTag; tag <= kRateTag; ++tag) {
        if (icons[tag] == nullptr) {
            return false;
        }
        icons[tag]->setPosition(half);
        buttons[tag]->addChild(icons[tag]);
        DialogParts::addCaption(buttons[tag], specs[tag].textId, kCaptionSize, Vec2(half.x, -kCaptionBelow));
    }
    if (studioLogo == nullptr) {
        return false;
    }
    // The logo sits 104 points from the about button's left edge, vertically centred; the about
    // caption below is shifted 30 points right of centre.
    const Vec2 aboutHalf = LayoutUtil::halfSizeOf(buttons[kAboutTag]);
    studioLogo->setPosition(104, aboutHalf.y);
    buttons[kAboutTag]->addChild(studioLogo);

    const Vec2 contactHalf = LayoutUtil::halfSizeOf(buttons[kContactTag]);
    const Vec2 continueHalf = LayoutUtil::halfSizeOf(buttons[kContinueTag]);
    Label* contact = DialogParts::addCaption(buttons[kContactTag], 5, kCaptionSize,
                                             Vec2(contactHalf.x, contactHalf.y - kWideCaptionDrop));
    Label* about = DialogParts::addCaption(buttons[kAboutTag], 4, kCaptionSize,
                                           Vec2(aboutHalf.x + 30, aboutHalf.y - kWideCaptionDrop));
    Label* resume = DialogParts::addCaption(buttons[kContinueTag], 6, kCaptionSize,
                                            Vec2(continueHalf.x, continueHalf.y - kWideCaptionDrop));
    // In Chinese the three wide captions move up 10 points and the about caption also 10 left; a
    // caption that was not made is skipped.
    if (GameUtil::isChinese()) {
        const std::pair<Label*, Vec2> moves[] = {{contact, Vec2(0, 10)}, {about, Vec2(-10, 10)}, {resume, Vec2(0, 10)}};
        for (const auto& [label, by] : moves) {
            if (label != nullptr) {
                label->setPosition(label->getPosition() + by);
            }
        }
    }
    return true;
}

void SettingLayer::onButton(Ref* sender) {
    // Only nodes carry a tag, so any other sender is ignored.
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    // Continue removes the panel and help replaces its scene: keep it alive to the end of the call.
    RefPtr<SettingLayer> self(this);
    DialogParts::playClick();
    SettingsStore* settings = SettingsStore::getInstance();
    switch (item->getTag()) {
    case kSoundTag:
        // The stored setting is flipped first and the icon frame is then read back from the store,
        // so the icon shows the stored value; without a store nothing changes.
        if (settings != nullptr) {
            settings->setSoundOn(!settings->isSoundOn());
            _soundIcon->setSpriteFrame(soundIconFrame());
        }
        break;
    case kMusicTag:
        if (settings != nullptr) {
            settings->setMusicOn(!settings->isMusicOn());
            _musicIcon->setSpriteFrame(musicIconFrame());
        }
        break;
    case kShareTag:
        GameUtil::shareApp();
        break;
    case kRateTag:
        gale::bridge::PlatformBridge::openRateLink();
        break;
    case kContactTag:
        gale::bridge::PlatformBridge::sendMail(DialogParts::text(8), DialogParts::text(9));
        break;
    case kAboutTag:
        if (_flow != nullptr) {
            _flow->openAbout();
        }
        break;
    case kContinueTag:
        // Only this button closes the panel and releases the pause that `init` took.
        removeFromParentAndCleanup(true);
        if (_flow != nullptr) {
            _flow->pauseRun(false);
        }
        break;
    case kHelpTag:
        if (_flow != nullptr) {
            // Replaces the scene with a daily game at tutorial step 1; the panel leaves with the
            // old scene.
            _flow->replayWithHelpStep(1);
        }
        break;
    default:
        break;
    }
}
