// CloudManager - brings the scenery of the map theme past the rope: clouds every 200-399 units of walked
// distance, the theme's other pieces spaced by their heights, each moved with the course plus its own
// drift and pooled by type once it leaves the top, and 40 speed lines for a rush. Made with a reference
// count of one for its owner, the game. The lists do not retain: the pieces are children of the game's
// decor batch, which owns them. Pieces of every type of the theme and a rush's speed lines are made
// with the manager, ahead of the run, and wait outside the batch until a piece of their type is needed
// and none is pooled; they begin (draw their random numbers) and join the batch when a new piece would
// have been made, so the run is the same. Speed lines that have left the top wait there again.
#pragma once

#include "play/scenery/DecorTable.h"

#include "core/Ref.h"
#include "core/RefPtr.h"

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

    /// The first pooled piece of the type, reset, else one made ahead or a new one, begun and added to
    /// the batch; null when it cannot be made. Not added to the active list.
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
    /// Pieces that joined the batch new so far, speed lines included, made ahead or not (for
    /// diagnostics and benchmarks).
    std::size_t getMadeCount() const { return _made; }
    /// Pieces of a type made ahead (or speed lines back from a rush) waiting outside the batch.
    std::size_t getSpareCount(kDecorObjectType type) const;

protected:
    explicit CloudManager(RunHost& host);
    ~CloudManager() override;

private:
    bool init();
    /// The start scenery: three clouds, and two sea ripples where the theme has them.
    void populate();
    /// Makes the pieces that wait outside the batch: of each type of the theme, and the speed lines.
    void makeSpares();
    /// A piece of the type made ahead (or a speed line back from a rush), begun; null when none
    /// waits. The caller adds it to the batch.
    gale::RefPtr<DecorObject> takeSpare(kDecorObjectType type);

    RunHost& _host;
    gale::SpriteBatchNode* _batch = nullptr; // the game's decor batch; not owned
    std::vector<DecorObject*> _active;       // not retained
    std::vector<DecorObject*> _pool;         // not retained; children of the batch above the top
    std::vector<gale::RefPtr<DecorObject>> _spares; // made ahead, not begun; outside the batch
    float _nextCloudDistance = 0;
    DecorObject* _previous = nullptr; // not retained; null before the second piece
    DecorObject* _upcoming = nullptr; // not retained; hidden child of the batch, or null
    float _nextDecorDistance = 0;
    const DecorTable::Theme* _theme = nullptr;
    std::size_t _made = 0;
};
