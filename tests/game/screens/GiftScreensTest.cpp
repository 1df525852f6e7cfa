// The gift screens on the headless director over a title: the coin badge, the gift opening (coins
// credited once, at creation; the badge catches up at 3.8 s), the start gift card, the gift tips
// bubble's content, countdown and buttons, and the rewarded video's reward. Pictures of the card, the
// opening at 2 s and the bubbles go to GALE_SCREENSHOT_DIR when it is set.
#include "support/GameHarness.h"
#include "support/RecordingAdNetwork.h"

#include "model/AdPacer.h"
#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "model/ThemeManager.h"
#include "play/Game.h"
#include "play/GiftCoinHud.h"
#include "screens/GiftAnimationLayer.h"
#include "screens/GiftTips.h"
#include "screens/StartGiftLayer.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "bridge/PlatformBridge.h"

#include "core/RefPtr.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/layers/Layer.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace game::test {
namespace {

using gale::Vec2;

// Gathers node and every descendant of type T, each node before its children.
template <class T> void collect(gale::Node* node, std::vector<T*>& out) {
    if (auto* found = dynamic_cast<T*>(node)) {
        out.push_back(found);
    }
    for (gale::Node* child : node->getChildren()) {
        collect(child, out);
    }
}

// Each test starts on a launched title with the recording ad network as the platform's view
// controller, no video ready and the help marked done.
class GiftScreensTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        // When the harness skips the test, the rest of the setup is skipped as well.
        if (IsSkipped()) {
            return;
        }
        gale::bridge::PlatformBridge::setViewController(&ads);
        ads.videoReady = false;
        SettingsStore::getInstance()->setHelpDone();
        ASSERT_NE(launch(), nullptr);
    }
    void TearDown() override {
        // The ad network is detached before the harness tears down, since it is a member that dies
        // with the fixture.
        gale::bridge::PlatformBridge::setViewController(nullptr);
        GameHarness::TearDown();
    }

    static gale::Scene* scene() { return gale::Director::getInstance()->getRunningScene(); }
    template <class T> static std::vector<T*> all() {
        std::vector<T*> out;
        collect(scene(), out);
        return out;
    }
    // Gives nullptr for none and also for more than one, so a non-null assertion also proves there
    // is exactly one.
    template <class T> static T* one() {
        const auto found = all<T>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    /// A press and release at a point of the design area.
    void tap(Vec2 at) {
        // Design x is scaled to window pixels; y is first flipped, because the design area counts
        // upward from the bottom and touch y counts down from the top.
        const float scale = static_cast<float>(width()) / LayoutUtil::kDesignWidth;
        const float x = at.x * scale;
        const float y = (LayoutUtil::visibleHeight() - at.y) * scale;
        touchDown(x, y);
        // A frame between press and release lets each be dispatched on its own frame.
        step();
        touchUp(x, y);
        step();
    }
    /// Counts the touches that reach the bottom of the running scene.
    void listenBelow() {
        // The listener claims every touch that begins on it, so touchesBelow counts each touch
        // that reaches it.
        auto* listener = gale::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](gale::Touch*, gale::Event*) {
            ++touchesBelow;
            return true;
        };
        // The layer is added at z -1, under the title's other children.
        auto* below = gale::LayerColor::create();
        scene()->addChild(below, -1);
        gale::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
    }
    void setCoins(int coins) {
        CoinWallet* wallet = CoinWallet::getInstance();
        // The difference is added, negative when lowering, so the wallet ends at exactly coins.
        wallet->add(coins - wallet->getCoins());
    }
    static std::string badgeCount() {
        GiftCoinHud* badge = Game::current()->getGiftCoinHud();
        return badge != nullptr && badge->getCountLabel() != nullptr ? badge->getCountLabel()->getString() : "<none>";
    }
    static void unlockAll() {
        for (int id = 0; id < ThemeManager::kThemeCount; ++id) {
            ThemeManager::getInstance()->unlock(id);
        }
    }
    /// The tags of the buttons a bubble shows; -1 for the countdown.
    static std::vector<int> offer(GiftTips* tips) {
        std::vector<gale::MenuItem*> items;
        collect(tips, items);
        std::vector<int> tags;
        for (gale::MenuItem* item : items) {
            tags.push_back(item->getTag());
        }
        // The countdown is listed first, ahead of the button tags, which come in tree order.
        if (tips->getCountdownLabel() != nullptr) {
            tags.insert(tags.begin(), -1);
        }
        return tags;
    }
    /// The centre of a bubble's button in the design area (the bar rests at the bottom).
    static Vec2 buttonCentre(GiftTips* tips, int tag) {
        std::vector<gale::MenuItem*> items;
        collect(tips, items);
        for (gale::MenuItem* item : items) {
            if (item->getTag() == tag) {
                // Half the item's size in its own space is its centre, taken to world space.
                return item->convertToWorldSpace(LayoutUtil::halfSizeOf(item));
            }
        }
        ADD_FAILURE() << "no button " << tag;
        return Vec2();
    }
    std::string shot(const char* name) {
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        // Pictures go to GALE_SCREENSHOT_DIR when it is set, otherwise to the test's data
        // directory.
        const std::string path = (dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name;
        EXPECT_TRUE(screenshot(path)) << path;
        return path;
    }

    RecordingAdNetwork ads;
    // Counts the touches that reached the layer added by listenBelow.
    int touchesBelow = 0;
};

