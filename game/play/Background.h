// Background - what lies under the rope at the start of a run, scrolled away with the course: the
// scenery theme's ground colour rising until it fills the screen, the hill and the start base sliding
// up and out of sight, and the rope line rising until its bottom edge reaches the bottom of the screen.
// A child of the game layer; its sprites live in the game's decor batch, its colour layer is its own.
#pragma once

#include "core/Types.h"
#include "scene/Node.h"

class RunHost;

namespace gale {
class LayerColor;
class Sprite;
class SpriteBatchNode;
} // namespace gale

class Background : public gale::Node {
public:
    /// How far the ground colour rises before it covers the screen.
    static constexpr float kGroundRise = 998.0f;

    /// Null when the node cannot be made. The host (its decor batch must exist) is borrowed and
    /// outlives the background; a missing frame leaves its piece out (logged by the frame cache).
    static Background* create(RunHost& host);

    /// The ground colour (0xAARRGGBB) of a scenery theme; themes outside 1..6 use theme 0's.
    static unsigned int groundColor(int mapTheme);

    /// Scrolls by the course (called by the game; the node is not scheduled).
    void update(float dt) override;

    gale::Sprite* getHill() const { return _hill; }
    gale::Sprite* getStartBase() const { return _startBase; }
    gale::Sprite* getRopeLine() const { return _ropeLine; }
    gale::LayerColor* getGround() const { return _ground; }

protected:
    explicit Background(RunHost& host) : _host(host) {}
    ~Background() override;
    bool init() override;

private:
    /// Moves a scrolling sprite up; once it is out of sight it is removed and forgotten.
    void scrollAway(gale::Sprite*& sprite, float dy);

    RunHost& _host;
    gale::SpriteBatchNode* _decorBatch = nullptr; // the game's; not owned
    gale::LayerColor* _ground = nullptr;          // child
    gale::Sprite* _hill = nullptr;                // children of the decor batch; null once removed
    gale::Sprite* _startBase = nullptr;
    gale::Sprite* _ropeLine = nullptr;
};
