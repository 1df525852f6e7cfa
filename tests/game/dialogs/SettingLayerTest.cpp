// The settings panel over the title and game-over screens: the switches and their click, the device
// services behind its buttons, pausing, the about screen pushed over it, the tutorial restart and
// one panel at most.
#include "dialogs/DialogFixture.h"
#include "support/SoundCalls.h"

#include "dialogs/SettingLayer.h"
#include "tutorial/HelpState.h"
#include "screens/AboutLayer.h"
#include "support/SoundManager.h"

#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

using Lines = std::vector<std::string>;

class SettingLayerTest : public DialogFixture {
protected:
    /// The panel opened over the title screen.
    SettingLayer* openOverTitle() {
        title();
        return open();
    }
    SettingLayer* open() {
        SettingLayer::show();
        step();
        const std::vector<SettingLayer*> panels = inRunningScene<SettingLayer>();
        return panels.size() == 1 ? panels.front() : nullptr;
    }
    /// Whether the icon shows the cached frame `name` (the sprite keeps its own copy of a frame).
    static bool shows(const gale::Sprite* icon, const char* name) {
        const gale::SpriteFrame* cached = gale::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        return cached != nullptr && icon->getSpriteFrame()->getRect() == cached->getRect();
    }
};

TEST_F(SettingLayerTest, TheSoundSwitchClicksOnlyWhenSoundWasOnAtThePress) {
    SettingLayer* panel = openOverTitle();
    ASSERT_NE(panel, nullptr);
    SettingsStore* settings = SettingsStore::getInstance();
    const std::string click = std::string("playEffect ") + SoundManager::effectFile(0);
    _sound.clear();
    tap(buttonOf(panel, SettingLayer::kSoundTag)); // turning sound off: it was still on for the click
    EXPECT_FALSE(settings->isSoundOn());
    EXPECT_EQ(soundCalls(_sound, "playEffect"), Lines{click});
    EXPECT_TRUE(shows(panel->getSoundIcon(), "setting_btn_sound_off.png"));
    _sound.clear();
    tap(buttonOf(panel, SettingLayer::kSoundTag)); // turning it on again: no click
    EXPECT_TRUE(settings->isSoundOn());
    EXPECT_EQ(soundCalls(_sound, "playEffect"), Lines{});
    EXPECT_TRUE(shows(panel->getSoundIcon(), "setting_btn_sound_on.png"));
}

TEST_F(SettingLayerTest, TheMusicSwitchStopsAndStartsTheGameMusic) {
    title()->startPlay();
    SettingLayer* panel = open();
    ASSERT_NE(panel, nullptr);
    _sound.clear();
    tap(buttonOf(panel, SettingLayer::kMusicTag));
    EXPECT_FALSE(SettingsStore::getInstance()->isMusicOn());
    EXPECT_EQ(soundCalls(_sound, "stopBackgroundMusic"), Lines{"stopBackgroundMusic"});
    EXPECT_TRUE(shows(panel->getMusicIcon(), "setting_btn_music_off.png"));
    _sound.clear();
    tap(buttonOf(panel, SettingLayer::kMusicTag));
    EXPECT_TRUE(SettingsStore::getInstance()->isMusicOn());
    EXPECT_EQ(soundCalls(_sound, "playBackgroundMusic"), Lines{"playBackgroundMusic bg.mp3 loop"});
    EXPECT_TRUE(shows(panel->getMusicIcon(), "setting_btn_music_on.png"));
}

TEST_F(SettingLayerTest, OpenedFromTheTitleItPausesTheGameUntilContinue) {
    SettingLayer* panel = openOverTitle();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(SettingLayer::isShown());
    EXPECT_TRUE(game()->isPaused());
    // Share, rate and contact reach the device services and leave the panel open.
    tap(buttonOf(panel, SettingLayer::kShareTag));
    tap(buttonOf(panel, SettingLayer::kRateTag));
    tap(buttonOf(panel, SettingLayer::kContactTag));
    step();
    const std::string rate = std::string("open ") + kRateLink + " after 1 events"; // after "shareApp"
    EXPECT_EQ(_journal.lines, (Lines{"share 99", rate, "mail feedback@tarrowind.example | Tarrowind"}));
    EXPECT_EQ(bridgeEvents(), Lines{"event shareApp"});
    EXPECT_EQ(inRunningScene<SettingLayer>().size(), 1u);
    EXPECT_TRUE(game()->isPaused());

    tap(buttonOf(panel, SettingLayer::kContinueTag));
    step();
    EXPECT_FALSE(SettingLayer::isShown());
    EXPECT_FALSE(game()->isPaused());
    EXPECT_TRUE(inRunningScene<SettingLayer>().empty());
}

TEST_F(SettingLayerTest, ASecondShowOverTheGameOverScreenAddsNothing) {
    Game* game = title();
    game->startPlay();
    game->onGameOver();
    step();
    SettingLayer::show();
    step();
    SettingLayer::show(); // the game-over screen's settings button stays usable under the panel
    step();
    const std::vector<SettingLayer*> panels = inRunningScene<SettingLayer>();
    ASSERT_EQ(panels.size(), 1u);
    tap(buttonOf(panels.front(), SettingLayer::kContinueTag));
    step();
    EXPECT_TRUE(inRunningScene<SettingLayer>().empty());
    EXPECT_FALSE(SettingLayer::isShown());
    EXPECT_FALSE(game->isPaused());
}

TEST_F(SettingLayerTest, TheAboutScreenPushedOverItKeepsThePanel) {
    SettingLayer* panel = openOverTitle();
    ASSERT_NE(panel, nullptr);
    gale::Scene* gameScene = gale::Director::getInstance()->getRunningScene();
    tap(buttonOf(panel, SettingLayer::kAboutTag));
    step();
    EXPECT_EQ(inRunningScene<AboutLayer>().size(), 1u);
    EXPECT_FALSE(SettingLayer::isShown()); // the panel has left the running scene
    backKey();
    step();
    EXPECT_EQ(gale::Director::getInstance()->getRunningScene(), gameScene);
    EXPECT_EQ(inRunningScene<SettingLayer>(), std::vector<SettingLayer*>{panel});
    EXPECT_TRUE(SettingLayer::isShown());
    EXPECT_TRUE(game()->isPaused());
}

TEST_F(SettingLayerTest, HelpRestartsAtTheFirstTutorialStepEvenWhenTheTutorialIsDone) {
    SettingLayer* panel = openOverTitle();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(SettingsStore::getInstance()->isHelpNeeded());
    const Game* before = game();
    tap(buttonOf(panel, SettingLayer::kHelpTag));
    step();
    ASSERT_NE(game(), nullptr);
    EXPECT_NE(game(), before);
    ASSERT_NE(game()->getHelpState(), nullptr);
    EXPECT_EQ(game()->getHelpState()->getStep(), 1);
    EXPECT_FALSE(SettingLayer::isShown()); // the panel went with the old scene
    EXPECT_TRUE(inRunningScene<SettingLayer>().empty());
}

} // namespace
} // namespace game::test
