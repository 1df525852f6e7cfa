// The fixture of the character chooser, the prize machine and the new-character screen: a title game
// (the tutorial done) with the chooser pushed over it, taps and drags in design units, finders for the
// screens in the running scene and a clock of the frames stepped.
#pragma once

#include "support/GameHarness.h"

#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "play/Game.h"
#include "screens/DollLayer.h"
#include "screens/NewHeroLayer.h"
#include "screens/ThemeChooser.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/menu/MenuItem.h"

#include <gtest/gtest.h>

namespace game::test {

class ChooserFixture : public GameHarness {
protected:
    using GameHarness::GameHarness;

    /// The title game, then the chooser pushed over it, with `coins` in the wallet.
    ThemeChooser* openChooser(int coins = 0) {
        SettingsStore::getInstance()->setHelpDone();
        CoinWallet::getInstance()->add(coins - CoinWallet::getInstance()->getCoins());
        if (gale::Director::getInstance()->getRunningScene() == nullptr) {
            launch();
        }
        gale::Director::getInstance()->pushScene(ThemeChooser::createScene());
        step();
        return chooser();
    }
    /// The chooser with the prize machine open (through its button).
    DollLayer* openMachine(int coins) {
        ThemeChooser* c = openChooser(coins);
        if (c == nullptr) {
            return nullptr;
        }
        tapItem(c->getMachineButton());
        return machine();
    }

    static gale::Scene* running() { return gale::Director::getInstance()->getRunningScene(); }
    template <class T> static T* find(gale::Node* parent) {
        if (parent == nullptr) {
            return nullptr;
        }
        for (gale::Node* child : parent->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) {
                return found;
            }
        }
        return nullptr;
    }
    static ThemeChooser* chooser() { return find<ThemeChooser>(running()); }
    static DollLayer* machine() { return find<DollLayer>(chooser()); }
    static NewHeroLayer* heroScreen() { return find<NewHeroLayer>(running()); }

    /// A design point as a window pixel (origin top left).
    gale::Vec2 toWindow(const gale::Vec2& design) const {
        const float scale = static_cast<float>(width()) / LayoutUtil::kDesignWidth;
        return gale::Vec2(design.x * scale, (LayoutUtil::visibleHeight() - design.y) * scale);
    }
    void tap(const gale::Vec2& design) {
        const gale::Vec2 p = toWindow(design);
        touchDown(p.x, p.y);
        touchUp(p.x, p.y);
    }
    /// Taps the centre of a menu item (which must exist).
    void tapItem(gale::Node* item) {
        ASSERT_NE(item, nullptr);
        tap(item->getParent()->convertToWorldSpace(item->getPosition()));
    }
    /// Presses at `from`, moves to `to` and (when `release`) lifts there; x in design units, at the
    /// height of the pictures.
    void drag(float from, float to, bool release = true) {
        const float y = LayoutUtil::visibleCenter().y;
        const gale::Vec2 a = toWindow(gale::Vec2(from, y));
        const gale::Vec2 b = toWindow(gale::Vec2(to, y));
        touchDown(a.x, a.y);
        touchMove((a.x + b.x) / 2, b.y);
        touchMove(b.x, b.y);
        if (release) {
            touchUp(b.x, b.y);
        }
    }
    /// The items of a menu by tag.
    static gale::MenuItem* item(gale::Node* menu, int tag) {
        return menu != nullptr ? dynamic_cast<gale::MenuItem*>(menu->getChildByTag(tag)) : nullptr;
    }
    /// The page index of a character in the chooser (-1 when not offered).
    static int pageOf(const ThemeChooser* c, ThemeType theme) {
        for (int i = 0; i < c->getPageCount(); ++i) {
            if (c->getPageTheme(i) == theme) {
                return i;
            }
        }
        return -1;
    }
    static int lockedCount() {
        int count = 0;
        for (ThemeType id = 0; id < ThemeManager::kThemeCount; ++id) {
            count += ThemeManager::getInstance()->isLocked(id) ? 1 : 0;
        }
        return count;
    }
};

} // namespace game::test
