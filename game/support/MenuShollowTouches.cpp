/*
 * Builds a menu that claims every touch and filters its touch callbacks. onTouchBegan lets the
 * base menu act on the touch but answers true whatever it found. The later callbacks reach the
 * base menu only while its state is TRACKING.
 */
#include "support/MenuShollowTouches.h"

#include <new>

MenuShollowTouches* MenuShollowTouches::create() {
    auto* menu = new (std::nothrow) MenuShollowTouches();
    if (menu == nullptr) {
        return nullptr;
    }
    if (!menu->init()) {
        // A failed init frees the menu through its reference count; it is never handed to the
        // autorelease pool.
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool MenuShollowTouches::onTouchBegan(gale::Touch* touch, gale::Event* event) {
    gale::Menu::onTouchBegan(touch, event);
    return true;
}

void MenuShollowTouches::onTouchMoved(gale::Touch* touch, gale::Event* event) {
    if (getState() == State::TRACKING) {
        gale::Menu::onTouchMoved(touch, event);
    }
}

void MenuShollowTouches::onTouchEnded(gale::Touch* touch, gale::Event* event) {
    if (getState() == State::TRACKING) {
        gale::Menu::onTouchEnded(touch, event);
    }
}

void MenuShollowTouches::onTouchCancelled(gale::Touch* touch, gale::Event* event) {
    if (getState() == State::TRACKING) {
        gale::Menu::onTouchCancelled(touch, event);
    }
}
