#include "support/SettingsStore.h"

#include "support/MemorySettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace game::test {
namespace {

// The settings over a storage in memory whose saves keep a copy, as the disk would.
class SettingsStoreTest : public ::testing::Test {
protected:
    /// The store as a new process finds it: only what was saved.
    SettingsStore reopen() {
        storage.reload();
        return SettingsStore(storage);
    }

    MemorySettings storage;
};

TEST_F(SettingsStoreTest, AFirstLaunchReadsTheDefaults) {
    SettingsStore settings(storage);
    EXPECT_TRUE(settings.isSoundOn());
    EXPECT_TRUE(settings.isMusicOn());
    EXPECT_EQ(settings.getBest(), 0);
    EXPECT_TRUE(settings.isHelpNeeded());
    EXPECT_FALSE(settings.getBool(SettingsStore::kRated));
    EXPECT_EQ(settings.getTime(SettingsStore::kRewardAdTime), 0);
    EXPECT_EQ(settings.getInt(SettingsStore::kQlvadType), 0);
    EXPECT_EQ(settings.getIntWithDefault(SettingsStore::kMapBuild, 1), 1);
    EXPECT_EQ(storage.saves, 0); // reading writes nothing
}

TEST_F(SettingsStoreTest, EveryWriteIsOnDiskAtOnce) {
    constexpr std::int64_t kAfter2038 = 2'200'000'000;
    {
        SettingsStore settings(storage);
        EXPECT_TRUE(settings.setSoundOn(false));
        EXPECT_TRUE(settings.setMusicOn(false));
        EXPECT_TRUE(settings.setBestIfHigher(57));
        EXPECT_TRUE(settings.setHelpDone());
        EXPECT_TRUE(settings.setBool(SettingsStore::kRated, true));
        EXPECT_TRUE(settings.setInt(SettingsStore::kMapBuild, 0));
        EXPECT_TRUE(settings.setTime(SettingsStore::kQlvadShow, kAfter2038));
    }
    EXPECT_EQ(storage.saves, 7);
    // The memory copy is dropped without a flush: only what was saved survives.
    SettingsStore settings = reopen();
    EXPECT_FALSE(settings.isSoundOn());
    EXPECT_FALSE(settings.isMusicOn());
    EXPECT_EQ(settings.getBest(), 57);
    EXPECT_FALSE(settings.isHelpNeeded());
    EXPECT_TRUE(settings.getBool(SettingsStore::kRated));
    EXPECT_EQ(settings.getIntWithDefault(SettingsStore::kMapBuild, 1), 0);
    EXPECT_EQ(settings.getTime(SettingsStore::kQlvadShow), kAfter2038);
}

TEST_F(SettingsStoreTest, TheBestIsWrittenOnlyWhenHigher) {
    SettingsStore settings(storage);
    settings.setBestIfHigher(40);
    const int saves = storage.saves;
    settings.setBestIfHigher(40);
    settings.setBestIfHigher(39);
    EXPECT_EQ(storage.saves, saves); // no write, no flush
    EXPECT_EQ(settings.getBest(), 40);
    settings.setBestIfHigher(41);
    EXPECT_EQ(storage.saves, saves + 1);
    EXPECT_EQ(reopen().getBest(), 41);
}

TEST_F(SettingsStoreTest, SoundIsReadFromTheStoreOnce) {
    SettingsStore settings(storage);
    EXPECT_TRUE(settings.isSoundOn());
    storage.writeBool(SettingsStore::kSound, false); // behind the helpers' back
    EXPECT_TRUE(settings.isSoundOn());
    settings.setSoundOn(false);
    storage.writeBool(SettingsStore::kSound, true);
    EXPECT_FALSE(settings.isSoundOn());
}

TEST_F(SettingsStoreTest, MusicSwitchesTellTheListener) {
    SettingsStore settings(storage);
    std::vector<bool> heard;
    settings.setMusicListener([&](bool on) { heard.push_back(on); });
    settings.setMusicOn(false);
    settings.setMusicOn(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(SettingsStoreTest, AFailedSaveIsReportedAndTheValueKept) {
    // No save can succeed until the disk takes writes again.
    storage.failSaves = true;
    SettingsStore settings(storage);
    EXPECT_FALSE(settings.setBestIfHigher(12));
    EXPECT_EQ(settings.getBest(), 12);
    storage.failSaves = false;
    EXPECT_TRUE(settings.setHelpDone()); // the next save writes both
    EXPECT_EQ(reopen().getBest(), 12);
}

} // namespace
} // namespace game::test
