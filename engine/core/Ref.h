// Ref - the intrusive reference count every engine object derives from, and the autorelease
// pools that give up an object's first reference at the end of the frame that made it.
//
// Ownership rules (the one statement of them; docs/ARCHITECTURE.md repeats it):
//  1. A constructor leaves the count at 1, owned by the caller.
//  2. A `create` function constructs and initialises; on success it calls `autorelease` and returns
//     the object, on failure it deletes it and returns null. The result is owned by the current pool.
//  3. Whoever keeps an object retains it (parents, `Vector`, `Map`, caches, members) and releases it
//     when it lets go; each `retain` has its `release` in the same class. A retained member is a
//     `RefPtr` (core/RefPtr.h), which does both.
//  4. A raw pointer parameter or result borrows. A pointer field that does not retain says so.
//  5. Once per frame the director clears the current pool: objects nobody retained die there.
//  6. A pointer kept across frames without retaining is a `WeakRef` (core/WeakRef.h): it reads the
//     object while it lives and null from the moment its destruction begins, never a dangling
//     pointer. An object pays for this only once something observes it: it then takes a slot with a
//     generation in a table, and its death bumps the generation, which every weak reference checks.
// Counts, pools and weak references belong to the main thread; nothing here is atomic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gale {

class Ref;

namespace detail {
/// Where a weak reference finds out whether its object still lives: a slot of the weak table and the
/// generation the slot had when the reference was taken. Slot 0 is no object.
struct WeakHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};
/// Gives `object` a slot on first use and returns its handle; the empty handle for null.
WeakHandle observe(Ref* object);
/// True while the object the handle was taken from has not begun to die.
bool isAlive(WeakHandle handle);
} // namespace detail

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++_referenceCount; }
    /// Drops one reference and destroys the object when it was the last. Never release more than you hold.
    void release();
    /// Hands one reference to the current autorelease pool; the count is unchanged. Returns this.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    /// Process-wide creation number: the first object ever made has ID 1; IDs are never reused.
    unsigned int getObjectID() const { return _ID; }
    int getScriptID() const { return _luaID; }
    void* getScriptObject() const { return _scriptObject; }

    virtual ~Ref();

protected:
    Ref();

private:
    friend detail::WeakHandle detail::observe(Ref* object);
    void endWeakReferences();

    unsigned int _referenceCount = 1;
    unsigned int _ID;
    int _luaID = 0;
    std::uint32_t _weakSlot = 0;   // 0 until a weak reference observes this object; fills padding
    void* _scriptObject = nullptr; // never set: no script engine exists
};

/// A list of objects whose first reference is given up at `clear`. The pool holds no reference of its
/// own. Constructing a pool makes it the current pool; it must be destroyed while it is the top.
class AutoreleasePool {
public:
    AutoreleasePool();
    explicit AutoreleasePool(std::string name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    /// The same object may stand in the pool several times; each entry releases once.
    void addObject(Ref* object);
    /// Releases, first added first, every object that was listed when the clear began. Objects
    /// autoreleased by destructors during the clear stay listed for the next clear.
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return _managedObjectArray.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjectArray;
    std::vector<Ref*> _spare; // storage of the last clear, reused by the next so a frame allocates nothing
    std::string _name;
};

template <class T>
class Service;

class AutoreleasePoolManager {
public:
    /// The manager the application made (null, logged, before it is made or after it has gone).
    static AutoreleasePoolManager* getInstance();
    /// Makes the manager and its default pool "gale autorelease pool" unless it is live.
    static AutoreleasePoolManager* makeInstance();
    /// Deletes every pool top first (each clears itself), then the manager. Safe when never created.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(const Ref* object) const;

private:
    friend class AutoreleasePool;
    template <class>
    friend class Service;
    AutoreleasePoolManager();
    ~AutoreleasePoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

/// Holder for an optional script engine. None exists in this system, so the engine pointer stays
/// null and the node-event entry points do nothing.
class ScriptEngineProtocol;

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    /// Makes the manager unless it is made; the live one.
    static ScriptEngineManager* makeInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    static bool sendNodeEvent(void* node, int action);
    static bool sendNodeEventUnlessSuppressed(void* node, int action);
    static bool sendNodeEventAlways(void* node, int action);

private:
    template <class>
    friend class Service;
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

/// The engine's version text, "gale 1.0".
const char* galeVersion();

} // namespace gale
