// The prize machine: who may draw, the draw's timeline of sounds, music, flash and reveal, a draw of a
// character already owned, back, and the small-screen layout.
#include "screens/ChooserFixture.h"
#include "support/SoundCalls.h"

#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"
#include "scene/text/Label.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Animation.h"
#include "skeleton/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace game::test {
namespace {

using DollLayerTest = ChooserFixture;

// The two balances sit on either side of the 350 price. A disabled play button must leave 349
// untouched, and an enabled one spends the full 350, leaving 0.
TEST_F(DollLayerTest, PlayIsOfferedFrom350Coins) {
    struct Case {
        int coins;
        bool enabled;
    };
    for (const Case k : {Case{350, true}, Case{349, false}}) {
        SCOPED_TRACE(k.coins);
        DollLayer* doll = openMachine(k.coins);
        ASSERT_NE(doll, nullptr);
        // Opening the machine disables the chooser's menu beneath it.
        EXPECT_FALSE(chooser()->getMenu()->isEnabled());
        EXPECT_EQ(doll->getPlayButton()->isEnabled(), k.enabled);
        EXPECT_EQ(doll->getCoinLabel()->getString(), std::to_string(k.coins));
        tapItem(doll->getPlayButton());
        step();
        EXPECT_EQ(CoinWallet::getInstance()->getCoins(), k.enabled ? 0 : 349);
        // Popping the chooser before the next case lets openMachine push a fresh one over the
        // title instead of stacking a second.
        gale::Director::getInstance()->popScene();
        step();
    }
}

TEST_F(DollLayerTest, ADrawRunsItsSoundsAndRevealsANewCharacterAt8Point3Seconds) {
    DollLayer* doll = openMachine(350);
    ASSERT_NE(doll, nullptr);
    ThemeChooser* c = chooser();
    const int lockedBefore = lockedCount();
    // Clearing the log first means only the calls that follow the tap are examined.
    _sound.clear();
    tapItem(doll->getPlayButton());
    // The balance is debited on the tap itself, before any frame is stepped.
    EXPECT_EQ(doll->getCoinLabel()->getString(), "0");
    EXPECT_FALSE(doll->getMenu()->isEnabled());
    // One of the five box animations plays once on track 0.
    skel::skTrackEntry* entry = skel::skAnimationState_getCurrent(doll->getMachine()->getState(), 0);
    ASSERT_NE(entry, nullptr);
    const std::string box = entry->animation->name;
    // The name must be "box" followed by a single digit from 1 to 5.
    EXPECT_TRUE(box.size() == 4 && box.rfind("box", 0) == 0 && box[3] >= '1' && box[3] <= '5') << box;
    EXPECT_FALSE(entry->loop);

    // Sounds and music calls against the frame they were heard in (60 frames a second).
    std::vector<std::pair<std::string, int>> heard;
    // `seen` indexes calls already examined, so each frame records only new calls. Preload calls
    // are left out of the timeline.
    std::size_t seen = 0;
    auto collect = [&](int frame) {
        const std::vector<std::string> calls = soundCalls(_sound);
        for (; seen < calls.size(); ++seen) {
            if (calls[seen].rfind("preload", 0) != 0) {
                heard.emplace_back(calls[seen], frame);
            }
        }
    };
    collect(0);
    NewHeroLayer* hero = nullptr;
    int heroFrame = -1;
    // 540 frames are nine seconds at 60 a second, past both the 8.3 s reveal and the music
    // resuming at frame 516.
    for (int frame = 1; frame <= 540; ++frame) {
        step();
        collect(frame);
        // The assignment in the condition catches the first frame the new-character screen appears
        // and checks the unlock at that moment.
        if (hero == nullptr && (hero = heroScreen()) != nullptr) {
            heroFrame = frame;
            EXPECT_EQ(lockedCount(), lockedBefore - 1);
            ASSERT_NE(hero->getCard()->getChildByTag(NewHeroLayer::kBadgeTag), nullptr);
            EXPECT_FALSE(ThemeManager::getInstance()->isLocked(hero->getTheme()->id));
            EXPECT_NE(machine(), nullptr); // still under the flash
        }
    }
    // 8.3 s times 60 frames is 498.
    EXPECT_NEAR(heroFrame, 498, 3); // 8.3 s
    // Frames 120, 420 and 516 are 2 s, 7 s and 8.6 s after the tap. The music resumes after the
    // reveal.
    const std::vector<std::pair<std::string, int>> expected = {
        {"playEffect sfx/click.mp3", 0},     {"pauseBackgroundMusic", 0},
        {"playEffect sfx/coininput.mp3", 0},
        {"playEffect sfx/doll_runing.mp3", 120}, {"playEffect sfx/openbox_wow.mp3", 420},
        {"resumeBackgroundMusic", 516},
    };
    std::string all;
    for (const auto& [call, frame] : heard) {
        all += call + " @" + std::to_string(frame) + "\n";
    }
    // This stops the test before indexing past a short log, and prints every call heard with its
    // frame.
    ASSERT_EQ(heard.size(), expected.size()) << all;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(heard[i].first, expected[i].first);
        EXPECT_NEAR(heard[i].second, expected[i].second, 3); // a frame per step of the sequence
    }
    // The machine is gone, the chooser has its menu back, the new-character screen stays.
    EXPECT_EQ(machine(), nullptr);
    EXPECT_TRUE(c->getMenu()->isEnabled());
    EXPECT_EQ(heroScreen(), hero);
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 0);
}

