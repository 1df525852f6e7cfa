// RateDialog - the rating prompt: a board asking whether the player enjoys the game, with yes (the
// store's rating page) and no. The automatic prompt appears at most once per installation, at a game
// over that reached the best distance after five counted game overs of this process; "rated" is
// stored before it slides in. The title and game-over screens can show it on demand any number of
// times. Its menu takes only the touches on its two buttons; the screens beneath ignore their own
// buttons while it is shown. Depends on the scene graph, the game's services and the bridge.
#pragma once

#include "scene/layers/Layer.h"

namespace gale {
class Menu;
class Ref;
class Sprite;
} // namespace gale

class RateDialog : public gale::LayerColor {
public:
    // The buttons' tags.
    static constexpr int kYesTag = 0;
    static constexpr int kNoTag = 1;
    /// Counted game overs that pass before the automatic prompt may appear.
    static constexpr int kGameOversBeforePrompt = 5;

    /// Game overs counted since the program started (those at which "rated" was not set); never stored.
    inline static int s_gameOverCount = 0;

    /// A prompt that slides in at once, or after half a second when `delayed`; null when it cannot be
    /// made.
    static RateDialog* create(bool delayed);
    /// The automatic rule at a game over: true when it showed the prompt (and stored "rated").
    static bool showIfDue(bool newBest);
    /// Shows a prompt at once over the running scene; "rated" is not touched.
    static void show();
    static bool isShown() { return s_shown; }

    using gale::LayerColor::init;
    virtual bool init(bool delayed);
    /// The handler of both buttons; the click comes first.
    void onButton(gale::Ref* sender);

    gale::Sprite* getBoard() const { return _board; }
    gale::Menu* getMenu() const { return _menu; }

protected:
    RateDialog() = default;
    /// Clears the shown flag for a prompt that leaves with its scene.
    ~RateDialog() override;

private:
    /// Adds a new prompt to the running scene; false when there is none or it cannot be made.
    static bool addToRunningScene(bool delayed);

    inline static bool s_shown = false;
    gale::Sprite* _board = nullptr; // not retained: a child
    gale::Menu* _menu = nullptr;    // not retained: a child
};
