/*
 * Builds the character list from a fixed table and keeps each character's lock state in the save
 * store. It also chooses the character in play and the characters drawn as prizes. The constructor
 * fills `_themes` and then builds `_offered`, which holds pointers into `_themes`, so `_themes`
 * must not grow after that. While any member of `kPool` is locked, only `kPool` is offered. Once
 * all of them are unlocked, every character is offered.
 */
#include "model/ThemeManager.h"

#include "save/SecureStore.h"

#include "core/Services.h"

#include <algorithm>
#include <array>

namespace {

struct CharacterRow {
    const char* key;
    const char* englishName;
    const char* chineseName;
};

// Each row's index is its `ThemeType`. Row 0 is the random character.
constexpr std::array<CharacterRow, ThemeManager::kThemeCount> kCharacters = {{
    {"random", "Random", "随机英雄"},
    {"luke", "luke", "卢克"},
    {"McDonald", "McDonald", "蓝路路"},
    {"captain", "captain", "队长"},
    {"greenguy", "Green Guy", "绿大块"},
    {"ironman", "IRON HERO", "铁人"},
    {"thor", "Thor", "锤子男"},
    {"night", "Lucas", "卢卡斯"},
    {"viking", "viking", "维京人"},
    {"esquimau", "eskimo", "爱斯基摩人"},
    {"mario", "Redhat", "小红人"},
    {"mummy", "mummy", "木乃伊"},
    {"pharoah", "pharoah", "法老王"},
    {"panda", "panda", "熊猫人"},
    {"snake", "snake", "蛇叔"},
    {"pirate", "Pirate", "红胡子"},
    {"sailor", "Sailor", "水手"},
    {"astronaut", "Astronaut", "宇航员"},
    {"DarthVader", "DarthVader", "黑骑士"},
    {"sumo", "Sumo", "相扑"},
    {"penguin", "Penguin", "企鹅"},
    {"wukong", "Wukong", "美猴王"},
}};

// The first offered list, in the chooser's order.
constexpr std::array<ThemeType, 14> kPool = {0, 1, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21};

// Scenery themes of the characters 5..20.
constexpr std::array<MapThemeType, 16> kMapThemes = {6, 0, 1, 4, 3, 0, 2, 2, 0, 1, 5, 0, 6, 6, 0, 3};

constexpr std::array<const char*, ThemeManager::kMapThemeCount> kMapThemeSheets = {
    "theme_default.plist", "theme_night.plist",   "theme_desert.plist",   "theme_ice.plist",
    "theme_ice.plist",     "theme_default.plist", "theme_universe.plist",
};

// Every character but "random" and the default one can be locked, each under its own member.
static_assert(SecureStore::kFirstLockId == 2 && SecureStore::kLastLockId == ThemeManager::kThemeCount - 1);

// Ids 1 and 7 borrow luke's skeleton and atlas, but keep their own images.
bool sharesLukesSkeleton(ThemeType id) {
    return id == 1 || id == 7;
}

} // namespace

std::string Theme::getSkeletonJsonPath() const {
    return sharesLukesSkeleton(id) ? "heros/luke.json" : "heros/" + key + ".json";
}

std::string Theme::getAtlasPath() const {
    return sharesLukesSkeleton(id) ? "heros/luke.atlas" : "heros/" + key + ".atlas";
}

std::string Theme::getImagePath() const {
    return "heros/" + key + ".png";
}

std::string Theme::getLockedImagePath() const {
    return "heros/" + key + "_g.png";
}

ThemeManager::ThemeManager(SecureStore& store, std::mt19937& engine) : _store(store), _engine(engine) {
    for (ThemeType id = 0; id < kThemeCount; ++id) {
        const CharacterRow& row = kCharacters[static_cast<std::size_t>(id)];
        _themes.push_back(Theme{id, row.key, row.englishName, row.chineseName});
    }
    rebuildPrizePool();
}

ThemeManager* ThemeManager::getInstance() {
    return gale::Service<ThemeManager>::get();
}

// Ids 0 and 1 are never locked. Every other id passes true as the fallback, so a character with
// nothing stored counts as locked.
bool ThemeManager::isLocked(ThemeType id) const {
    if (id == 0 || id == 1) {
        return false;
    }
    return _store.getBool(SecureStore::lockKey(id).c_str(), true);
}

