#include "core/Services.h"

#include "core/Log.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <string_view>
#include <utility>

namespace gale {

namespace {

using Layer = Services::Layer;
using Stage = Services::Stage;

using Place = Services::Place;

// Every service's place, the one place it is written: layer by layer in construction order (the
// application's end runs it backwards). A seam a lower layer declares and the platform or the
// program fills (the device backend, the widget factories, the application object) has the
// declaring layer's place.
constexpr Place kPlaces[] = {
    {"AutoreleasePoolManager", Layer::CORE, Stage::APPLICATION},
    {"ScriptEngineManager", Layer::CORE, Stage::APPLICATION},
    {"LogSink", Layer::CORE, Stage::OWN_END}, // the director's console, removed by the director
    {"FileUtils", Layer::CORE, Stage::DIRECTOR_RESET},
    {"AsyncTaskPool", Layer::CORE, Stage::DIRECTOR_RESET},
    {"DeviceBackend", Layer::RENDERER, Stage::APPLICATION},
    {"Configuration", Layer::RENDERER, Stage::DIRECTOR},
    {"GLProgramCache", Layer::RENDERER, Stage::DIRECTOR_RESET},
    {"GLProgramStateCache", Layer::RENDERER, Stage::DIRECTOR_RESET},
    {"Application", Layer::SCENE, Stage::APPLICATION},
    {"ObjectFactory", Layer::SCENE, Stage::APPLICATION},
    {"Director", Layer::SCENE, Stage::OWN_END},
    {"IMEDispatcher", Layer::SCENE, Stage::APPLICATION},
    {"AnimationCache", Layer::SCENE, Stage::DIRECTOR_RESET},
    {"SpriteFrameCache", Layer::SCENE, Stage::DIRECTOR_RESET},
    {"FNTConfigurationCache", Layer::SCENE, Stage::DIRECTOR_RESET},
    {"FreeType", Layer::SCENE, Stage::DIRECTOR_RESET},
    {"PlatformAudioEngine", Layer::AUDIO, Stage::DIRECTOR_RESET}, // the audio owner
    {"SimpleAudioEngine", Layer::AUDIO, Stage::APPLICATION}, // the sound facade
    {"SkeletonTextureHooks", Layer::SKELETON, Stage::APPLICATION},
    {"MoviePlayerFactory", Layer::UI, Stage::APPLICATION},
    {"WebViewFactory", Layer::UI, Stage::APPLICATION},
    {"UserDefault", Layer::PLATFORM, Stage::DIRECTOR_RESET},
    {"GaleAccelerometerDispatcher", Layer::PLATFORM, Stage::APPLICATION},
    {"GCControllerConnectionEventHandler", Layer::PLATFORM, Stage::APPLICATION},
    {"GaleDirectorCaller", Layer::PLATFORM, Stage::APPLICATION},
};

// The director's reset, once the scenes have gone: after the contributed layers' services (the
// game's, newest first, before the sound and settings they use), the audio owner, the bitmap-font data and FreeType, the
// caches, the file utilities, the task pool and the settings store. Its destructor takes the
// configuration.
constexpr const char* kResetOrder[] = {
    "PlatformAudioEngine", "FNTConfigurationCache", "FreeType", "AnimationCache",
    "SpriteFrameCache", "GLProgramCache", "GLProgramStateCache", "FileUtils", "AsyncTaskPool", "UserDefault",
};

constexpr bool placesAreInLayerOrder() {
    for (std::size_t i = 1; i < std::size(kPlaces); ++i) {
        if (kPlaces[i].layer < kPlaces[i - 1].layer) {
            return false;
        }
    }
    return true;
}
static_assert(placesAreInLayerOrder(), "the places are listed layer by layer in construction order");

constexpr std::size_t countOfStage(Stage stage) {
    std::size_t count = 0;
    for (const Place& place : kPlaces) {
        count += place.stage == stage ? 1 : 0;
    }
    return count;
}

constexpr bool resetOrderNamesEachResetPlaceOnce() {
    for (const char* name : kResetOrder) {
        std::size_t matches = 0;
        for (const Place& place : kPlaces) {
            if (std::string_view(name) == place.name) {
                matches += place.stage == Stage::DIRECTOR_RESET ? 1 : 2;
            }
        }
        if (matches != 1) {
            return false;
        }
    }
    return std::size(kResetOrder) == countOfStage(Stage::DIRECTOR_RESET);
}
static_assert(resetOrderNamesEachResetPlaceOnce(), "the reset's order names every place the reset ends, once");

struct Entry {
    std::string name;
    Services::DestroyFunction destroy;
};

struct State {
    std::vector<Entry> live;
    std::vector<std::string> unplaced;
    std::multimap<Layer, std::function<void()>> makers;
    std::vector<Place> contributed; // by layer, each layer's in its construction order
    std::function<void(const std::string&)> observer;
    std::vector<std::string> missing; // the names asked for before they were made, each logged once
};

// Function-local so that a service made during static initialisation finds the list.
State& state() {
    static State instance;
    return instance;
}

const Place* placeOf(std::string_view name) {
    for (const Place& place : kPlaces) {
        if (name == place.name) {
            return &place;
        }
    }
    for (const Place& place : state().contributed) {
        if (name == place.name) {
            return &place;
        }
    }
    return nullptr;
}

// Every place in construction order: the engine's, then the contributed ones by layer.
std::vector<Place> allPlaces() {
    std::vector<Place> places(std::begin(kPlaces), std::end(kPlaces));
    const auto& contributed = state().contributed;
    places.insert(places.end(), contributed.begin(), contributed.end());
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.layer < b.layer; });
    return places;
}