TEST_F(GiftScreensTest, TheBadgeSlidesInShowsItsCountWhenToldAndLeavesWhenHidden) {
    setCoins(120);
    Game* game = Game::current();
    game->showGiftCoinHud();
    // The RefPtr keeps the badge alive so it can be checked after it is removed.
    gale::RefPtr<GiftCoinHud> badge(game->getGiftCoinHud());
    ASSERT_NE(badge.get(), nullptr);
    const float rest = LayoutUtil::visibleHeight() - GiftCoinHud::kRestBelowTop;
    // The badge is made 96 above its resting place and slides down to it.
    EXPECT_FLOAT_EQ(badge->getPositionY(), rest + 96);
    stepSeconds(0.3f);
    step(); // the slide starts on the frame after it is made
    EXPECT_FLOAT_EQ(badge->getPositionY(), rest);
    EXPECT_FLOAT_EQ(badge->getPositionX(), 400);
    CoinWallet::getInstance()->add(30);
    // Coins added to the wallet do not change the count until updateGiftCoinHud.
    EXPECT_EQ(badgeCount(), "120"); // until told
    game->showGiftCoinHud();         // one that shows stays
    EXPECT_EQ(game->getGiftCoinHud(), badge.get());
    game->updateGiftCoinHud();
    stepSeconds(0.05f);
    // The second pop comes before the first ends; by 0.4 s later the label is back at scale 1.
    game->updateGiftCoinHud(); // a second pop within the first
    EXPECT_EQ(badgeCount(), "150");
    stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(badge->getCountLabel()->getScale(), 1.0f);
    game->hideGiftCoinHud();
    // Hiding clears the game's pointer at once; the badge itself leaves its parent between 0.25
    // and 0.35 s.
    EXPECT_EQ(game->getGiftCoinHud(), nullptr);
    stepSeconds(0.25f);
    EXPECT_NE(badge->getParent(), nullptr);
    stepSeconds(0.1f);
    EXPECT_EQ(badge->getParent(), nullptr);
}

TEST_F(GiftScreensTest, TheOpeningCreditsTheWalletOnceAtOnceAndTheBadgeCatchesUpAt3_8s) {
    unlockAll(); // no bubble afterwards
    setCoins(100);
    listenBelow();
    scene()->addChild(GiftAnimationLayer::create(120));
    // The wallet holds 100 + 120 = 220 as soon as the layer is made, while the badge still shows
    // 100.
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 220);
    EXPECT_EQ(badgeCount(), "100");
    stepSeconds(0.5f);
    // Neither the centre nor a corner tap gets past the opening.
    tap(LayoutUtil::visibleCenter()); // swallowed
    tap(Vec2(40, 40));
    EXPECT_EQ(touchesBelow, 0);
    // Each tap takes two frames, so 0.5 s, four 1/60 s frames and the rest bring the clock to just
    // under 1.4 s.
    stepSeconds(1.4f - 0.5f - 4.0f / 60);
    EXPECT_EQ(_sound.effectCount("sfx/openbox_wow.mp3"), 0);
    // At 1.55 s the sound has played once.
    stepSeconds(0.15f);
    EXPECT_EQ(_sound.effectCount("sfx/openbox_wow.mp3"), 1);
    // At 3.7 s the badge still shows the old 100 and the opening is not yet collected.
    stepSeconds(3.7f - 1.55f);
    EXPECT_EQ(badgeCount(), "100");
    ASSERT_NE(one<GiftAnimationLayer>(), nullptr);
    EXPECT_FALSE(one<GiftAnimationLayer>()->isCollected());
    // At 3.85 s the badge reads 220 and the opening is collected.
    stepSeconds(0.15f);
    EXPECT_EQ(badgeCount(), "220");
    EXPECT_TRUE(one<GiftAnimationLayer>()->isCollected());
    // By 4.3 s the layer is gone, with no bubble, as every theme is unlocked.
    stepSeconds(0.45f);
    EXPECT_TRUE(all<GiftAnimationLayer>().empty());
    EXPECT_EQ(GiftTips::getCurrent(), nullptr);
    // The wallet is still 220: the coins were credited once, at creation, and not again at
    // collection.
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 220);
    tap(Vec2(40, 40));
    // With the opening gone, a tap reaches the layer beneath.
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(GiftScreensTest, ASceneChangeDuringTheOpeningKeepsTheCoins) {
    setCoins(10);
    scene()->addChild(GiftAnimationLayer::create(75));
    stepSeconds(1.0f);
    // The scene is changed one second into the opening.
    Game::restart();
    stepSeconds(5.0f);
    EXPECT_TRUE(all<GiftAnimationLayer>().empty());
    restartServices(); // a new process reads the save
    // After the restart the saved wallet holds 10 + 75 = 85.
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 85);
}

