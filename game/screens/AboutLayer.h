// AboutLayer - the about screen the settings panel opens: a white page with the game's logo, a back
// button, a link to the maker's web site and a promotional picture of the maker's game vexbloom that
// opens its store page. It runs in a scene of its own pushed over the current one; the back button or
// the back key pops it. Depends on the scene graph, the game's services and the bridge.
#pragma once

#include "scene/Event.h"
#include "scene/layers/Layer.h"

namespace gale {
class Ref;
}

class AboutLayer : public gale::LayerColor {
public:
    // The buttons' tags.
    static constexpr int kBackTag = 0;
    static constexpr int kLinkTag = 1;
    static constexpr int kPictureTag = 2;

    /// Pushes a new scene holding a new about screen; the screen below stays on the stack. Nothing
    /// (logged) when the screen cannot be made.
    static void showScene();
    /// Null when the layer cannot be made.
    static AboutLayer* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    /// The back key (code 6) pops the screen; other keys do nothing.
    void onKeyReleased(gale::EventKeyboard::KeyCode keyCode, gale::Event* event) override;
    /// The handler of the three buttons; the click comes first.
    void onButton(gale::Ref* sender);

protected:
    AboutLayer() = default;
    ~AboutLayer() override = default;

private:
    /// Pops the screen once: a second back (key or button) before the pop has run would pop the
    /// screen beneath it.
    void leave();

    bool _leaving = false;
};
