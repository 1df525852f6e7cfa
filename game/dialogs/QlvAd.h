// QlvAd - the cross-promotion popup for one of the maker's other games: a dimmed layer over the
// running scene with the game's picture, which opens its store page when tapped, and a close button.
// It slides in from the left; close slides it out to the right and removes it once faded. Its menu
// holds every touch while it is shown. The cross-promotion schedule decides when to show it.
// Depends on the scene graph, the game's services and the bridge.
#pragma once

#include "scene/layers/Layer.h"

#include <string>

class MenuShollowTouches;

namespace gale {
class Ref;
}

class QlvAd : public gale::LayerColor {
public:
    /// The promoted game.
    enum Type : int { BRINDOR = 0, VEXBLOOM = 1 };
    // The items' tags.
    static constexpr int kCloseTag = 0;
    static constexpr int kPictureTag = 1;

    /// Adds a new popup of `type` to the running scene and logs "qlvAdShow"; nothing without a scene
    /// or when the popup cannot be made.
    static void show(int type);
    /// Null when the popup cannot be made.
    static QlvAd* create(int type);
    /// The picture's file for a type in a language (vexbloom has a Chinese one; any other type is
    /// brindor's).
    static const char* pictureFile(int type, bool chinese);

    using gale::LayerColor::init;
    virtual bool init(int type);
    /// The picture opens the store page and stays open; the close button closes.
    void onButton(gale::Ref* sender);
    /// Slides the menu out and fades the layer, then removes it (0.4 s).
    void close();

    int getType() const { return _type; }
    MenuShollowTouches* getMenu() const { return _menu; }

private:
    int _type = BRINDOR;
    MenuShollowTouches* _menu = nullptr; // not retained: a child
    bool _closing = false;
};
