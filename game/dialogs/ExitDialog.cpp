/*
 * Builds the exit dialog as a dimmed layer holding a touch-holding menu of four sprite buttons
 * stacked top to bottom. show, dismiss and getCurrent go through the game's flow, which keeps the
 * dialog that is up. init loads the settings sheet, then builds the content, and fails unless
 * every button was made. Each button's tag picks its action in onButton.
 */
#include "dialogs/ExitDialog.h"

#include "dialogs/DialogParts.h"
#include "host/FlowHost.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/MenuShollowTouches.h"

#include "bridge/PlatformBridge.h"

#include "core/RefPtr.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {

constexpr unsigned int kDialogColor = 0x99000000; // black at alpha 153
constexpr float kCaptionSize = 40.0f;
// Latin captions sit this many units below the button's centre; Chinese ones stay centred.
constexpr float kLatinCaptionDrop = 8.0f;

} // namespace

// The dialog is allocated without throwing, then initialised. If either step fails, the half-made
// object is deleted and null is returned; otherwise it is handed back autoreleased.
ExitDialog* ExitDialog::create(FlowHost* flow) {
    auto* dialog = new (std::nothrow) ExitDialog();
    if (dialog != nullptr) {
        dialog->_flow = flow;
    }
    if (dialog == nullptr || !dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

// With no flow, show and dismiss do nothing.
void ExitDialog::show() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->openExit();
    }
}

void ExitDialog::dismiss() {
    if (FlowHost* flow = FlowHost::get()) {
        flow->closeExit();
    }
}

ExitDialog* ExitDialog::getCurrent() {
    const FlowHost* flow = FlowHost::get();
    // The cast yields null when the flow's exit dialog is not an ExitDialog.
    return flow != nullptr ? dynamic_cast<ExitDialog*>(flow->exitDialog()) : nullptr;
}

bool ExitDialog::init() {
    if (!LayerColor::initWithColor(GameUtil::colorFromARGB(kDialogColor))) {
        return false;
    }
    // The button frames are on the settings sheet, so it is loaded before createContent asks for
    // them.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("settings.plist");
    createContent();
    return _complete;
}

void ExitDialog::createContent() {
    _menu = MenuShollowTouches::create();
    // With no menu, no button is built and _complete stays false, so init fails.
    if (_menu == nullptr) {
        return;
    }
    addChild(_menu);
    struct ButtonSpec {
        int tag;
        int textId;
        float y;
    };
    // The buttons are symmetric about the menu's origin: exit and continue at ±310, rate and share
    // at ±112.
    constexpr ButtonSpec specs[] = {
        {kExitTag, 7, 310.0f}, {kRateTag, 3, 112.0f}, {kShareTag, 2, -112.0f}, {kContinueTag, 6, -310.0f}};
    // _complete starts true and any failed button clears it. The loop goes on, so the remaining
    // buttons are still built.
    _complete = true;
    for (const ButtonSpec& spec : specs) {
        // Only exit gets the highlighted frames.
        MenuItemSprite* button = createButton(DialogParts::text(spec.textId), spec.tag == kExitTag);
        if (button == nullptr) {
            _complete = false;
            continue;
        }
        button->setTag(spec.tag);
        button->setPosition(0.0f, spec.y);
    }
}

MenuItemSprite* ExitDialog::createButton(const std::string& text, bool highlighted) {
    MenuItemSprite* button =
        DialogParts::createFrameButton(highlighted ? "setting_btn2_nor.png" : "setting_btn1_nor.png",
                                       highlighted ? "setting_btn2_click.png" : "setting_btn1_click.png",
                                       [this](Ref* sender) { onButton(sender); });
    // The button joins the menu before its caption is made, so a failed label still leaves a
    // usable, uncaptioned button.
    if (button == nullptr || _menu == nullptr) {
        return nullptr;
    }
    _menu->addChild(button);
    if (Label* label = GameUtil::createLabel(text, kCaptionSize)) {
        // Half the button's size is its centre in its own coordinates. For example, a 300×100
        // button puts the caption at (150, 50), or at (150, 42) for Latin text.
        Vec2 position = LayoutUtil::halfSizeOf(button);
        if (!GameUtil::isChinese()) {
            position.y -= kLatinCaptionDrop;
        }
        label->setPosition(position);
        button->addChild(label);
    }
    return button;
}

void ExitDialog::onButton(Ref* sender) {
    // Senders that are not nodes carry no tag and are ignored.
    auto* item = dynamic_cast<Node*>(sender);
    if (item == nullptr) {
        return;
    }
    // The reference keeps the object alive through removeFromParentAndCleanup, which may drop the
    // scene's last hold on it while this switch is still running.
    RefPtr<ExitDialog> self(this); // continue removes the dialog
    switch (item->getTag()) {
    case kExitTag:
        Director::getInstance()->end();
        break;
    case kRateTag:
        gale::bridge::PlatformBridge::openRateLink();
        break;
    case kShareTag:
        GameUtil::shareApp();
        break;
    case kContinueTag:
        // There are three cases. With no flow, the dialog simply removes itself. If it is the
        // flow's shown dialog, the flow closes it. If the flow does not list it, it is removed
        // here and the flow is asked to pause the run, told whether settings is shown.
        if (_flow == nullptr) {
            removeFromParentAndCleanup(true);
        } else if (_flow->exitDialog() == this) {
            _flow->closeExit();
        } else {
            removeFromParentAndCleanup(true);
            _flow->pauseRun(_flow->isSettingsShown());
        }
        break;
    default:
        break;
    }
}
