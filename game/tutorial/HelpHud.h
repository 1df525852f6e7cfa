// HelpHud - the title strip over a tutorial run: the word "tutorial" and a SKIP button, which ends the
// tutorial for good and asks the game's flow it is handed for the title screen.
#pragma once

#include "scene/layers/Layer.h"

class FlowHost;
class Game;

class HelpHud : public gale::Layer {
public:
    /// A strip added to `game` at z 100 (the game's heads-up display level).
    static void show(Game& game, FlowHost* flow);
    /// Autoreleased; null when the layer cannot be made. `game` is the game it is shown over, `flow`
    /// the one skip reports to.
    static HelpHud* create(Game& game, FlowHost* flow);

    bool init() override;
    /// Marks the tutorial done, stops the game's steps and asks the flow for the title.
    void skip();

protected:
    HelpHud(Game& game, FlowHost* flow) : _game(game), _flow(flow) {}
    ~HelpHud() override = default;

private:
    Game& _game;     // the parent: outlives the strip
    FlowHost* _flow; // not owned: the game stage's flow
};
