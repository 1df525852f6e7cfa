/*
 * Builds a menu item from colour alone. A LayerColor child fills the item, an optional second
 * LayerColor forms the band, and repaint chooses the normal or pressed colour for each from the
 * item's selected state. selected and unselected run the base class first, so isSelected already
 * holds the new state when repaint reads it. Items come only from create, which uses two-phase
 * construction: nothrow new, init, then autorelease.
 */
#include "support/MenuItemColor.h"

#include "scene/layers/Layer.h"

#include <new>

MenuItemColor* MenuItemColor::create(const gale::Color4B& color, float width, float height) {
    auto* item = new (std::nothrow) MenuItemColor();
    if (item == nullptr) {
        return nullptr;
    }
    if (!item->initWithColor(color, width, height)) {
        // A failed init releases the half-built item instead of returning it.
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemColor::initWithColor(const gale::Color4B& color, float width, float height) {
    // The callback starts empty; the owner attaches one later.
    if (!initWithCallback(gale::geMenuCallback())) {
        return false;
    }
    _normalColor = color;
    // The pressed colour starts equal to the normal one, so a press shows no change until
    // setSelectedColor is called.
    _pressedColor = color;
    _background = gale::LayerColor::create(color, width, height);
    if (_background == nullptr) {
        return false;
    }
    addChild(_background);
    setContentSize(gale::Size(width, height));
    // Cascading opacity lets a fade of the item reach both colour layers.
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemColor::addBand(const gale::Color4B& normal, const gale::Color4B& pressed, float height) {
    // The band's width is taken from the item at this moment; a later resize does not stretch it.
    gale::LayerColor* band = gale::LayerColor::create(normal, getContentSize().width, height);
    if (band == nullptr) {
        return;
    }
    // The new band is made before the old one is removed, so a failed creation leaves the old band
    // in place.
    if (_band != nullptr) {
        _band->removeFromParentAndCleanup(true);
    }
    _band = band;
    addChild(_band);
    _bandNormalColor = normal;
    _bandPressedColor = pressed;
    // Painting at once gives the new band the right colour even if the item is pressed now.
    repaint();
}

void MenuItemColor::selected() {
    gale::MenuItem::selected();
    repaint();
}

void MenuItemColor::unselected() {
    gale::MenuItem::unselected();
    repaint();
}

void MenuItemColor::repaint() {
    const bool pressed = isSelected();
    const auto paint = [](gale::LayerColor* layer, const gale::Color4B& color) {
        // setColor takes only red, green and blue, so the alpha channel is applied through
        // setOpacity.
        layer->setColor(gale::Color3B(color.r, color.g, color.b));
        layer->setOpacity(color.a);
    };
    paint(_background, pressed ? _pressedColor : _normalColor);
    if (_band != nullptr) {
        paint(_band, pressed ? _bandPressedColor : _bandNormalColor);
    }
}