// The director's reset: the contributed services, newest first, then the engine's in its order.
std::vector<std::string> resetOrder() {
    std::vector<std::string> names;
    const auto& contributed = state().contributed;
    for (auto it = contributed.rbegin(); it != contributed.rend(); ++it) {
        if (it->stage == Stage::DIRECTOR_RESET) {
            names.emplace_back(it->name);
        }
    }
    names.insert(names.end(), std::begin(kResetOrder), std::end(kResetOrder));
    return names;
}

Services::DestroyFunction destroyFunctionOf(std::string_view name) {
    for (const Entry& entry : state().live) {
        if (entry.name == name) {
            return entry.destroy;
        }
    }
    return nullptr;
}

void destroyNamed(std::string_view name) {
    // Looked up at each step: an end may take out (or make) other services.
    if (Services::DestroyFunction destroy = destroyFunctionOf(name)) {
        destroy();
    }
}

} // namespace

void Services::enter(const char* name, DestroyFunction destroy) {
    State& s = state();
    if (!placeOf(name)) {
        log("Services: [%s] has no place in the order; it goes with the application", name);
        if (std::find(s.unplaced.begin(), s.unplaced.end(), name) == s.unplaced.end()) {
            s.unplaced.emplace_back(name);
        }
    }
    for (Entry& entry : s.live) {
        if (entry.name == name) {
            entry.destroy = destroy;
            return;
        }
    }
    s.live.push_back(Entry{name, destroy});
}

void Services::leave(const char* name) {
    auto& entries = state().live;
    const auto found = std::find_if(entries.begin(), entries.end(), [name](const Entry& e) { return e.name == name; });
    if (found == entries.end()) {
        return;
    }
    const std::string gone = found->name;
    entries.erase(found);
    if (state().observer) {
        state().observer(gone);
    }
}

void Services::destroyStage(Stage stage) {
    switch (stage) {
    case Stage::OWN_END:
        return;
    case Stage::DIRECTOR_RESET:
        for (const std::string& name : resetOrder()) {
            destroyNamed(name);
        }
        return;
    case Stage::DIRECTOR:
    case Stage::APPLICATION:
        break;
    }
    if (stage == Stage::APPLICATION) {
        state().makers.clear(); // an application that never launched
        // Services without a place, newest first.
        auto& live = state().live;
        for (std::size_t i = live.size(); i-- > 0;) {
            if (i < live.size() && !placeOf(live[i].name)) {
                live[i].destroy();
            }
        }
    }
    const std::vector<Place> places = allPlaces();
    for (std::size_t i = places.size(); i-- > 0;) {
        if (places[i].stage == stage) {
            destroyNamed(places[i].name);
        }
    }
}

void Services::place(const Place* places, std::size_t count) {
    auto& contributed = state().contributed;
    for (std::size_t i = 0; i < count; ++i) {
        if (placeOf(places[i].name) != nullptr) {
            continue;
        }
        // After the last place of its layer or a lower one: the table stays in layer order.
        const auto at = std::upper_bound(contributed.begin(), contributed.end(), places[i].layer,
                                         [](Layer layer, const Place& p) { return layer < p.layer; });
        contributed.insert(at, places[i]);
    }
}

void Services::contribute(Layer layer, std::function<void()> make) {
    if (make) {
        state().makers.emplace(layer, std::move(make));
    }
}

void Services::makeAll() {
    // Taken out first: a maker may contribute again for a later launch.
    auto makers = std::exchange(state().makers, {});
    for (auto& [layer, make] : makers) {
        make();
    }
}

bool Services::isLive(const char* name) { return destroyFunctionOf(name) != nullptr; }

void Services::missing(const char* name) {
    auto& reported = state().missing;
    if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
        reported.emplace_back(name);
        log("Services: [%s] is asked for but its owner has not made it (or it has gone)", name);
    }
    assert(false && "a service is asked for before its owner made it: make it at start-up (tests: support/)");
}

std::vector<std::string> Services::liveNames() {
    std::vector<std::string> names;
    for (const Entry& entry : state().live) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> Services::teardownOrder(Stage stage) {
    std::vector<std::string> names;
    if (stage == Stage::DIRECTOR_RESET) {
        return resetOrder();
    }
    const std::vector<Place> places = allPlaces();
    for (std::size_t i = places.size(); i-- > 0;) {
        if (places[i].stage == stage) {
            names.emplace_back(places[i].name);
        }
    }
    return names;
}

std::vector<std::string> Services::constructionOrder() {
    std::vector<std::string> names;
    for (const Place& place : allPlaces()) {
        names.emplace_back(place.name);
    }
    return names;
}

std::optional<Services::Layer> Services::layerOf(const char* name) {
    if (const Place* place = placeOf(name)) {
        return place->layer;
    }
    return std::nullopt;
}

std::vector<std::string> Services::unplacedNames() { return state().unplaced; }

void Services::setLeaveObserver(std::function<void(const std::string&)> function) {
    state().observer = std::move(function);
}

} // namespace gale
