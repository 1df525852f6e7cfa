// MenuShollowTouches - a menu that claims every touch beginning while it is in the running scene, on an
// item or not, so a dialog built on it blocks every listener beneath it. Moves, releases and cancels
// reach the menu's own handlers only while it tracks a touch, so the release of a touch that began on
// no item never activates the item pressed before.
#pragma once

#include "scene/menu/Menu.h"

class MenuShollowTouches : public gale::Menu {
public:
    /// An empty menu set up as `gale::Menu::create()` sets one up; null on failure.
    static MenuShollowTouches* create();

    bool onTouchBegan(gale::Touch* touch, gale::Event* event) override;
    void onTouchMoved(gale::Touch* touch, gale::Event* event) override;
    void onTouchEnded(gale::Touch* touch, gale::Event* event) override;
    void onTouchCancelled(gale::Touch* touch, gale::Event* event) override;

protected:
    MenuShollowTouches() = default;
    ~MenuShollowTouches() override = default;
};
