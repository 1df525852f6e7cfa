#include "core/Ref.h"

#include "core/Services.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace gale {

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
};

namespace {
// Atomic: worker threads make objects too (the texture cache's loader decodes images).
std::atomic<unsigned int> g_lastObjectID{0};

// The weak table: one slot per observed live object, reused through a free list. A slot's
// generation moves on when its object dies, so handles taken before read as dead. Entry 0 is
// never handed out, so a zero slot means "no object".
struct WeakSlot {
    std::uint32_t generation;
    std::uint32_t nextFree; // 0 ends the list
};

struct WeakTable {
    std::vector<WeakSlot> slots{WeakSlot{0, 0}};
    std::uint32_t firstFree = 0;
};

// Made on first use and never destroyed, so an object that dies during static destruction can still
// end its slot.
WeakTable& weakTable() {
    static auto* table = new WeakTable();
    return *table;
}
} // namespace

namespace detail {

WeakHandle observe(Ref* object) {
    if (!object) {
        return {};
    }
    WeakTable& table = weakTable();
    if (object->_weakSlot == 0) {
        if (table.firstFree != 0) {
            object->_weakSlot = table.firstFree;
            table.firstFree = table.slots[table.firstFree].nextFree;
        } else {
            object->_weakSlot = static_cast<std::uint32_t>(table.slots.size());
            table.slots.push_back(WeakSlot{1, 0});
        }
    }
    return {object->_weakSlot, table.slots[object->_weakSlot].generation};
}

bool isAlive(WeakHandle handle) {
    // Handles are only made by `observe`, so a non-zero slot is inside the table.
    return handle.slot != 0 && weakTable().slots[handle.slot].generation == handle.generation;
}

} // namespace detail

Ref::Ref() : _ID(g_lastObjectID.fetch_add(1, std::memory_order_relaxed) + 1) {}

// Objects deleted directly, without a last release, end their weak references here.
Ref::~Ref() {
    if (_weakSlot != 0) {
        endWeakReferences();
    }
}

void Ref::release() {
    if (--_referenceCount == 0) {
        // Observers read null from here on, so nothing reached from the destructors sees this
        // half-destroyed object through a weak reference.
        if (_weakSlot != 0) {
            endWeakReferences();
        }
        delete this;
    }
}

void Ref::endWeakReferences() {
    WeakTable& table = weakTable();
    WeakSlot& slot = table.slots[_weakSlot];
    ++slot.generation;
    slot.nextFree = table.firstFree;
    table.firstFree = _weakSlot;
    _weakSlot = 0;
}

Ref* Ref::autorelease() {
    // Without the application's pools (logged) the object is kept rather than lost mid-use.
    if (AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance()) {
        manager->getCurrentPool()->addObject(this);
    }
    return this;
}

AutoreleasePool::AutoreleasePool() : AutoreleasePool("gale autorelease pool") {}

AutoreleasePool::AutoreleasePool(std::string name) : _name(std::move(name)) {
    _managedObjectArray.reserve(150);
    if (AutoreleasePoolManager* manager = AutoreleasePoolManager::getInstance()) {
        manager->push(this);
    }
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (AutoreleasePoolManager* manager = Service<AutoreleasePoolManager>::get()) {
        manager->pop();
    }
}

void AutoreleasePool::addObject(Ref* object) { _managedObjectArray.push_back(object); }

void AutoreleasePool::clear() {
    // Take the list first: destructors that run here may autorelease new objects into this pool,
    // and those must neither be lost nor disturb this pass.
    // The two buffers trade places each pass and keep their capacity, so a steady frame allocates nothing.
    std::vector<Ref*> releasing;
    releasing.swap(_spare);
    releasing.clear();
    std::swap(releasing, _managedObjectArray);
    for (Ref* object : releasing) {
        object->release();
    }
    releasing.clear();
    if (releasing.capacity() > _spare.capacity()) {
        _spare.swap(releasing);
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) != _managedObjectArray.end();
}

AutoreleasePoolManager* AutoreleasePoolManager::getInstance() {
    return Service<AutoreleasePoolManager>::made("AutoreleasePoolManager");
}

AutoreleasePoolManager* AutoreleasePoolManager::makeInstance() {
    if (!Service<AutoreleasePoolManager>::get()) {
        Service<AutoreleasePoolManager>::install("AutoreleasePoolManager", new AutoreleasePoolManager());
        // The default pool pushes itself and lives until the manager is destroyed.
        new AutoreleasePool("gale autorelease pool");
    }
    return Service<AutoreleasePoolManager>::get();
}

void AutoreleasePoolManager::destroyInstance() { Service<AutoreleasePoolManager>::destroy(); }

AutoreleasePoolManager::AutoreleasePoolManager() { _releasePoolStack.reserve(10); }

AutoreleasePoolManager::~AutoreleasePoolManager() {
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back(); // pops itself
    }
}

AutoreleasePool* AutoreleasePoolManager::getCurrentPool() const { return _releasePoolStack.back(); }

bool AutoreleasePoolManager::isObjectInPools(const Ref* object) const {
    return std::any_of(_releasePoolStack.begin(), _releasePoolStack.end(),
                       [object](const AutoreleasePool* pool) { return pool->contains(object); });
}

void AutoreleasePoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void AutoreleasePoolManager::pop() {
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    return Service<ScriptEngineManager>::made("ScriptEngineManager");
}

ScriptEngineManager* ScriptEngineManager::makeInstance() {
    if (!Service<ScriptEngineManager>::get()) {
        Service<ScriptEngineManager>::install("ScriptEngineManager", new ScriptEngineManager());
    }
    return Service<ScriptEngineManager>::get();
}

void ScriptEngineManager::destroyInstance() { Service<ScriptEngineManager>::destroy(); }

ScriptEngineManager::~ScriptEngineManager() { delete _scriptEngine; }

bool ScriptEngineManager::sendNodeEvent(void*, int) { return false; }
bool ScriptEngineManager::sendNodeEventUnlessSuppressed(void*, int) { return false; }
bool ScriptEngineManager::sendNodeEventAlways(void*, int) { return false; }

const char* galeVersion() { return "gale 1.0"; }

} // namespace gale
