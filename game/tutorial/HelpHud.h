// HelpHud - the title strip over a tutorial run: the word "tutorial" and a SKIP button, which ends the
// tutorial for good and goes to the title screen.
#pragma once

#include "scene/layers/Layer.h"

class Game;

class HelpHud : public gale::Layer {
public:
    /// A strip added to `game` at z 100 (the game's heads-up display level).
    static void show(Game& game);
    /// Autoreleased; null when the layer cannot be made. `game` is the game it is shown over.
    static HelpHud* create(Game& game);

    bool init() override;
    /// Marks the tutorial done, stops the game's steps and replaces the scene with the title.
    void skip();

protected:
    explicit HelpHud(Game& game) : _game(game) {}
    ~HelpHud() override = default;

private:
    Game& _game; // the parent: outlives the strip
};
