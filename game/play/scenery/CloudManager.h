// CloudManager - brings the scenery of the map theme past the rope: clouds every 200-399 units of walked
// distance, the theme's other pieces spaced by their heights, each moved with the course plus its own
// drift and pooled by type once it leaves the top, and 40 speed lines for a rush. Made with a reference
// count of one for its owner, the game. The lists do not retain: the pieces are children of the game's
// decor batch, which owns them.
#pragma once

#include "play/scenery/DecorTable.h"

#include "core/Ref.h"

#include <vector>

class DecorObject;
class RunHost;

namespace gale {
class SpriteBatchNode;
}

class CloudManager : public gale::Ref {
public:
    /// Speed lines a rush adds.
    static constexpr int kSpeedLines = 40;
    /// Local z of the speed lines in the decor batch.
    static constexpr int kSpeedLineZ = 999;

    /// Owned by the caller (count one), with the start scenery in place; null (logged) when the host
    /// has no decor batch. The host is borrowed and outlives the manager.
    static CloudManager* create(RunHost& host);

    /// One frame of play: brings in at most one cloud and one other piece, moves every piece and
    /// pools (or, for speed lines, removes) those that have left the top.
    void update(float dt);
    /// 40 speed lines spread over 2000 units around the screen.
    void startRush();
    /// Nothing: the speed lines leave at the top on their own.
    void endRush() {}

    /// The first pooled piece of the type, reset, or a new one added to the batch; null when it cannot
    /// be made. Not added to the active list.
    DecorObject* obtain(kDecorObjectType type);
    /// The next piece's type from the theme's table, never a big planet after a big planet.
    kDecorObjectType pickDecorType();
    /// Makes the upcoming piece the previous one, obtains a new upcoming one (hidden) and moves the
    /// distance at which it comes into view on by the gap between the two.
    void prepareNext();
    /// Obtains a piece of the type at (x, y) and makes it active; null when it cannot be made.
    DecorObject* place(kDecorObjectType type, float x, float y);

    /// The pieces on screen, in the order they came.
    const std::vector<DecorObject*>& getActive() const { return _active; }
    /// Pieces that left the top, waiting above it for reuse.
    const std::vector<DecorObject*>& getPool() const { return _pool; }
    /// The piece that comes next, hidden until then; null when it could not be made.
    DecorObject* getUpcoming() const { return _upcoming; }
    float getNextDecorDistance() const { return _nextDecorDistance; }
    float getNextCloudDistance() const { return _nextCloudDistance; }
    /// Pieces made anew so far, speed lines included (for diagnostics and benchmarks).
    std::size_t getMadeCount() const { return _made; }

protected:
    explicit CloudManager(RunHost& host);
    ~CloudManager() override = default;

private:
    bool init();
    /// The start scenery: three clouds, and two sea ripples where the theme has them.
    void populate();

    RunHost& _host;
    gale::SpriteBatchNode* _batch = nullptr; // the game's decor batch; not owned
    std::vector<DecorObject*> _active;       // not retained
    std::vector<DecorObject*> _pool;         // not retained; children of the batch above the top
    float _nextCloudDistance = 0;
    DecorObject* _previous = nullptr; // not retained; null before the second piece
    DecorObject* _upcoming = nullptr; // not retained; hidden child of the batch, or null
    float _nextDecorDistance = 0;
    const DecorTable::Theme* _theme = nullptr;
    std::size_t _made = 0;
};
