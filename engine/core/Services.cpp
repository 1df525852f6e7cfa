#include "core/Services.h"

#include "core/Log.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gale {

namespace {

struct Place {
    const char* name;
    Services::Stage stage;
};

// The teardown order, the one place it is written. The director's reset takes the game's services
// first (newest first, once its scenes have gone and before the settings store they write to), then
// the platform audio engine (its music thread and devices with it), then the caches and services
// (the bitmap-font data and FreeType go first, and the draw primitives after them once they exist);
// its destructor takes the configuration; the application's end takes the script-engine holder and,
// last of all, the autorelease pools.
constexpr Place kOrder[] = {
    {"MapManager", Services::Stage::DIRECTOR_RESET},
    {"ThemeManager", Services::Stage::DIRECTOR_RESET},
    {"CoinWallet", Services::Stage::DIRECTOR_RESET},
    {"SecureStore", Services::Stage::DIRECTOR_RESET},
    {"SoundManager", Services::Stage::DIRECTOR_RESET},
    {"SettingsStore", Services::Stage::DIRECTOR_RESET},
    {"PlatformAudioEngine", Services::Stage::DIRECTOR_RESET},
    {"FNTConfigurationCache", Services::Stage::DIRECTOR_RESET},
    {"FreeType", Services::Stage::DIRECTOR_RESET},
    {"AnimationCache", Services::Stage::DIRECTOR_RESET},
    {"SpriteFrameCache", Services::Stage::DIRECTOR_RESET},
    {"GLProgramCache", Services::Stage::DIRECTOR_RESET},
    {"GLProgramStateCache", Services::Stage::DIRECTOR_RESET},
    {"FileUtils", Services::Stage::DIRECTOR_RESET},
    {"AsyncTaskPool", Services::Stage::DIRECTOR_RESET},
    {"UserDefault", Services::Stage::DIRECTOR_RESET},
    {"Configuration", Services::Stage::DIRECTOR},
    {"Director", Services::Stage::OWN_END},
    {"SimpleAudioEngine", Services::Stage::APPLICATION},
    {"ScriptEngineManager", Services::Stage::APPLICATION},
    {"AutoreleasePoolManager", Services::Stage::APPLICATION},
};

struct Entry {
    std::string name;
    Services::DestroyFunction destroy;
};

// Function-local so that a service made during static initialisation finds the list.
std::vector<Entry>& live() {
    static std::vector<Entry> entries;
    return entries;
}

std::function<void(const std::string&)>& observer() {
    static std::function<void(const std::string&)> function;
    return function;
}

const Place* placeOf(const std::string& name) {
    for (const Place& place : kOrder) {
        if (name == place.name) {
            return &place;
        }
    }
    return nullptr;
}

Services::DestroyFunction destroyFunctionOf(const std::string& name) {
    for (const Entry& entry : live()) {
        if (entry.name == name) {
            return entry.destroy;
        }
    }
    return nullptr;
}

} // namespace

void Services::enter(const char* name, DestroyFunction destroy) {
    if (!placeOf(name)) {
        log("Services: [%s] has no place in the teardown order; it goes with the application", name);
    }
    for (Entry& entry : live()) {
        if (entry.name == name) {
            entry.destroy = destroy;
            return;
        }
    }
    live().push_back(Entry{name, destroy});
}

void Services::leave(const char* name) {
    auto& entries = live();
    const auto found = std::find_if(entries.begin(), entries.end(), [name](const Entry& e) { return e.name == name; });
    if (found == entries.end()) {
        return;
    }
    const std::string gone = found->name;
    entries.erase(found);
    if (observer()) {
        observer()(gone);
    }
}

void Services::destroyStage(Stage stage) {
    if (stage == Stage::OWN_END) {
        return;
    }
    if (stage == Stage::APPLICATION) {
        // Services without a place, newest first.
        for (std::size_t i = live().size(); i-- > 0;) {
            if (i < live().size() && !placeOf(live()[i].name)) {
                live()[i].destroy();
            }
        }
    }
    for (const Place& place : kOrder) {
        if (place.stage != stage) {
            continue;
        }
        // Looked up at each step: a teardown may take out (or make) other services.
        if (DestroyFunction destroy = destroyFunctionOf(place.name)) {
            destroy();
        }
    }
}

bool Services::isLive(const char* name) { return destroyFunctionOf(name) != nullptr; }

std::vector<std::string> Services::liveNames() {
    std::vector<std::string> names;
    for (const Entry& entry : live()) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> Services::teardownOrder(Stage stage) {
    std::vector<std::string> names;
    for (const Place& place : kOrder) {
        if (place.stage == stage) {
            names.emplace_back(place.name);
        }
    }
    return names;
}

void Services::setLeaveObserver(std::function<void(const std::string&)> function) { observer() = std::move(function); }

} // namespace gale
