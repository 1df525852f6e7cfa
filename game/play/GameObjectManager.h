// GameObjectManager - turns the course's patterns into rope objects: places each object when its course
// position comes into view below the screen (p < d + y_f), steps the active ones once per frame, and
// returns finished ones to a pool of their kind for reuse. Nothing is placed during a rush; after it
// the course resumes 200 px ahead of the figure with a new pattern. Made with a reference count of one
// for its owner, the game. The lists do not retain: the objects live as children of the batch nodes.
// A few objects of each kind are made with the manager, ahead of the run, so that placements that find
// their pool empty allocate nothing; each is made without its first reset, which runs when it is placed,
// so the random numbers are drawn and the object joins its batch at the moment a new one would have.
#pragma once

#include "model/CoursePatterns.h"

#include "core/Log.h"
#include "core/Ref.h"
#include "core/RefPtr.h"

#include <array>
#include <functional>
#include <vector>

class GameObject;
class RunHost;

class GameObjectManager : public gale::Ref {
public:
    /// The next pattern of the course; null when there is none (nothing is placed meanwhile). The
    /// pattern must live until the next call.
    using PatternSource = std::function<const PatternConfig*()>;

    /// Distance ahead of the figure at which the course resumes after a rush.
    static constexpr float kRushGap = 200.0f;

    /// Owned by the caller (count one); null when out of memory. The host is borrowed and outlives it.
    static GameObjectManager* create(RunHost& host, PatternSource patterns);

    /// Does nothing: the first update draws the first pattern.
    void start() {}
    /// Steps every active object (pooling the finished ones), then places what has come into view.
    void update(float dt);
    /// Suspends placing while on; turning it off restarts the course kRushGap ahead of the figure.
    void setRush(bool on);

    /// Places the objects of the current pattern that have come into view, up to its end.
    void spawn();
    /// The oldest pooled object of the type (re-added last in its batch node, reset), else one made
    /// ahead, else a new one (both reset and added last), appended to the active list; null when none
    /// can be made.
    GameObject* obtain(kGameObjectType type);

    const std::vector<GameObject*>& getActive() const { return _active; }
    /// Pooled objects of a type, oldest first.
    const std::vector<GameObject*>& getPool(kGameObjectType type) const { return _pools[type]; }
    /// Objects of a type made ahead and not placed yet.
    std::size_t getSpareCount(kGameObjectType type) const { return _spares[type].size(); }
    const PatternConfig* getPattern() const { return _pattern; }
    /// Objects placed or taken from a pool so far (for diagnostics and benchmarks).
    std::size_t getObtainedCount() const { return _obtained; }
    float getBase() const { return _base; }

protected:
    GameObjectManager(RunHost& host, PatternSource patterns);
    ~GameObjectManager() override;

private:
    GameObject* takeFromPool(kGameObjectType type);
    /// Makes the objects of each kind that wait to be placed when their pool is empty.
    void makeSpares();
    void nextPattern();

    RunHost& _host;
    PatternSource _patterns;
    const PatternConfig* _pattern = nullptr; // borrowed from the source; null before the first draw
    bool _drawn = false;                     // the first pattern has been asked for
    std::size_t _nextIndex = 0;
    float _base = 0; // course position of the current pattern's start
    bool _rush = false;
    std::size_t _obtained = 0;
    std::vector<GameObject*> _active;                   // spawn order; not retained
    std::array<std::vector<GameObject*>, 8> _pools;     // by type, oldest first; not retained
    std::array<std::vector<gale::RefPtr<GameObject>>, 8> _spares; // by type; made ahead, outside the tree
    gale::RepeatedLog _placeLog; // a placement that fails fails again with the course's next objects
};
