// MenuItemColor - a menu item drawn as one plain rectangle, with an optional thinner band along its
// bottom edge; both switch to their pressed colours while the item is pressed. It needs no image.
#pragma once

#include "core/Types.h"
#include "scene/menu/MenuItem.h"

namespace gale {
class LayerColor;
}

class MenuItemColor : public gale::MenuItem {
public:
    /// An item of `width` x `height` in `color`, with no callback yet; null on failure.
    static MenuItemColor* create(const gale::Color4B& color, float width, float height);

    void selected() override;
    void unselected() override;

    virtual bool initWithColor(const gale::Color4B& color, float width, float height);

    /// The main rectangle's pressed colour; shows from the next press.
    void setSelectedColor(const gale::Color4B& color) { _pressedColor = color; }
    /// A band of `height` units along the bottom edge, as wide as the item is now. A second call
    /// replaces the first band.
    void addBand(const gale::Color4B& normal, const gale::Color4B& pressed, float height);

protected:
    MenuItemColor() = default;
    ~MenuItemColor() override = default;

private:
    void repaint();

    gale::LayerColor* _background = nullptr; // a child: held by the child list
    gale::Color4B _normalColor;
    gale::Color4B _pressedColor;
    gale::LayerColor* _band = nullptr; // a child, null until addBand
    gale::Color4B _bandNormalColor;
    gale::Color4B _bandPressedColor;
};
