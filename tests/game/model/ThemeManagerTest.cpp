/*
 * Tests the roster of character themes kept in a save store, with prizes drawn from a seeded
 * engine. Each test gets a fresh save folder, a store that counts its saves, and an mt19937 seeded
 * with 1234. The tests check which ids are listed and locked, what drawPrize returns and when it
 * reports a new theme, how a stored choice is checked against the list, which writes reach the
 * store, and the sheet and paths each theme maps to.
 */
#include "model/ThemeManager.h"

#include "../save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace {

// The twelve ids a fresh install lists after 0 and 1; ids 2 to 6, 10, 14 and 18 are not in it.
constexpr ThemeType kLockablePool[] = {7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21};

// Collects ids in list order so a whole list can be compared at once.
std::vector<ThemeType> ids(const std::vector<const Theme*>& themes) {
    std::vector<ThemeType> out;
    for (const Theme* theme : themes) {
        out.push_back(theme->id);
    }
    return out;
}

class ThemeManagerTest : public ::testing::Test {
protected:
    savetest::SaveFolder _folder;
    std::unique_ptr<savetest::CountingStore> _store = _folder.open();
    std::mt19937 _engine{1234};
};

// Only ids 0 and 1 start unlocked; resolving the current theme gives 1, and none of this writes to
// the store.
TEST_F(ThemeManagerTest, AFreshInstallOffersThePoolWithOnlyTheFirstTwoUnlocked) {
    ThemeManager themes(*_store, _engine);
    EXPECT_EQ(ids(themes.getThemeList()), (std::vector<ThemeType>{0, 1, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20, 21}));
    for (ThemeType id = 0; id < ThemeManager::kThemeCount; ++id) {
        EXPECT_EQ(themes.isLocked(id), id >= 2) << id;
    }
    EXPECT_TRUE(themes.hasLockedTheme());
    themes.resolveCurrentTheme();
    EXPECT_EQ(themes.getCurrentThemeType(), 1);
    EXPECT_EQ(_store->saves, 0);
}

// With every pool id but 21 unlocked, draws go on while the list still has 14 entries; isNew must
// be true only for 21, and winning it makes the list every id from 0 to 21.
TEST_F(ThemeManagerTest, WinningThePoolOffersAllCharactersAndDrawsNeverGiveTheFirstTwo) {
    ThemeManager themes(*_store, _engine);
    for (ThemeType id : kLockablePool) {
        if (id != 21) {
            themes.unlock(id);
        }
    }
    EXPECT_EQ(themes.getThemeList().size(), 14u);
    std::set<ThemeType> drawn;
    bool sawNew = false;
    while (themes.getThemeList().size() == 14u && drawn.size() < 100) {
        bool isNew = false;
        const ThemeType id = themes.drawPrize(&isNew);
        drawn.insert(id);
        EXPECT_EQ(isNew, id == 21);
        sawNew = sawNew || isNew;
    }
    EXPECT_TRUE(sawNew);
    std::vector<ThemeType> all(22);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(ids(themes.getThemeList()), all);

    drawn.clear();
    // After that, 2000 draws stay in 2 to 21 and must hit all 20 of those ids, so ids 0 and 1 are
    // never prizes.
    for (int i = 0; i < 2000; ++i) {
        const ThemeType id = themes.drawPrize();
        EXPECT_GE(id, 2);
        EXPECT_LE(id, 21);
        drawn.insert(id);
    }
    EXPECT_EQ(drawn.size(), 20u); // every one of 2..21 comes up
    EXPECT_FALSE(themes.hasLockedTheme());
}

TEST_F(ThemeManagerTest, TheStoredChoiceMustBeOffered) {
    struct Case {
        int stored;
        ThemeType expected;
    };
    // Out-of-range stored values, 22 and -1, fall back to 0 just like an id that is not yet
    // offered.
    constexpr Case kCases[] = {{1, 1},  {9, 9}, {0, 0}, {2, 0} /* hidden while the pool is incomplete */,
                               {22, 0}, {-1, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        _store->setInt("theme", c.stored);
        ThemeManager themes(*_store, _engine);
        EXPECT_EQ(themes.getStoredThemeType(), c.expected);
    }
}

// With 0 stored and 12 unlocked, 300 resolves give only 0, 1 and 12, and each of them at least
// once.
TEST_F(ThemeManagerTest, ARandomChoicePicksAnUnlockedCharacterPerScene) {
    _store->setInt("theme", 0);
    ThemeManager themes(*_store, _engine);
    themes.unlock(12);
    std::set<ThemeType> picked;
    for (int i = 0; i < 300; ++i) {
        themes.resolveCurrentTheme();
        picked.insert(themes.getCurrentThemeType());
    }
    EXPECT_EQ(picked, (std::set<ThemeType>{0, 1, 12}));
}

TEST_F(ThemeManagerTest, SettingTheCurrentCharacterWritesOnlyAChange) {
    ThemeManager themes(*_store, _engine);
    themes.resolveCurrentTheme();
    const int before = _store->saves;
    // Setting the theme that is already current, 1, must not save.
    themes.setCurrentTheme(1);
    EXPECT_EQ(_store->saves, before);
    // A real change saves once, stores 7 under the theme key and makes getCurrentTheme report that
    // theme.
    themes.setCurrentTheme(7);
    EXPECT_EQ(_store->saves, before + 1);
    EXPECT_EQ(_store->getInt("theme", 1), 7);
    EXPECT_EQ(themes.getCurrentTheme().englishName, "Lucas");
}

TEST_F(ThemeManagerTest, MapThemesSheetsAndPaths) {
    struct Case {
        ThemeType id;
        MapThemeType map;
        const char* sheet;
        const char* skeleton;
    };
    // Ids 1 and 7 share heros/luke.json while using different map themes, and map themes 3 and 4
    // share theme_ice.plist.
    constexpr Case kCases[] = {
        {0, 0, "theme_default.plist", "heros/random.json"},   {1, 0, "theme_default.plist", "heros/luke.json"},
        {4, 0, "theme_default.plist", "heros/greenguy.json"}, {5, 6, "theme_universe.plist", "heros/ironman.json"},
        {7, 1, "theme_night.plist", "heros/luke.json"},       {8, 4, "theme_ice.plist", "heros/viking.json"},
        {9, 3, "theme_ice.plist", "heros/esquimau.json"},     {12, 2, "theme_desert.plist", "heros/pharoah.json"},
        {15, 5, "theme_default.plist", "heros/pirate.json"},  {20, 3, "theme_ice.plist", "heros/penguin.json"},
        {21, 0, "theme_default.plist", "heros/wukong.json"},
    };
    ThemeManager themes(*_store, _engine);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ThemeManager::mapThemeOf(c.id), c.map);
        EXPECT_STREQ(ThemeManager::mapThemeSheet(c.map), c.sheet);
        EXPECT_EQ(themes.getTheme(c.id).getSkeletonJsonPath(), c.skeleton);
    }
    // Theme 7 uses luke's atlas but its own image, and its locked image adds a _g suffix.
    const Theme& night = themes.getTheme(7);
    EXPECT_EQ(night.getAtlasPath(), "heros/luke.atlas");
    EXPECT_EQ(night.getImagePath(), "heros/night.png");
    EXPECT_EQ(night.getLockedImagePath(), "heros/night_g.png");
    EXPECT_EQ(night.getLocalizedName(true), "卢卡斯");
}

} // namespace
