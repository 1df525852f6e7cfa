// RateDialog - the rating prompt: a board asking whether the player enjoys the game, with yes (the
// store's rating page) and no. The automatic prompt appears at most once per installation, at a game
// over that reached the best distance after five counted game overs of this process; "rated" is
// stored before it slides in. The title and game-over screens can show it on demand any number of
// times. Its menu takes only the touches on its two buttons; the screens beneath ignore their own
// buttons while it is shown. Whether one is shown is the game's flow's to know: a prompt reports to
// the flow it is handed as it comes up and as it goes. Depends on the scene graph, the game's services
// and the bridge.
#pragma once

#include "scene/layers/Layer.h"

namespace gale {
class Menu;
class Ref;
class Sprite;
} // namespace gale

class FlowHost;

class RateDialog : public gale::LayerColor {
public:
    // The buttons' tags.
    static constexpr int kYesTag = 0;
    static constexpr int kNoTag = 1;
    /// Counted game overs that pass before the automatic prompt may appear.
    static constexpr int kGameOversBeforePrompt = 5;

    /// Game overs counted since the program started (those at which "rated" was not set); never stored.
    inline static int s_gameOverCount = 0;

    /// A prompt that slides in at once, or after half a second when `delayed`, reporting to `flow`
    /// (not owned; may be null); null when it cannot be made.
    static RateDialog* create(bool delayed, FlowHost* flow);
    /// The same, reporting to the published flow.
    static RateDialog* create(bool delayed);
    /// The automatic rule at a game over: true when it showed the prompt (and stored "rated").
    static bool showIfDue(bool newBest, FlowHost* flow);
    static bool showIfDue(bool newBest);
    /// Shows a prompt at once over the running scene; "rated" is not touched.
    static void show(FlowHost* flow);
    static void show();
    /// Whether the published flow holds a prompt as shown.
    static bool isShown();

    using gale::LayerColor::init;
    virtual bool init(bool delayed);
    /// The handler of both buttons; the click comes first.
    void onButton(gale::Ref* sender);

    gale::Sprite* getBoard() const { return _board; }
    gale::Menu* getMenu() const { return _menu; }

protected:
    RateDialog() = default;
    ~RateDialog() override = default;

private:
    /// Adds a new prompt to the running scene; false when there is none or it cannot be made.
    static bool addToRunningScene(bool delayed, FlowHost* flow);
    /// Removes the prompt (with cleanup) and tells the flow it has gone.
    void close();

    FlowHost* _flow = nullptr;      // not owned: the game stage's flow
    gale::Sprite* _board = nullptr; // not retained: a child
    gale::Menu* _menu = nullptr;    // not retained: a child
};
