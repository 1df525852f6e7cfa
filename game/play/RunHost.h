// RunHost - what the parts of a run (rope objects, background, best-distance marker) need of the game
// that plays them: the figure, the batch nodes, the layer hit effects go on, the scenery theme, the
// coin purse, the sound effects and the random source. The game implements it; the parts are handed it
// and never look the game up.
#pragma once

class GameRandom;
class Strell;

namespace gale {
class Node;
class SpriteBatchNode;
} // namespace gale

class RunHost {
public:
    virtual ~RunHost() = default;
    /// The figure; null only while the game is still being built.
    virtual Strell* getStrell() const = 0;
    virtual gale::SpriteBatchNode* getDecorBatch() const = 0;
    virtual gale::SpriteBatchNode* getBackBatch() const = 0;
    virtual gale::SpriteBatchNode* getFrontBatch() const = 0;
    /// The layer the hit particles go on (at z 100); null for none.
    virtual gale::Node* getEffectLayer() = 0;
    /// The scenery theme of the character being played (0..6).
    virtual int getMapThemeType() const = 0;
    /// Pays collected coins into the wallet and shows the new count.
    virtual void addCoins(int count) = 0;
    virtual void playEffect(int soundId) = 0;
    virtual GameRandom& getRandom() = 0;
};
