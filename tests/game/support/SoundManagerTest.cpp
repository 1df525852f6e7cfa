#include "support/SoundManager.h"

#include "support/GameRandom.h"
#include "support/RecordingAudio.h"
#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace game::test {
namespace {

using Calls = std::vector<std::string>;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gale::FileUtilsApple::setDataDirectory(data.path().string() + "/");
        store = std::make_unique<SettingsStore>(*gale::UserDefault::getInstance());
        manager = std::make_unique<SoundManager>(*store, audio, random);
    }
    void TearDown() override {
        manager.reset();
        store.reset();
        gale::UserDefault::destroyInstance();
        gale::FileUtils::destroyInstance();
        gale::FileUtilsApple::setDataDirectory("");
    }

    gale::test::TempDir data;
    RecordingAudio audio;
    GameRandom random{7};
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<SoundManager> manager;
};

TEST_F(SoundManagerTest, PreloadsEveryEffectButTwoNearFallVariantsInIdOrder) {
    manager->preloadEffects();
    EXPECT_EQ(audio.calls, (Calls{"preload sfx/click.mp3", "preload sfx/elec.mp3", "preload sfx/almost_1.mp3",
                                  "preload sfx/jump.mp3", "preload sfx/hit.mp3", "preload sfx/dropping.mp3",
                                  "preload sfx/nb.mp3", "preload sfx/coin.mp3", "preload sfx/rush.mp3",
                                  "preload sfx/doll_runing.mp3", "preload sfx/openbox_wow.mp3",
                                  "preload sfx/coininput.mp3"}));
}

TEST_F(SoundManagerTest, EffectsObeyTheSoundSwitchAlone) {
    manager->playEffect(3);
    manager->playEffect(12); // not an effect
    EXPECT_EQ(audio.calls, (Calls{"effect sfx/jump.mp3"}));
    audio.calls.clear();
    store->setSoundOn(false);
    manager->playEffect(0);
    manager->playBackgroundMusic();
    EXPECT_EQ(audio.calls, (Calls{"volume 0.5", "music bg.mp3 loop"}));
}

TEST_F(SoundManagerTest, TheNearFallEffectPicksAnyOfItsThreeFiles) {
    std::set<std::string> files;
    for (int i = 0; i < 60; ++i) {
        manager->playEffect(2);
    }
    files.insert(audio.calls.begin(), audio.calls.end());
    EXPECT_EQ(files, (std::set<std::string>{"effect sfx/almost_1.mp3", "effect sfx/almost_2.mp3",
                                            "effect sfx/almost_3.mp3"}));
}

TEST_F(SoundManagerTest, TheGameMusicStartsOnceUntilStoppedOrReplaced) {
    manager->playBackgroundMusic();
    manager->restartBackgroundMusic();
    EXPECT_EQ(audio.callsStartingWith("music"), (Calls{"music bg.mp3 loop"}));
    manager->playSelectHeroMusic(); // the chooser replaces the track...
    manager->restartBackgroundMusic(); // ...so leaving it starts the game's music again
    manager->stopBackgroundMusic();
    manager->stopBackgroundMusic();
    EXPECT_EQ(audio.callsStartingWith("music"), (Calls{"music bg.mp3 loop", "music select_hero.mp3 loop",
                                                       "music bg.mp3 loop"}));
    EXPECT_EQ(audio.callsStartingWith("stop"), (Calls{"stop music"}));
}

TEST_F(SoundManagerTest, WithMusicOffNothingStartsButPauseAndResumeStillAct) {
    store->setMusicOn(false);
    manager->playBackgroundMusic();
    manager->playSelectHeroMusic();
    manager->pauseMusic();
    manager->resumeMusic();
    EXPECT_EQ(audio.calls, (Calls{"pause music", "resume music"}));
    EXPECT_FALSE(manager->isGameMusicPlaying());
}

} // namespace
} // namespace game::test
