// The character chooser driven by synthetic touches: the first page, swiping with its clamps, the
// arrows, locks, the machine button's blink, select and its restart, and the music.
#include "screens/ChooserFixture.h"
#include "support/SoundCalls.h"

#include "play/Strell.h"

#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/Menu.h"
#include "scene/text/Label.h"
#include "skeleton/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

using ThemeChooserTest = ChooserFixture;

// A fresh install has 14 pages, with the random character on page 0. The chooser opens on page 1
// with select enabled. Pages sit 240 apart with page 1 at the centre.
TEST_F(ThemeChooserTest, AFreshInstallOpensOnTheStoredCharacterOfFourteen) {
    ThemeChooser* c = openChooser();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getPageCount(), 14);
    EXPECT_EQ(c->getPageTheme(0), 0); // the random character first
    EXPECT_EQ(c->getCurrentIndex(), 1);
    EXPECT_EQ(c->getNameLabel()->getString(), "luke");
    EXPECT_TRUE(c->getSelectButton()->isEnabled());
    EXPECT_EQ(c->getSelectCaption()->getString(), "SELECT");
    const float centre = LayoutUtil::visibleCenter().x;
    for (int i = 0; i < c->getPageCount(); ++i) {
        SCOPED_TRACE(i);
        gale::Sprite* page = c->getPage(i);
        // Example: page 0 sits at centre − 240 and page 13 at centre + 12 × 240 = centre + 2880.
        // Only the current page is scaled to 1.5.
        EXPECT_FLOAT_EQ(page->getPositionX(), centre + static_cast<float>(i - 1) * 240.0f);
        EXPECT_FLOAT_EQ(page->getScale(), i == 1 ? 1.5f : 1.0f);
        // Only the two characters never locked show their own picture.
        EXPECT_EQ(page->getTag() == ThemeChooser::kLockedPageTag, i >= 2);
    }
}

// While the finger is down, the page nearest the centre is hovered and enlarged. Lifting the
// finger commits that page and snaps it to the centre.
TEST_F(ThemeChooserTest, ADragCommitsThePageUnderTheCentreAndClampsAtBothEnds) {
    struct Case {
        const char* name;
        float from, to; // design x
        int hovered;    // while the finger is down
        int committed;
        float lastPageX; // page 13 during the drag, from the centre
    };
    // From page 1: 13 pages lie to the right, 1 to the left.
    const Case cases[] = {
        {"one page left", 500, 260, 2, 2, 12 * 240 - 240},
        {"just short of half a page", 500, 381, 1, 1, 12 * 240 - 119},
        {"far left clamps past the last page", 600, -9000, 13, 13, -240},
        {"far right clamps past page 0", 200, 9000, 0, 0, 12 * 240 + 240},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ThemeChooser* c = openChooser();
        ASSERT_NE(c, nullptr);
        const float centre = LayoutUtil::visibleCenter().x;
        // The false keeps the finger down, so the hovered page and the positions are read
        // mid-drag.
        drag(k.from, k.to, false);
        EXPECT_EQ(c->getHoveredIndex(), k.hovered);
        EXPECT_NEAR(c->getPage(13)->getPositionX() - centre, k.lastPageX, 0.5f);
        EXPECT_FLOAT_EQ(c->getPage(k.hovered)->getScale(), 1.5f);
        // Until the lift, the committed index stays 1.
        EXPECT_EQ(c->getCurrentIndex(), 1); // the select button still follows the committed page
        // The lift happens at the drag's end, converted from design units to window pixels.
        const gale::Vec2 end = toWindow(gale::Vec2(k.to, LayoutUtil::visibleCenter().y));
        touchUp(end.x, end.y);
        EXPECT_EQ(c->getCurrentIndex(), k.committed);
        EXPECT_FLOAT_EQ(c->getPage(k.committed)->getPositionX(), centre);
        EXPECT_FLOAT_EQ(c->getPage(k.committed)->getScale(), 1.5f);
        // Only pages 0 and 1 are unlocked on a fresh install, so select is enabled for those
        // alone.
        EXPECT_EQ(c->getSelectButton()->isEnabled(), k.committed <= 1);
        // Pops the chooser and steps a frame, so the next case opens a fresh one.
        gale::Director::getInstance()->popScene();
        step();
    }
}

// Left from page 1 reaches page 0 and stops there. Fifteen rights then stop at page 13, which is
// locked, so select is disabled and its caption reads LOCKED.
TEST_F(ThemeChooserTest, ArrowsStepOnePageAndStopAtTheEnds) {
    ThemeChooser* c = openChooser();
    ASSERT_NE(c, nullptr);
    gale::Node* left = item(c->getMenu(), ThemeChooser::kLeftTag);
    gale::Node* right = item(c->getMenu(), ThemeChooser::kRightTag);
    tapItem(left);
    EXPECT_EQ(c->getCurrentIndex(), 0);
    tapItem(left);
    EXPECT_EQ(c->getCurrentIndex(), 0);
    // After the 0.4 s slide, page 0 is centred at full scale and page 1 is back to normal size.
    stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(c->getPage(0)->getPositionX(), LayoutUtil::visibleCenter().x);
    EXPECT_FLOAT_EQ(c->getPage(0)->getScale(), 1.5f);
    EXPECT_FLOAT_EQ(c->getPage(1)->getScale(), 1.0f);
    for (int i = 0; i < 15; ++i) {
        tapItem(right);
    }
    EXPECT_EQ(c->getCurrentIndex(), 13);
    EXPECT_FALSE(c->getSelectButton()->isEnabled());
    EXPECT_EQ(c->getSelectCaption()->getString(), "LOCKED");
}

