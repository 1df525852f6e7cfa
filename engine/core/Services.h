// Services - the one list of the engine's process-wide services and the one place that says when
// and in which order each goes. A service's `getInstance` is a one-line accessor over its
// `Service<T>` slot; the slot enters the service in the list when it is made (or installed) and
// takes it out when it goes. The teardown order is a table of names in Services.cpp, so a higher
// layer's service (the platform's settings store) has its place without this layer naming its type.
// Main thread only.
#pragma once

#include "core/Ref.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace gale {

class Services {
public:
    /// When a service is torn down.
    enum class Stage {
        DIRECTOR_RESET, // the director's reset, once the scenes have gone
        DIRECTOR,       // the director's destructor
        APPLICATION,    // the application object's destructor
        OWN_END,        // never by a stage: the service ends itself (the director's purge)
    };
    using DestroyFunction = void (*)();

    /// Enters a live service; `destroy` frees it (and takes it out). A name without a place in the
    /// teardown order is logged and goes with the application, newest first.
    static void enter(const char* name, DestroyFunction destroy);
    /// Takes a service out of the list (it has gone); nothing for a name not in it.
    static void leave(const char* name);
    /// Destroys the live services of `stage` in the table's order, each looked up as its turn comes
    /// (a teardown may take others with it).
    static void destroyStage(Stage stage);

    static bool isLive(const char* name);
    /// The live services, oldest first.
    static std::vector<std::string> liveNames();
    /// The names of a stage in the order they go.
    static std::vector<std::string> teardownOrder(Stage stage);
    /// Called with each service's name as it goes (by a stage or by its own end); empty to stop.
    static void setLeaveObserver(std::function<void(const std::string&)> observer);
};

/// The slot of one service. A Ref is let go with `release`, anything else with `delete` (the class
/// befriends `Service<T>` when its destructor is private).
template <class T>
class Service {
public:
    /// The live instance, or null.
    static T* get() { return _instance; }
    /// The live instance; on first use `make()` makes it (null when that fails: the next call tries
    /// again).
    template <class Make>
    static T* getOrMake(const char* name, Make make) {
        if (!_instance) {
            if (T* made = make()) {
                install(name, made);
            }
        }
        return _instance;
    }
    /// Makes `instance` (owned) the service, destroying the one before.
    static void install(const char* name, T* instance) {
        if (instance == _instance) {
            return;
        }
        destroy();
        _instance = instance;
        _name = name;
        if (_instance) {
            Services::enter(_name, &Service<T>::destroy);
        }
    }
    /// Frees the live instance; nothing when there is none. The instance stays reachable while its
    /// destructor runs, so objects released there do not make a new one.
    static void destroy() {
        T* instance = _instance;
        if (!instance) {
            return;
        }
        if constexpr (std::is_base_of_v<Ref, T>) {
            instance->release();
        } else {
            delete instance;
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
    inline static T* _instance = nullptr;
    inline static const char* _name = "";
};

} // namespace gale
