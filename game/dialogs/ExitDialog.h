// ExitDialog - asks whether to leave the game: a dimmed layer over the running scene with exit, rate,
// share and continue, toggled by the back key. While it is shown the game is paused and the dialog's
// menu holds every touch. Exit ends the director, the game's only way to shut down. At most one
// dialog exists at a time. Depends on the scene graph, the game's services and the bridge.
#pragma once

#include "core/WeakRef.h"
#include "scene/layers/Layer.h"

#include <string>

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

    /// Null when the dialog cannot be made.
    static ExitDialog* create();
    /// Pauses the game (when there is one) and adds a new dialog to the running scene; nothing while
    /// a dialog is shown.
    static void show();
    static bool isShown() { return s_current.get() != nullptr; }
    /// Removes the shown dialog and unpauses the game (when there is one); nothing when none is shown.
    static void dismiss();
    /// The shown dialog, or null.
    static ExitDialog* getCurrent() { return s_current.get(); }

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
    /// Forgets itself as the current dialog (a scene replaced under it takes it along).
    ~ExitDialog() override;

private:
    inline static gale::WeakRef<ExitDialog> s_current; // not retained: its parent holds it
    MenuShollowTouches* _menu = nullptr;           // not retained: a child
    bool _complete = false;                        // every button was made
};
