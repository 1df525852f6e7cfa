/*
 * Tests SoundManager against a recording audio backend, with settings kept in memory and a
 * fixed-seed random source. Each case drives the manager, then compares the lines soundCalls
 * builds from what the backend heard. They pin the preload order, that the sound switch gates
 * effects but not music, that effect 2 picks among three files, that the game track starts once
 * until stopped or replaced, and that with music off only pause and resume reach the backend.
 */
#include "support/SoundManager.h"

#include "support/GameRandom.h"
#include "support/MemorySettings.h"
#include "support/SettingsStore.h"
#include "support/SoundCalls.h"

#include "audio/SimpleAudioEngine.h"
#include "core/FileUtils.h"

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
        // File lookups resolve inside the resource folder, the prefix soundCalls strips from each
        // path.
        gale::FileUtils::getInstance()->setSearchPaths({GALE_RESOURCE_DIR "/"});
        store = std::make_unique<SettingsStore>(settings);
        manager = std::make_unique<SoundManager>(*store, *galesound::SimpleAudioEngine::getInstance(), random);
    }
    void TearDown() override {
        // The manager goes first, then the store it was built on, the reverse of their creation in
        // SetUp.
        manager.reset();
        store.reset();
        gale::FileUtils::destroyInstance();
    }

    MemorySettings settings;
    gale::test::RecordingSoundBackend backend;
    // A fixed seed of 7 makes the random file picks repeat from run to run.
    GameRandom random{7};
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<SoundManager> manager;
};

// Ids 0 to 11 load in order, with id 2 loading its first variant; the other two variants come
// last.
TEST_F(SoundManagerTest, PreloadsEveryEffectInIdOrderThenTheOtherNearFallVariants) {
    manager->preloadEffects();
    EXPECT_EQ(soundCalls(backend),
              (Calls{"preloadEffect sfx/click.mp3", "preloadEffect sfx/elec.mp3", "preloadEffect sfx/almost_1.mp3",
                     "preloadEffect sfx/jump.mp3", "preloadEffect sfx/hit.mp3", "preloadEffect sfx/dropping.mp3",
                     "preloadEffect sfx/nb.mp3", "preloadEffect sfx/coin.mp3", "preloadEffect sfx/rush.mp3",
                     "preloadEffect sfx/doll_runing.mp3", "preloadEffect sfx/openbox_wow.mp3",
                     "preloadEffect sfx/coininput.mp3", "preloadEffect sfx/almost_2.mp3",
                     "preloadEffect sfx/almost_3.mp3"}));
}

TEST_F(SoundManagerTest, EffectsObeyTheSoundSwitchAlone) {
    manager->playEffect(3);
    manager->playEffect(12); // not an effect
    EXPECT_EQ(soundCalls(backend), (Calls{"playEffect sfx/jump.mp3"}));
    backend.clear();
    // With sound off, effect 0 stays silent while music still sets volume 0.5 and starts its
    // looping track.
    store->setSoundOn(false);
    manager->playEffect(0);
    manager->playBackgroundMusic();
    EXPECT_EQ(soundCalls(backend), (Calls{"setBackgroundMusicVolume 0.5", "playBackgroundMusic bg.mp3 loop"}));
}

TEST_F(SoundManagerTest, TheNearFallEffectPicksAnyOfItsThreeFiles) {
    // Sixty plays are compared as a set, so order and counts are ignored and only which files came
    // up matters.
    for (int i = 0; i < 60; ++i) {
        manager->playEffect(2);
    }
    const Calls calls = soundCalls(backend);
    EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()),
              (std::set<std::string>{"playEffect sfx/almost_1.mp3", "playEffect sfx/almost_2.mp3",
                                     "playEffect sfx/almost_3.mp3"}));
}

TEST_F(SoundManagerTest, TheGameMusicStartsOnceUntilStoppedOrReplaced) {
    manager->playBackgroundMusic();
    // A restart while the game track is already playing starts nothing new.
    manager->restartBackgroundMusic();
    EXPECT_EQ(soundCalls(backend, "playBackgroundMusic"), (Calls{"playBackgroundMusic bg.mp3 loop"}));
    manager->playSelectHeroMusic();     // the chooser replaces the track...
    manager->restartBackgroundMusic(); // ...so leaving it starts the game's music again
    manager->stopBackgroundMusic();
    // The second stop finds nothing playing, so the backend hears one stop.
    manager->stopBackgroundMusic();
    EXPECT_EQ(soundCalls(backend, "playBackgroundMusic"),
              (Calls{"playBackgroundMusic bg.mp3 loop", "playBackgroundMusic select_hero.mp3 loop",
                     "playBackgroundMusic bg.mp3 loop"}));
    EXPECT_EQ(soundCalls(backend, "stop"), (Calls{"stopBackgroundMusic"}));
}

TEST_F(SoundManagerTest, WithMusicOffNothingStartsButPauseAndResumeStillAct) {
    store->setMusicOn(false);
    manager->playBackgroundMusic();
    manager->playSelectHeroMusic();
    manager->pauseMusic();
    manager->resumeMusic();
    EXPECT_EQ(soundCalls(backend), (Calls{"pauseBackgroundMusic", "resumeBackgroundMusic"}));
    // No track started, so the manager does not count the game music as playing.
    EXPECT_FALSE(manager->isGameMusicPlaying());
}

} // namespace
} // namespace game::test