TEST_F(GiftScreensTest, AfterABigGiftTheBubbleOffersANewHeroWhileOneIsLocked) {
    struct Case {
        const char* name;
        bool allUnlocked;
        bool bubble;
    };
    for (const Case& c : {Case{"characters locked", false, true}, Case{"nothing locked", true, false}}) {
        SCOPED_TRACE(c.name);
        // unlockAll is never undone, so only the last case runs with nothing locked.
        if (c.allUnlocked) {
            unlockAll();
        }
        setCoins(0);
        scene()->addChild(GiftAnimationLayer::create(350));
        // Between 4.15 and 4.25 s a bubble appears only while some theme is locked.
        stepSeconds(4.15f);
        EXPECT_EQ(GiftTips::getCurrent(), nullptr);
        stepSeconds(0.1f);
        ASSERT_EQ(GiftTips::getCurrent() != nullptr, c.bubble);
        if (c.bubble) {
            EXPECT_EQ(offer(GiftTips::getCurrent()), std::vector<int>{GiftTips::kNewHeroButton});
            // The bubble is hidden and given time to leave before the next case.
            GiftTips::hideCurrent();
            stepSeconds(0.2f);
        }
    }
}

TEST_F(GiftScreensTest, AClosedVideoPaysItsFiftyCoinsThroughTheOpening) {
    unlockAll();
    setCoins(5);
    // A close with no completion still opens a gift of 50 coins.
    AdPacer::getInstance()->onRewardedVideoClosed(); // closed early: no completion came
    ASSERT_NE(one<GiftAnimationLayer>(), nullptr);
    EXPECT_EQ(one<GiftAnimationLayer>()->getAmount(), 50);
    // The wallet holds 5 + 50 = 55 at once.
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 55);
}

TEST_F(GiftScreensTest, TheTitleDropsTheCardAndATapOnItOpensTheFirstGift) {
    unlockAll();
    GiftTimer* gifts = GiftTimer::getInstance();
    // Before any game has been played, showing the title adds no card.
    gifts->onTitleShown(); // no game finished: nothing
    EXPECT_TRUE(all<StartGiftLayer>().empty());
    gifts->onGamePlayed();
    listenBelow();
    gifts->onTitleShown();
    ASSERT_NE(one<StartGiftLayer>(), nullptr);
    const Vec2 card = LayoutUtil::visibleCenter();
    stepSeconds(0.3f);
    // This early tap lands where the card will rest, but the card is still dropping and nothing
    // opens.
    tap(card); // the card is still above the screen
    stepSeconds(0.6f);
    shot("gift_card.png");
    // A tap on the backdrop is swallowed and opens nothing.
    tap(Vec2(60, 60)); // the backdrop
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_TRUE(all<GiftAnimationLayer>().empty());
    // No gift time has been recorded yet.
    EXPECT_EQ(gifts->getLastGiftTime(), 0);
    tap(card);
    ASSERT_NE(one<GiftAnimationLayer>(), nullptr);
    // The first gift is 350 coins, credited with the wallet starting at 0, and its time is the
    // clock's now.
    EXPECT_EQ(one<GiftAnimationLayer>()->getAmount(), 350);
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 350);
    EXPECT_EQ(gifts->getLastGiftTime(), _clock.now());
    stepSeconds(0.25f);
    // Within 0.25 s of the tap the card has gone.
    EXPECT_TRUE(all<StartGiftLayer>().empty());
    // Together with the tap's frames, this brings the opening to 2 s for the picture.
    stepSeconds(2.0f - 0.25f - 2.0f / 60);
    shot("gift_opening_2s.png");
}

