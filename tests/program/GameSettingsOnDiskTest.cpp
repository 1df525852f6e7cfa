#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

// The game's settings in the platform's real store, in a fresh folder per case: what the game wrote
// is on disk for the next process, a damaged file is restored from its backup with nothing lost, and a
// save the disk refuses is reported.
class GameSettingsOnDiskTest : public ::testing::Test {
protected:
    void TearDown() override { close(); }
    void close() {
        gale::UserDefault::destroyInstance();
        gale::FileUtils::destroyInstance();
        gale::FileUtilsApple::setDataDirectory("");
    }
    /// A store as a new process finds it.
    static SettingsStore reopen() {
        gale::UserDefault::destroyInstance();
        return SettingsStore(*gale::UserDefault::makeInstance());
    }
};

TEST_F(GameSettingsOnDiskTest, TheNextProcessReadsEveryWriteEvenWithTheFileDamaged) {
    constexpr std::int64_t kAfter2038 = 2'200'000'000;
    struct Case {
        const char* name;
        bool cutShort; // the store's file is damaged before the next process opens it; its backup
                       // holds the last write too
    };
    const Case cases[] = {{"intact", false}, {"cut short", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gale::test::TempDir data;
        gale::FileUtilsApple::setDataDirectory(data.path().string() + "/");
        {
            SettingsStore settings(*gale::UserDefault::makeInstance());
            EXPECT_TRUE(settings.setSoundOn(false));
            EXPECT_TRUE(settings.setMusicOn(false));
            EXPECT_TRUE(settings.setBestIfHigher(57));
            EXPECT_TRUE(settings.setHelpDone());
            EXPECT_TRUE(settings.setBool(SettingsStore::kRated, true));
            EXPECT_TRUE(settings.setTime(SettingsStore::kQlvadShow, kAfter2038));
            EXPECT_TRUE(settings.setInt(SettingsStore::kMapBuild, 0));
        }
        if (c.cutShort) {
            gale::UserDefault::destroyInstance();
            gale::test::writeFile(data.path() / gale::UserDefault::kFileName,
                                  "<?xml version=\"1.0\"?><plist><dict><key>best</key>");
        }
        SettingsStore settings = reopen();
        EXPECT_FALSE(settings.isSoundOn());
        EXPECT_FALSE(settings.isMusicOn());
        EXPECT_EQ(settings.getBest(), 57);
        EXPECT_FALSE(settings.isHelpNeeded());
        EXPECT_TRUE(settings.getBool(SettingsStore::kRated));
        EXPECT_EQ(settings.getTime(SettingsStore::kQlvadShow), kAfter2038);
        EXPECT_EQ(settings.getIntWithDefault(SettingsStore::kMapBuild, 1), 0);
        close();
    }
}

TEST_F(GameSettingsOnDiskTest, AFailedSaveIsReportedAndTheValueKept) {
    // The store's folder is a file: no save can succeed until it becomes a folder.
    gale::test::TempDir data;
    const std::filesystem::path folder = data.path() / "blocked";
    gale::test::writeFile(folder, "not a folder");
    gale::FileUtilsApple::setDataDirectory(folder.string() + "/");
    SettingsStore settings(*gale::UserDefault::makeInstance());
    EXPECT_FALSE(settings.setBestIfHigher(12));
    EXPECT_EQ(settings.getBest(), 12);
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(settings.setHelpDone()); // the next save writes both
    EXPECT_EQ(reopen().getBest(), 12);
}

} // namespace