TEST_F(DollLayerTest, ADrawOfACharacterAlreadyOwnedShowsNoBadge) {
    // Unlocking every theme from 2 upward makes the draw land on a character already owned.
    for (ThemeType id = 2; id < ThemeManager::kThemeCount; ++id) {
        ThemeManager::getInstance()->unlock(id);
    }
    DollLayer* doll = openMachine(400);
    ASSERT_NE(doll, nullptr);
    tapItem(doll->getPlayButton());
    // 8.5 s is past the 8.3 s reveal.
    stepSeconds(8.5f);
    NewHeroLayer* hero = heroScreen();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getCard()->getChildByTag(NewHeroLayer::kBadgeTag), nullptr);
    // 400 less the 350 price leaves 50.
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 50);
}

TEST_F(DollLayerTest, BackClosesTheMachineAndResumesTheMusic) {
    DollLayer* doll = openMachine(0);
    ASSERT_NE(doll, nullptr);
    _sound.clear();
    tapItem(doll->getBackButton());
    step();
    EXPECT_EQ(machine(), nullptr);
    EXPECT_TRUE(chooser()->getMenu()->isEnabled());
    // Back plays exactly the click and a music resume, in that order.
    EXPECT_EQ(soundCalls(_sound), (std::vector<std::string>{"playEffect sfx/click.mp3", "resumeBackgroundMusic"}));
}

class SmallScreenDollLayerTest : public ChooserFixture {
protected:
    // A 768x1024 window counts as a small screen, as the first check of the test asserts.
    SmallScreenDollLayerTest() : ChooserFixture(768, 1024) {}
};

TEST_F(SmallScreenDollLayerTest, ScalesTheMachineAndButtonsTo0Point8) {
    ASSERT_TRUE(LayoutUtil::isSmallScreen());
    DollLayer* doll = openMachine(350);
    ASSERT_NE(doll, nullptr);
    EXPECT_FLOAT_EQ(doll->getMachine()->getScale(), 0.8f);
    const gale::Vec2 centre = LayoutUtil::visibleCenter();
    // The machine sits 20 units left of and 32 units above the visible centre.
    EXPECT_FLOAT_EQ(doll->getMachine()->getPositionX(), centre.x - 20);
    EXPECT_FLOAT_EQ(doll->getMachine()->getPositionY(), centre.y + 32);
    struct Case {
        gale::Node* button;
        gale::Vec2 position;
    };
    for (const Case& k : {Case{doll->getBackButton(), gale::Vec2(-236, -420)},
                          Case{doll->getPlayButton(), gale::Vec2(100, -420)}}) {
        EXPECT_FLOAT_EQ(k.button->getScale(), 0.8f);
        // Positions are compared exactly, in each button's parent space.
        EXPECT_EQ(k.button->getPosition(), k.position);
    }
}

} // namespace
} // namespace game::test