TEST_F(GiftScreensTest, TheBubbleOffersTheBestThingAvailable) {
    struct Case {
        const char* name;
        int coins;
        bool allUnlocked;
        bool due;
        bool video;
        std::vector<int> offer; // -1: the countdown
        float iconX;
        bool radAvail;
    };
    // A new hero needs 350 coins, and 349 falls back to the free gift; a countdown is shown when
    // no gift is due, with the video button only when a video is ready.
    const Case cases[] = {
        {"new hero before the gift", 350, false, true, true, {GiftTips::kNewHeroButton}, 0, false},
        {"349 coins", 349, false, true, true, {GiftTips::kFreeGiftButton}, 0, false},
        {"countdown and video", 0, false, false, true, {-1, GiftTips::kVideoButton}, 100, true},
        {"countdown, no video", 0, false, false, false, {-1}, 240, false},
        {"nothing locked", 350, true, true, false, {GiftTips::kFreeGiftButton}, 0, false},
    };
    GiftTimer* gifts = GiftTimer::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allUnlocked) {
            unlockAll();
        }
        setCoins(c.coins);
        // Taking the gift starts a fresh period; due cases then move the clock a whole period on.
        gifts->takeGift();
        _clock.advance(c.due ? GiftTimer::kGiftPeriod : 0);
        ads.videoReady = c.video;
        // Only the bridge events raised by this bubble are counted.
        const auto eventsBefore = bridgeEvents().size();
        // The bubble is never added to the scene, so the RefPtr keeps it alive.
        gale::RefPtr<GiftTips> tips(GiftTips::create(0));
        ASSERT_NE(tips.get(), nullptr);
        EXPECT_EQ(offer(tips.get()), c.offer);
        const auto events = bridgeEvents();
        EXPECT_EQ(std::count(events.begin() + eventsBefore, events.end(), "event radAvail"), c.radAvail ? 1 : 0);
        if (tips->getCountdownLabel() != nullptr) {
            std::vector<gale::Sprite*> icons;
            collect(tips.get(), icons);
            ASSERT_FALSE(icons.empty());
            // With the video button the icon sits at x 100, without it at x 240; the label is
            // always 70 to the icon's right.
            EXPECT_FLOAT_EQ(icons.front()->getPositionX(), c.iconX);
            EXPECT_FLOAT_EQ(tips->getCountdownLabel()->getPositionX(), c.iconX + 70);
            // A full period remains just after the gift is taken.
            EXPECT_EQ(tips->getCountdownLabel()->getString(), "6:00:00");
        }
        _clock.advance(GiftTimer::kGiftPeriod); // the next case starts due
    }
}

TEST_F(GiftScreensTest, TheCountdownTurnsIntoTheGiftInPlace) {
    // The gift falls due 2 s after the bubble is made, with a video ready.
    GiftTimer::getInstance()->takeGift();
    _clock.advance(GiftTimer::kGiftPeriod - 2);
    ads.videoReady = true;
    scene()->addChild(GiftTips::create(0.1f));
    GiftTips* tips = GiftTips::getCurrent();
    ASSERT_NE(tips, nullptr);
    // The bubble starts kHiddenBelow under its rest and has risen to 0 by 0.5 s.
    EXPECT_FLOAT_EQ(tips->getPositionY(), -GiftTips::kHiddenBelow);
    stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(tips->getPositionY(), 0);
    // With 1.5 s left, the countdown reads 0:00:01.
    EXPECT_EQ(tips->getCountdownLabel()->getString(), "0:00:01");
    shot("tips_countdown.png");
    // Corner pixels of the window are checked against the fixed colours of the bar and the video
    // button.
    const gale::test::Rgba bar = pixel(5, height() - 5);
    EXPECT_EQ(bar, (gale::test::Rgba{250, 252, 43, 255}));
    const gale::test::Rgba video = pixel(width() - 5, height() - 5);
    EXPECT_EQ(video, (gale::test::Rgba{17, 133, 110, 255}));
    // After the gift falls due, the same bubble shows the free gift button in place, still at
    // rest.
    stepSeconds(1.6f);
    EXPECT_EQ(GiftTips::getCurrent(), tips);
    EXPECT_EQ(offer(tips), std::vector<int>{GiftTips::kFreeGiftButton});
    EXPECT_FLOAT_EQ(tips->getPositionY(), 0);
    shot("tips_gift.png");
}

