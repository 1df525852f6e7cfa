// Services - the composition root: the one list of the process-wide services, the order the layers
// make them in and the one place that says when and in which order each goes. A service's
// `getInstance` is a one-line accessor over its `Service<T>` slot; the slot enters the service in the
// list when it is made or installed (owned) or borrowed (not owned), and takes it out when it goes.
// Each name has a place: its layer, in construction order (core, renderer, scene, audio, skeleton,
// ui, platform, bridge, game), and the stage that ends it. The engine's places are a table in
// Services.cpp; a layer above the engine contributes its own table (`place`) before its services
// are made, so this layer names no service of theirs. The
// application runs the layers' contributed makers in construction order at its launch (makeAll) and
// ends its stage at its end. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace gale {

// A service that is a Ref is let go with `release`; its type, complete where the slot is used, brings
// Ref's definition, so this header needs only the name.
class Ref;

class Services {
public:
    /// The layers in the order their services are made; the application's end runs it backwards.
    enum class Layer { CORE, RENDERER, SCENE, AUDIO, SKELETON, UI, PLATFORM, BRIDGE, GAME };
    /// When a service is ended.
    enum class Stage {
        DIRECTOR_RESET, // the director's reset, once the scenes have gone
        DIRECTOR,       // the director's destructor
        APPLICATION,    // the application object's end, in reverse construction order
        OWN_END,        // never by a stage: the service ends itself (the director's purge)
    };
    using DestroyFunction = void (*)();
    /// A service's place: its name, its layer and the stage that ends it.
    struct Place {
        const char* name;
        Layer layer;
        Stage stage;
    };

    /// True when every place of a contributed table is of `layer` (for the contributor's compile-time
    /// check).
    template <std::size_t N>
    static constexpr bool allOfLayer(const Place (&places)[N], Layer layer) {
        for (const Place& place : places) {
            if (place.layer != layer) {
                return false;
            }
        }
        return true;
    }
    /// Adds a layer's places, in that layer's construction order; a name placed already keeps its
    /// place. The director's reset ends the contributed services first, the newest layer's first and
    /// within a layer newest first, then the engine's in their order.
    static void place(const Place* places, std::size_t count);
    template <std::size_t N>
    static void place(const Place (&places)[N]) {
        place(places, N);
    }

    /// Enters a live service; `destroy` ends it (and takes it out). A name without a place is
    /// logged, kept in unplacedNames() and goes with the application, newest first.
    static void enter(const char* name, DestroyFunction destroy);
    /// Takes a service out of the list (it has gone); nothing for a name not in it.
    static void leave(const char* name);
    /// Ends the live services of `stage` in its order, each looked up as its turn comes (an end may
    /// take others with it). The application's stage first ends the services without a place.
    static void destroyStage(Stage stage);

    /// Adds a layer's maker; makeAll runs the makers layer by layer (a layer's in the order given).
    static void contribute(Layer layer, std::function<void()> make);
    /// Runs the contributed makers in construction order and forgets them.
    static void makeAll();

    static bool isLive(const char* name);
    /// A service was asked for that its owner has not made (or that has gone): logged once per name,
    /// and an assertion in debug builds.
    static void missing(const char* name);
    /// The live services, oldest first.
    static std::vector<std::string> liveNames();
    /// The names of a stage in the order they go.
    static std::vector<std::string> teardownOrder(Stage stage);
    /// Every placed name, layer by layer in construction order.
    static std::vector<std::string> constructionOrder();
    /// The layer of a placed name.
    static std::optional<Layer> layerOf(const char* name);
    /// The names entered without a place since the process started.
    static std::vector<std::string> unplacedNames();
    /// Called with each service's name as it goes (by a stage or by its own end); empty to stop.
    static void setLeaveObserver(std::function<void(const std::string&)> observer);
};

/// The slot of one service. An owned Ref is let go with `release`, anything else owned with
/// `delete` (the class befriends `Service<T>` when its destructor is private), unless it was
/// installed with its own end. A borrowed instance is only forgotten.
template <class T>
class Service {
public:
    /// The live instance, or null.
    static T* get() { return _instance; }
    /// The live instance of a service its owner makes at start-up. Asked for before it is made or
    /// after it has gone, it says so in the log and stops a debug build; nothing makes one on demand.
    static T* made(const char* name) {
        if (!_instance) {
            Services::missing(name);
        }
        return _instance;
    }
    /// The live instance; on first use `make()` makes it (null when that fails: the next call tries
    /// again). Only for a service that must wait for its first use (it starts threads or opens a
    /// device); every other one is made by its owner.
    template <class Make>
    static T* getOrMake(const char* name, Make make) {
        if (!_instance) {
            if (T* made = make()) {
                install(name, made);
            }
        }
        return _instance;
    }
    /// Makes `instance` (owned) the service, ending the one before. `end`, when given, ends it
    /// instead of delete or release, and must make the slot forget it.
    static void install(const char* name, T* instance, Services::DestroyFunction end = nullptr) {
        put(name, instance, true, end);
    }
    /// Makes `instance` (not owned: its owner outlives its use here) the service, ending the one before.
    static void borrow(const char* name, T* instance) { put(name, instance, false, nullptr); }
    static bool isBorrowed() { return _instance && !_owned; }
    /// Ends the live instance; nothing when there is none. The instance stays reachable while its
    /// destructor runs, so objects released there do not make a new one.
    static void destroy() {
        T* instance = _instance;
        if (!instance) {
            return;
        }
        if (_owned && _end) {
            _end();
        } else if (_owned) {
            if constexpr (std::is_base_of_v<Ref, T>) {
                instance->release();
            } else {
                delete instance;
            }
        }
        forget(instance);
    }
    /// The instance has gone by its own means: the slot forgets it.
    static void forget(T* instance) {
        if (instance && _instance == instance) {
            _instance = nullptr;
            Services::leave(_name);
        }
    }

private:
    static void put(const char* name, T* instance, bool owned, Services::DestroyFunction end) {
        if (instance == _instance) {
            return;
        }
        destroy();
        _instance = instance;
        _name = name;
        _owned = owned;
        _end = end;
        if (_instance) {
            Services::enter(_name, &Service<T>::destroy);
        }
    }

    inline static T* _instance = nullptr;
    inline static const char* _name = "";
    inline static bool _owned = true;
    inline static Services::DestroyFunction _end = nullptr;
};

} // namespace gale
