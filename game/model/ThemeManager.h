// ThemeManager - the catalogue of the 22 characters (heroes) with their resource files, names and
// scenery themes: which are locked, which one the game being built plays, which the chooser and the
// prize machine offer, and which sprite sheet the scenery needs. Locks ("lock_<id>") and the chosen
// character ("theme") live in the save store. Main thread only; the rules depend on the store and a
// random engine, the sheet switching (ThemeSheets.cpp) on the sprite-frame cache.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace gale {
class SpriteFrameCache;
}
class SecureStore;

/// A character id, 0..21: 0 is "random" (a character drawn at each new game scene), 1 the default.
using ThemeType = int;
/// A scenery theme, 0..6.
using MapThemeType = int;

struct Theme {
    ThemeType id = 0;
    std::string key; // the stem of its resource files
    std::string englishName;
    std::string chineseName;

    /// Characters 1 and 7 share luke's skeleton.
    std::string getSkeletonJsonPath() const;
    std::string getAtlasPath() const;
    /// Its picture and its greyed picture while locked (sprite frames).
    std::string getImagePath() const;
    std::string getLockedImagePath() const;
    const std::string& getLocalizedName(bool chinese) const { return chinese ? chineseName : englishName; }
};

class ThemeManager {
public:
    static constexpr int kThemeCount = 22;
    static constexpr int kMapThemeCount = 7;

    /// Builds the catalogue and the offered list. The store and the engine (the shared engine the draws
    /// and the random choice come from) are borrowed and must outlive the manager.
    ThemeManager(SecureStore& store, std::mt19937& engine);

    /// The installed catalogue, or null.
    static ThemeManager* getInstance();

    /// False for 0 and 1; else the stored lock (locked when absent).
    bool isLocked(ThemeType id) const;
    /// Stores the character as won (saved at once).
    void unlock(ThemeType id);
    bool hasLockedTheme() const;

    /// The character; an id outside the catalogue gives the default character.
    const Theme& getTheme(ThemeType id) const;
    const Theme& getCurrentTheme() const { return getTheme(_current); }
    ThemeType getCurrentThemeType() const { return _current; }
    /// The stored choice, or 0 (random) when it is no catalogue id or not offered.
    ThemeType getStoredThemeType() const;
    const Theme& getStoredTheme() const { return getTheme(getStoredThemeType()); }
    /// Sets current for a new game scene: the stored choice, or for 0 a random unlocked character
    /// (0 itself among them).
    void resolveCurrentTheme();
    /// Stores and makes current a chosen character; the same id as current writes nothing.
    void setCurrentTheme(ThemeType id);

    /// The characters the chooser shows and the prize machine draws from; 0 and 1 come first.
    const std::vector<const Theme*>& getThemeList() const { return _offered; }
    /// The 14 pool characters while any of them is locked, else all 22 in id order.
    void rebuildPrizePool();
    /// Draws a character uniformly from positions 2 to the end of the offered list and unlocks it;
    /// `isNew` (optional) says whether it was locked. The list grows to all 22 once the pool is won.
    ThemeType drawPrize(bool* isNew = nullptr);

    /// The scenery theme of a character (0 outside 5..20) and of the current one.
    static MapThemeType mapThemeOf(ThemeType id);
    MapThemeType getCurrentMapThemeType() const { return mapThemeOf(_current); }
    /// The sprite sheet of a scenery theme.
    static const char* mapThemeSheet(MapThemeType type);
    /// Removes the frames of every scenery sheet from the cache, then adds the current theme's.
    void loadMapThemeSpriteSheet(gale::SpriteFrameCache& cache) const;

private:
    bool isPoolComplete() const;
    bool isOffered(ThemeType id) const;

    SecureStore& _store;
    std::mt19937& _engine;
    std::vector<Theme> _themes; // by id
    std::vector<const Theme*> _offered;
    ThemeType _current = 1;
};