// The blink needs both a locked page and at least 350 coins. 349 coins, or an unlocked page,
// leaves the machine button still.
TEST_F(ThemeChooserTest, TheMachineButtonBlinksOnALockedPageWhenADrawIsAffordable) {
    struct Case {
        const char* name;
        int coins;
        int page;
        bool blinks;
    };
    const Case cases[] = {
        {"350 coins, locked page", 350, 2, true},
        {"349 coins, locked page", 349, 2, false},
        {"350 coins, unlocked page", 350, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ThemeChooser* c = openChooser(k.coins);
        ASSERT_NE(c, nullptr);
        // From page 1, one arrow lands on page 0 or on locked page 2.
        tapItem(item(c->getMenu(), k.page == 0 ? ThemeChooser::kLeftTag : ThemeChooser::kRightTag));
        gale::Node* image = c->getMachineButton()->getNormalImage();
        EXPECT_EQ(image->getNumberOfRunningActions() > 0, k.blinks);
        if (k.blinks) {
            // Three loops of two 0.2 s frames, ending on the normal frame.
            stepSeconds(1.3f);
            EXPECT_EQ(image->getNumberOfRunningActions(), 0);
            auto* sprite = dynamic_cast<gale::Sprite*>(image);
            EXPECT_TRUE(sprite->isFrameDisplayed(
                gale::SpriteFrameCache::getInstance()->getSpriteFrameByName("theme_doll_nor.png")));
        }
        gale::Director::getInstance()->popScene();
        step();
    }
}

// Character 8 is unlocked first so it can be selected. The arrows walk to its page, and select
// stores it and builds a new game within 1.5 s.
TEST_F(ThemeChooserTest, SelectStoresTheCharacterAndRestartsWithItsSkeleton) {
    struct Case {
        const char* name;
        ThemeType theme;
        int stored;
    };
    const Case cases[] = {{"the random character", 0, 0}, {"a won character", 8, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ThemeManager::getInstance()->unlock(8);
        ThemeChooser* c = openChooser();
        ASSERT_NE(c, nullptr);
        const int page = pageOf(c, k.theme);
        // The arrows step one page per tap toward the target page.
        while (c->getCurrentIndex() != page) {
            tapItem(item(c->getMenu(), c->getCurrentIndex() < page ? ThemeChooser::kRightTag : ThemeChooser::kLeftTag));
        }
        Game* before = game();
        tapItem(c->getSelectButton());
        stepSeconds(1.5f); // the restart runs behind the curtain
        EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), k.stored);
        ASSERT_NE(game(), nullptr);
        EXPECT_NE(game(), before);
        EXPECT_EQ(chooser(), nullptr);
        const Theme& current = ThemeManager::getInstance()->getCurrentTheme();
        // The random character's resulting theme is not fixed, so only a chosen character is
        // checked for its skeleton file. Both cases must end on an unlocked theme.
        if (k.theme != 0) {
            EXPECT_EQ(current.getSkeletonJsonPath(), "heros/viking.json");
        }
        EXPECT_FALSE(ThemeManager::getInstance()->isLocked(current.id));
        EXPECT_NE(game()->getStrell()->getSkeleton(), nullptr);
    }
}

// Moving to page 2 and pressing back keeps the same game and leaves stored character 1 as it was.
TEST_F(ThemeChooserTest, BackPopsToTheGameUnchanged) {
    ThemeChooser* c = openChooser();
    ASSERT_NE(c, nullptr);
    Game* before = game();
    tapItem(item(c->getMenu(), ThemeChooser::kRightTag));
    tapItem(item(c->getMenu(), ThemeChooser::kBackTag));
    step();
    EXPECT_EQ(chooser(), nullptr);
    EXPECT_EQ(game(), before);
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 1);
}

TEST_F(ThemeChooserTest, OpensWithTheChooserMusicAndLeavesWithTheGameMusicFromTheStart) {
    SettingsStore::getInstance()->setHelpDone();
    launch();
    // Clears the launch's sounds, so only the chooser's calls are compared.
    _sound.clear();
    ThemeChooser* c = openChooser();
    ASSERT_NE(c, nullptr);
    tapItem(item(c->getMenu(), ThemeChooser::kBackTag));
    step();
    // Order: the chooser's music, the back button's click, then the game's music started again.
    EXPECT_EQ(soundCalls(_sound, "play"),
              (std::vector<std::string>{"playBackgroundMusic select_hero.mp3 loop", "playEffect sfx/click.mp3",
                                        "playBackgroundMusic bg.mp3 loop"}));
}

// Pushed with its doll scene, the chooser's menu starts disabled. The machine is owned by the
// chooser and drawn at the doll layer's z-order.
TEST_F(ThemeChooserTest, TheDollSceneOpensWithTheMachineOverADisabledMenu) {
    SettingsStore::getInstance()->setHelpDone();
    launch();
    gale::Director::getInstance()->pushScene(ThemeChooser::showWithDollScene());
    step();
    ThemeChooser* c = chooser();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->getMenu()->isEnabled());
    ASSERT_NE(machine(), nullptr);
    EXPECT_EQ(machine()->getOwner(), c);
    EXPECT_EQ(machine()->getLocalZOrder(), DollLayer::kZOrder);
}

} // namespace
} // namespace game::test