void ThemeManager::unlock(ThemeType id) {
    _store.setBool(SecureStore::lockKey(id).c_str(), false);
}

bool ThemeManager::hasLockedTheme() const {
    for (ThemeType id = 0; id < kThemeCount; ++id) {
        if (isLocked(id)) {
            return true;
        }
    }
    return false;
}

const Theme& ThemeManager::getTheme(ThemeType id) const {
    // An out-of-range id falls back to character 1.
    return _themes[static_cast<std::size_t>(id >= 0 && id < kThemeCount ? id : 1)];
}

bool ThemeManager::isOffered(ThemeType id) const {
    return std::any_of(_offered.begin(), _offered.end(), [id](const Theme* theme) { return theme->id == id; });
}

ThemeType ThemeManager::getStoredThemeType() const {
    // Nothing stored gives 1. A stored id that is out of range or not in `_offered` gives 0. For
    // example, id 3 stored while only `kPool` is offered is not in the pool, so the result is 0.
    const ThemeType stored = _store.getInt(SecureStore::kThemeKey, 1);
    return stored >= 0 && stored < kThemeCount && isOffered(stored) ? stored : 0;
}

void ThemeManager::resolveCurrentTheme() {
    const ThemeType stored = getStoredThemeType();
    if (stored != 0) {
        _current = stored;
        return;
    }
    std::vector<ThemeType> unlocked;
    for (ThemeType id = 0; id < kThemeCount; ++id) {
        if (!isLocked(id)) {
            unlocked.push_back(id);
        }
    }
    // `unlocked` always holds ids 0 and 1, so `last` is at least 1 and the distribution's range is
    // valid.
    const auto last = static_cast<int>(unlocked.size()) - 1;
    _current = unlocked[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, last)(_engine))];
}

void ThemeManager::setCurrentTheme(ThemeType id) {
    if (id < 0 || id >= kThemeCount) {
        return;
    }
    // Compared with what is stored, not with the character in play: the random character's pick can
    // be the one chosen, and the choice must still be kept.
    if (id != getStoredThemeType()) {
        _store.setInt(SecureStore::kThemeKey, id);
    }
    _current = id;
}

bool ThemeManager::isPoolComplete() const {
    return std::none_of(kPool.begin(), kPool.end(), [this](ThemeType id) { return isLocked(id); });
}

void ThemeManager::rebuildPrizePool() {
    _offered.clear();
    if (!isPoolComplete()) {
        for (ThemeType id : kPool) {
            _offered.push_back(&_themes[static_cast<std::size_t>(id)]);
        }
        return;
    }
    for (const Theme& theme : _themes) {
        _offered.push_back(&theme);
    }
}

ThemeType ThemeManager::drawPrize(bool* isNew) {
    const int last = static_cast<int>(_offered.size()) - 1;
    // Positions 0 and 1 of both offered lists are ids 0 and 1, so the draw starts at position 2.
    // With the 14-entry pool, the draw covers positions 2..13. The `max` keeps the range valid
    // when the list has fewer than three entries.
    const int index = std::uniform_int_distribution<int>(2, std::max(2, last))(_engine);
    const ThemeType id = _offered[static_cast<std::size_t>(index)]->id;
    if (isNew) {
        *isNew = isLocked(id);
    }
    unlock(id);
    // A size equal to `kPool`'s marks the pool list. Once its last locked member is drawn, the
    // offered list widens to all characters.
    if (_offered.size() == kPool.size() && isPoolComplete()) {
        rebuildPrizePool();
    }
    return id;
}

MapThemeType ThemeManager::mapThemeOf(ThemeType id) {
    // Id 5 maps to `kMapThemes[0]`, which is 6, giving "theme_universe.plist". Ids below 5 or
    // above 20 map to 0.
    return id >= 5 && id <= 20 ? kMapThemes[static_cast<std::size_t>(id - 5)] : 0;
}

const char* ThemeManager::mapThemeSheet(MapThemeType type) {
    // The clamp sends an out-of-range type to the first or the last sheet.
    return kMapThemeSheets[static_cast<std::size_t>(std::clamp(type, 0, kMapThemeCount - 1))];
}
