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
} // namespace

Ref::Ref() : _ID(g_lastObjectID.fetch_add(1, std::memory_order_relaxed) + 1) {}

// With no script engine installed there is nothing to tell on destruction.
Ref::~Ref() = default;

void Ref::release() {
    if (--_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool() : AutoreleasePool("gale autorelease pool") {}

AutoreleasePool::AutoreleasePool(std::string name) : _name(std::move(name)) {
    _managedObjectArray.reserve(150);
    AutoreleasePoolManager::getInstance()->push(this);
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
    return Service<ScriptEngineManager>::getOrMake("ScriptEngineManager", [] { return new ScriptEngineManager(); });
}

void ScriptEngineManager::destroyInstance() { Service<ScriptEngineManager>::destroy(); }

ScriptEngineManager::~ScriptEngineManager() { delete _scriptEngine; }

bool ScriptEngineManager::sendNodeEvent(void*, int) { return false; }
bool ScriptEngineManager::sendNodeEventUnlessSuppressed(void*, int) { return false; }
bool ScriptEngineManager::sendNodeEventAlways(void*, int) { return false; }

const char* galeVersion() { return "gale 1.0"; }

} // namespace gale
