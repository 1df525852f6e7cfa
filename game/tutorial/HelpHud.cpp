/*
 * Builds the tutorial strip over a Game and wires its SKIP button. show creates the strip and adds
 * it to the game at z 100. init places a title picture near the top with text 28 centred on it,
 * plus a menu whose SKIP item calls skip. skip records the tutorial as done, stops the game's
 * update and asks the flow for the title.
 */
#include "tutorial/HelpHud.h"

#include "host/FlowHost.h"
#include "play/Game.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"
#include "support/TextTable.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <new>

using namespace gale;

namespace {
constexpr int kHudZ = 100;
constexpr int kTitleText = 28;
constexpr float kTitleX = 400.0f;
constexpr float kTitleBelowTop = 80.0f;
constexpr int kTextSize = 44;
constexpr float kSkipX = 330.0f; // in the menu, whose origin is the centre of the design area
} // namespace

void HelpHud::show(Game& game, FlowHost* flow) {
    if (HelpHud* hud = create(game, flow)) {
        game.addChild(hud, kHudZ);
    }
}

HelpHud* HelpHud::create(Game& game, FlowHost* flow) {
    auto* hud = new (std::nothrow) HelpHud(game, flow);
    if (hud == nullptr || !hud->init()) {
        delete hud;
        return nullptr;
    }
    hud->autorelease();
    return hud;
}

bool HelpHud::init() {
    if (!Layer::init()) {
        return false;
    }
    const float height = LayoutUtil::visibleHeight();
    // A missing frame drops the title and its caption but not the strip; only a failed SKIP item
    // or menu makes init fail.
    if (Sprite* title = Sprite::createWithSpriteFrameName("help_title_bg.png")) {
        title->setPosition(kTitleX, height - kTitleBelowTop);
        addChild(title);
        TextTable* texts = TextTable::getInstance();
        // Without a text table, the caption is made from an empty string.
        if (Label* caption = GameUtil::createLabel(texts != nullptr ? texts->getText(kTitleText) : std::string(),
                                                   static_cast<float>(kTextSize))) {
            caption->setPosition(LayoutUtil::halfSizeOf(title));
            title->addChild(caption);
        }
    }
    MenuItemFont* skipItem = MenuItemFont::create("SKIP", [this](Ref*) { skip(); });
    Menu* menu = Menu::create();
    if (skipItem == nullptr || menu == nullptr) {
        return false;
    }
    skipItem->setFontSizeObj(kTextSize);
    // The menu's origin is the design centre, so a y of height / 2 - 80 puts SKIP at the title's
    // height, 80 below the top.
    skipItem->setPosition(kSkipX, height / 2 - kTitleBelowTop);
    menu->addChild(skipItem);
    addChild(menu);
    return true;
}

void HelpHud::skip() {
    if (SettingsStore* settings = SettingsStore::getInstance()) {
        settings->setHelpDone();
    }
    _game.unscheduleUpdate();
    if (_flow != nullptr) {
        _flow->showTitle();
    }
}
