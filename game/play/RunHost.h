// RunHost - what the parts of a run (rope objects, background, scenery, best-distance marker, the
// tutorial's steps) share of the game that plays them: the figure, the batch nodes, the game's layer
// (hit effects and the tutorial's boards go on it), the scenery theme, the coin purse, the sound
// effects and the random source. The game fills it in as it builds (it is the game's base) and hands
// it to the parts: they read it and never call the game.
#pragma once

#include "support/GameRandom.h"

#include <optional>

class Hud;
class Strell;

namespace gale {
class Node;
class SpriteBatchNode;
} // namespace gale

class RunHost {
public:
    RunHost(const RunHost&) = delete;
    RunHost& operator=(const RunHost&) = delete;

    /// The figure; null only while the game is still being built.
    Strell* getStrell() const { return _strell; }
    gale::SpriteBatchNode* getDecorBatch() const { return _decorBatch; }
    gale::SpriteBatchNode* getBackBatch() const { return _backBatch; }
    gale::SpriteBatchNode* getFrontBatch() const { return _frontBatch; }
    /// The game's layer: the hit particles go on it (at z 100), and what the tutorial shows over the run.
    gale::Node* getEffectLayer() const { return _layer; }
    /// The scenery theme of the character being played (0..6).
    int getMapThemeType() const;
    /// Pays collected coins into the wallet and shows the new count.
    void addCoins(int count);
    void playEffect(int soundId);
    /// The game's random source; without one (a bare test scene) a source of the run's own, made
    /// at the first draw.
    GameRandom& getRandom();

protected:
    RunHost() = default;
    ~RunHost() = default;

    gale::Node* _layer = nullptr;                 // the game's layer
    Strell* _strell = nullptr;                    // not retained: a child of the game
    gale::SpriteBatchNode* _decorBatch = nullptr; // not retained: children of the game
    gale::SpriteBatchNode* _backBatch = nullptr;
    gale::SpriteBatchNode* _frontBatch = nullptr;
    Hud* _hud = nullptr;                          // not retained: a child of the game
    GameRandom* _random = nullptr;                // not owned: the game context's; may be null

private:
    std::optional<GameRandom> _ownRandom; // only without the context's source
};
