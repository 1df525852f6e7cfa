// ExitDialog - asks whether to leave the game: a dimmed layer over the running scene with exit, rate, share and
// continue, toggled by the back key. While it is shown the game is paused and the dialog's menu holds every touch. Exit
// ends the director, the game's only way to shut down. The game's flow it is handed opens and closes it (pausing and
// releasing the game) and knows the one that is shown. Depends on the scene graph, the game's services and the bridge.
#pragma once

#include "scene/layers/Layer.h"

#include <string>

class FlowHost;
class MenuShollowTouches;

namespace gale {
class MenuItemSprite;
class Ref;
} // namespace gale

class ExitDialog : public gale::LayerColor {
public:
    // The buttons' tags.
    static constexpr int kExitTag = 1;
    static constexpr int kRateTag = 2;
    static constexpr int kShareTag = 3;
    static constexpr int kContinueTag = 4;

    /// A dialog reporting to `flow`; null when it cannot be made.
    static ExitDialog* create(FlowHost* flow);
    /// The flow pauses the game (when there is one) and adds a new dialog to the running scene;
    /// nothing while a dialog is shown.
    static void show();
    static bool isShown() { return getCurrent() != nullptr; }
    /// The flow removes the shown dialog and unpauses the game (when there is one) unless the settings
    /// panel is up, whose pause only its continue releases; nothing when none is shown.
    static void dismiss();
    /// The flow's shown dialog, or null.
    static ExitDialog* getCurrent();

    bool init() override;
    void createContent();
    /// A button of the plain frames, or of the highlighted ones, with the caption `text`, added to the
    /// menu; null when its frames are missing.
    gale::MenuItemSprite* createButton(const std::string& text, bool highlighted);
    /// The buttons' handler; no click is played.
    void onButton(gale::Ref* sender);

    MenuShollowTouches* getMenu() const { return _menu; }

protected:
    ExitDialog() = default;
    ~ExitDialog() override = default;

private:
    FlowHost* _flow = nullptr;                     // not owned: the game stage's flow
    MenuShollowTouches* _menu = nullptr;           // not retained: a child
    bool _complete = false;                        // every button was made
};
