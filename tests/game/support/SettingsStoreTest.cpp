/*
 * Tests SettingsStore over the platform's UserDefault, with the data directory pointed at a fresh
 * temporary folder for each test. The fixture's reopen drops the store singleton and makes a new
 * one, so a test can check what reached the file. TearDown destroys both singletons and clears the
 * directory so the next test starts empty. The cases cover reading the defaults without writing a
 * file, a save on each setter, reading back after the file is truncated, writing the best only
 * when higher, the sound flag read once, the music listener, and a failed save that keeps its
 * value in memory.
 */
#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace game::test {
namespace {

// The settings over the platform's real store in a fresh folder.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Set before any store instance is made, so makeInstance reads and writes inside this test's
    // folder.
    void SetUp() override { gale::FileUtilsApple::setDataDirectory(data.path().string() + "/"); }
    void TearDown() override {
        // Both singletons go, so the next test's makeInstance cannot reuse state cached from this
        // folder.
        gale::UserDefault::destroyInstance();
        gale::FileUtils::destroyInstance();
        gale::FileUtilsApple::setDataDirectory("");
    }
    /// A store as a new process finds it.
    SettingsStore reopen() {
        // Destroying first drops the in-memory copy without a flush, so the new store holds only
        // what was saved.
        gale::UserDefault::destroyInstance();
        return SettingsStore(*gale::UserDefault::makeInstance());
    }
    std::filesystem::path storeFile() const { return data.path() / gale::UserDefault::kFileName; }

    gale::test::TempDir data;
};

TEST_F(SettingsStoreTest, AFirstLaunchReadsTheDefaults) {
    SettingsStore settings(*gale::UserDefault::makeInstance());
    EXPECT_TRUE(settings.isSoundOn());
    EXPECT_TRUE(settings.isMusicOn());
    EXPECT_EQ(settings.getBest(), 0);
    EXPECT_TRUE(settings.isHelpNeeded());
    EXPECT_FALSE(settings.getBool(SettingsStore::kRated));
    EXPECT_EQ(settings.getTime(SettingsStore::kRewardAdTime), 0);
    EXPECT_EQ(settings.getInt(SettingsStore::kQlvadType), 0);
    EXPECT_EQ(settings.getIntWithDefault(SettingsStore::kMapBuild, 1), 1);
    EXPECT_FALSE(std::filesystem::exists(storeFile())); // reading writes nothing
}

TEST_F(SettingsStoreTest, EveryWriteIsOnDiskAtOnce) {
    // 2'200'000'000 is above the signed 32-bit maximum of 2'147'483'647, so reading it back
    // unchanged shows times are kept in 64 bits.
    constexpr std::int64_t kAfter2038 = 2'200'000'000;
    {
        SettingsStore settings(*gale::UserDefault::makeInstance());
        EXPECT_TRUE(settings.setSoundOn(false));
        EXPECT_TRUE(settings.setMusicOn(false));
        EXPECT_TRUE(settings.setBestIfHigher(57));
        EXPECT_TRUE(settings.setHelpDone());
        EXPECT_TRUE(settings.setBool(SettingsStore::kRated, true));
        EXPECT_TRUE(settings.setInt(SettingsStore::kMapBuild, 0));
        EXPECT_TRUE(settings.setTime(SettingsStore::kQlvadShow, kAfter2038));
    }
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

// The test expects each value written before the damage to read back after the file is replaced by
// a truncated plist.
TEST_F(SettingsStoreTest, ADamagedFileLosesNothingTheLastGoodCopyHeld) {
    {
        SettingsStore settings(*gale::UserDefault::makeInstance());
        settings.setBestIfHigher(57);
        settings.setSoundOn(false);
        settings.setMusicOn(false);
        settings.setBool(SettingsStore::kRated, true);
        settings.setHelpDone();
        settings.setInt(SettingsStore::kMapBuild, 4);
    }
    // The old instance is gone before the overwrite, so nothing it holds can be written over the
    // damaged file.
    gale::UserDefault::destroyInstance();
    gale::test::writeFile(storeFile(), "<?xml version=\"1.0\"?><plist><dict><key>best</key>"); // cut short
    SettingsStore settings = reopen();
    EXPECT_EQ(settings.getBest(), 57);
    EXPECT_FALSE(settings.isSoundOn());
    EXPECT_FALSE(settings.isMusicOn());
    EXPECT_TRUE(settings.getBool(SettingsStore::kRated));
    EXPECT_FALSE(settings.isHelpNeeded());
}

TEST_F(SettingsStoreTest, TheBestIsWrittenOnlyWhenHigher) {
    SettingsStore settings(*gale::UserDefault::makeInstance());
    settings.setBestIfHigher(40);
    // With the file removed, its reappearance shows whether a later call saved: 40 equals the best
    // and 39 is lower, so neither writes; 41 does.
    std::filesystem::remove(storeFile());
    settings.setBestIfHigher(40);
    settings.setBestIfHigher(39);
    EXPECT_FALSE(std::filesystem::exists(storeFile())); // no write, no flush
    EXPECT_EQ(settings.getBest(), 40);
    settings.setBestIfHigher(41);
    EXPECT_TRUE(std::filesystem::exists(storeFile()));
    EXPECT_EQ(reopen().getBest(), 41);
}

TEST_F(SettingsStoreTest, SoundIsReadFromTheStoreOnce) {
    gale::UserDefault* store = gale::UserDefault::makeInstance();
    SettingsStore settings(*store);
    EXPECT_TRUE(settings.isSoundOn());
    // A direct write after the first read is not seen: the flag keeps the value it was first read
    // as, and after setSoundOn the helper's own value wins over the next direct write.
    store->setBoolForKey(SettingsStore::kSound, false); // behind the helpers' back
    EXPECT_TRUE(settings.isSoundOn());
    settings.setSoundOn(false);
    store->setBoolForKey(SettingsStore::kSound, true);
    EXPECT_FALSE(settings.isSoundOn());
}

TEST_F(SettingsStoreTest, MusicSwitchesTellTheListener) {
    SettingsStore settings(*gale::UserDefault::makeInstance());
    std::vector<bool> heard;
    // The listener hears each setMusicOn value, in call order.
    settings.setMusicListener([&](bool on) { heard.push_back(on); });
    settings.setMusicOn(false);
    settings.setMusicOn(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(SettingsStoreTest, AFailedSaveIsReportedAndTheValueKept) {
    // The store's folder is a file: no save can succeed until it becomes a folder.
    const std::filesystem::path folder = data.path() / "blocked";
    gale::test::writeFile(folder, "not a folder");
    gale::FileUtilsApple::setDataDirectory(folder.string() + "/");
    SettingsStore settings(*gale::UserDefault::makeInstance());
    // The save fails and returns false, yet getBest reads 12 from memory.
    EXPECT_FALSE(settings.setBestIfHigher(12));
    EXPECT_EQ(settings.getBest(), 12);
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(settings.setHelpDone()); // the next save writes both
    // The reopened store reading 12 shows the later save carried the earlier value too.
    EXPECT_EQ(reopen().getBest(), 12);
}

} // namespace
} // namespace game::test
