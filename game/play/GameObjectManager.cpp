#include "play/GameObjectManager.h"

#include "play/GameObject.h"
#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"

#include "core/Log.h"
#include "scene/sprites/SpriteBatchNode.h"

#include <cstdint>
#include <new>
#include <utility>

namespace {
// Room reserved up front so that a frame that only moves objects between the lists allocates nothing.
constexpr std::size_t kReservedObjects = 32;
constexpr int kWindZ = 10;
constexpr int kObjectZ = 1;
// Objects made ahead, by type (gusts, electric ball, red, yellow and moving boxes, coins): the most of a
// kind the packaged courses can keep on the screen at once, counted over any run of patterns within
// 1,400 px of course (a screen's height and an object's). A course that needs more makes them then.
constexpr std::array<std::size_t, 8> kSpares = {3, 3, 2, 5, 3, 2, 3, 14};

bool isWind(kGameObjectType type) { return type <= kGameObjectWind2; }
} // namespace

GameObjectManager* GameObjectManager::create(RunHost& host, PatternSource patterns) {
    auto* manager = new (std::nothrow) GameObjectManager(host, std::move(patterns));
    if (manager != nullptr) {
        manager->makeSpares();
    }
    return manager;
}

GameObjectManager::~GameObjectManager() = default;

void GameObjectManager::makeSpares() {
    gale::SpriteBatchNode* front = _host.getFrontBatch();
    gale::SpriteBatchNode* back = _host.getBackBatch();
    std::int64_t frontQuads = front != nullptr ? static_cast<std::int64_t>(front->getDescendants().size()) : 0;
    std::int64_t backQuads = back != nullptr ? static_cast<std::int64_t>(back->getDescendants().size()) : 0;
    for (std::size_t type = 0; type < _spares.size(); ++type) {
        std::vector<gale::RefPtr<GameObject>>& spares = _spares[type];
        spares.reserve(kSpares[type]);
        while (spares.size() < kSpares[type]) {
            GameObject* object = GameObject::create(static_cast<kGameObjectType>(type), _host, false);
            if (object == nullptr) {
                break; // obtain logs it when the run needs one
            }
            spares.emplace_back(object);
            (type == kGameObjectElectricBall ? backQuads : frontQuads) += GameUtil::subtreeSize(object);
        }
    }
    // The batches make room for every object made ahead now, not in the frame it joins.
    for (auto [batch, quads] : {std::pair{front, frontQuads}, std::pair{back, backQuads}}) {
        if (batch != nullptr) {
            batch->reserveCapacity(quads);
        }
    }
}

GameObjectManager::GameObjectManager(RunHost& host, PatternSource patterns)
    : _host(host), _patterns(std::move(patterns)) {
    _active.reserve(kReservedObjects);
    for (std::vector<GameObject*>& pool : _pools) {
        pool.reserve(kReservedObjects);
    }
}

void GameObjectManager::update(float dt) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _active.size(); ++i) {
        GameObject* object = _active[i];
        object->update(dt);
        if (object->isFinished()) {
            _pools[object->getType()].push_back(object);
        } else {
            _active[kept++] = object;
        }
    }
    _active.resize(kept);
    spawn();
}

void GameObjectManager::nextPattern() {
    _pattern = _patterns ? _patterns() : nullptr;
    _nextIndex = 0;
}

void GameObjectManager::spawn() {
    const Strell* strell = _host.getStrell();
    if (_rush || strell == nullptr) {
        return;
    }
    const float limit = strell->getDistance() + strell->getPositionY();
    if (_pattern == nullptr) {
        // The first pattern of a run starts at course position 0; a course without patterns places
        // nothing and asks again next frame.
        if (!_drawn) {
            _base = 0;
            _drawn = true;
        }
        nextPattern();
        if (_pattern == nullptr) {
            return;
        }
    }
    if (_pattern->objects.empty()) {
        // A pattern without objects only takes its length of course, once per frame at most.
        _base += _pattern->length;
        nextPattern();
        return;
    }
    if (_nextIndex >= _pattern->objects.size()) {
        return;
    }
    const float start = _base + _pattern->offset;
    for (std::size_t i = _nextIndex; i < _pattern->objects.size(); ++i) {
        const ObjectConfig& config = _pattern->objects[i];
        const float p = start + config.position;
        if (p >= limit) {
            _nextIndex = i;
            return;
        }
        if (GameObject* object = obtain(config.type)) {
            object->setCoursePosition(p);
            object->setSide(config.left);
        }
        if (i + 1 == _pattern->objects.size()) {
            _base += _pattern->length;
            nextPattern();
            return;
        }
    }
}

GameObject* GameObjectManager::takeFromPool(kGameObjectType type) {
    std::vector<GameObject*>& pool = _pools[type];
    if (pool.empty()) {
        return nullptr;
    }
    GameObject* object = pool.front();
    pool.erase(pool.begin());
    return object;
}

GameObject* GameObjectManager::obtain(kGameObjectType type) {
    if (type < kGameObjectWind0 || type > kGameObjectCoin) {
        return nullptr;
    }
    GameObject* object = takeFromPool(type);
    if (object != nullptr) {
        // Re-added last, so it draws above its siblings of the same z; the cleanup stops its actions.
        gale::Node* parent = object->getParent();
        object->retain();
        object->removeFromParentAndCleanup(true);
        if (parent != nullptr) {
            parent->addChild(object, object->getLocalZOrder(), object->getName());
        }
        object->release();
        object->reset();
    } else {
        // One made ahead gets the first reset a new one has when made (its random numbers drawn
        // now, as a new one's would be), then joins the batch where a new one would.
        gale::RefPtr<GameObject> spare;
        if (!_spares[type].empty()) {
            spare = std::move(_spares[type].back());
            _spares[type].pop_back();
            spare->reset();
            object = spare.get();
        } else {
            object = GameObject::create(type, _host);
        }
        gale::SpriteBatchNode* batch =
            type == kGameObjectElectricBall ? _host.getBackBatch() : _host.getFrontBatch();
        if (object == nullptr || batch == nullptr) {
            _placeLog.log("GameObjectManager: cannot place a rope object of type %d", static_cast<int>(type));
            return nullptr;
        }
        batch->addChild(object, isWind(type) ? kWindZ : kObjectZ);
    }
    _active.push_back(object);
    ++_obtained;
    return object;
}

void GameObjectManager::setRush(bool on) {
    if (on == _rush) {
        return;
    }
    _rush = on;
    if (!on) {
        const Strell* strell = _host.getStrell();
        _base = (strell != nullptr ? strell->getDistance() : 0) + kRushGap;
        _drawn = true;
        nextPattern();
    }
}