TEST_F(GiftScreensTest, TheBubbleRebuildsInTheForegroundAndHidesAtOnce) {
    GiftTimer::getInstance()->takeGift();
    // With the gift just taken and no video ready, the bubble shows only the countdown.
    GiftTips::showAfterGame();
    GiftTips* tips = GiftTips::getCurrent();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(offer(tips), std::vector<int>{-1});
    _clock.advance(GiftTimer::kGiftPeriod);
    ads.videoReady = true;
    // The same bubble rebuilds its content when the game refreshes it.
    Game::current()->refreshGiftTips(); // back in the foreground
    EXPECT_EQ(offer(tips), std::vector<int>{GiftTips::kFreeGiftButton});
    gale::RefPtr<GiftTips> held(tips);
    // Hiding clears the current bubble at once; the held reference shows it leaving its parent
    // within 0.15 s.
    GiftTips::hideCurrent();
    EXPECT_EQ(GiftTips::getCurrent(), nullptr);
    stepSeconds(0.15f);
    EXPECT_EQ(held->getParent(), nullptr);
}

TEST_F(GiftScreensTest, TheBubblesButtonsOpenTheGiftOrStartAVideo) {
    unlockAll();
    setCoins(0);
    // With no gift yet taken the first one is due, and with every theme unlocked the bubble offers
    // the free gift.
    GiftTips::showAfterGame(); // the first gift is due
    stepSeconds(0.5f);
    GiftTips* tips = GiftTips::getCurrent();
    ASSERT_NE(tips, nullptr);
    tap(buttonCentre(tips, GiftTips::kFreeGiftButton));
    EXPECT_EQ(GiftTips::getCurrent(), nullptr);
    ASSERT_NE(one<GiftAnimationLayer>(), nullptr);
    // The opening goes on the running scene and credits 350 coins at the tap.
    EXPECT_EQ(one<GiftAnimationLayer>()->getParent(), scene());
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 350);
    // The 4.5 s let the opening end before the second bubble.
    stepSeconds(4.5f);

    ads.videoReady = true;
    GiftTips::showAfterGame();
    stepSeconds(0.5f);
    tips = GiftTips::getCurrent();
    ASSERT_NE(tips, nullptr);
    tap(buttonCentre(tips, GiftTips::kVideoButton));
    // The video button starts one video, hides the bubble and counts one rewarded ad in the
    // settings.
    EXPECT_EQ(ads.videosStarted, 1);
    EXPECT_EQ(GiftTips::getCurrent(), nullptr);
    EXPECT_EQ(SettingsStore::getInstance()->getInt(SettingsStore::kRewardAdCount), 1);
}

TEST_F(GiftScreensTest, TheSecondGameOverBringsTheBubbleAndTheNextRunHidesIt) {
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Game::restart();
        stepSeconds(1.0f); // the automatic start
        Game* game = Game::current();
        ASSERT_TRUE(game->isPlaying());
        EXPECT_EQ(GiftTips::getCurrent(), nullptr);
        game->onGameOver();
        step();
        // The bubble appears after the game overs of the second and third runs, not the first.
        EXPECT_EQ(GiftTips::getCurrent() != nullptr, run >= 2);
    }
    GiftTips* tips = GiftTips::getCurrent();
    // The bubble is retained so it can be checked after startPlay hides it.
    tips->retain();
    stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(tips->getPositionY(), 0);
    Game::current()->startPlay();
    EXPECT_EQ(GiftTips::getCurrent(), nullptr);
    tips->release();
}

TEST_F(GiftScreensTest, PicturesOfTheNewHeroBubble) {
    // 400 coins with themes still locked give the new hero bubble; its bottom-left pixel matches
    // the bar colour of the countdown bubble.
    setCoins(400);
    GiftTips::showAfterGame();
    stepSeconds(0.5f);
    shot("tips_new_hero.png");
    EXPECT_EQ(pixel(5, height() - 5), (gale::test::Rgba{250, 252, 43, 255}));
}

} // namespace
} // namespace game::test
