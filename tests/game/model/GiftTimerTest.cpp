// The free-gift timer on a manual clock: when a gift is due and how long it still takes (a clock set
// back included), what gifts hold, what "played" opens and which notifications each step schedules.
#include "model/GiftTimer.h"

#include "../save/SaveTestSupport.h"
#include "support/LocalDevice.h"

#include "support/GameRandom.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>

namespace game::test {
namespace {

// Noon UTC, so that no notification falls into the early-morning hours the platform moves.
constexpr std::int64_t kNoon = 1'699'963'200;
constexpr const char* kGiftReady = "Free gift is ready for you!";

class GiftTimerTest : public ::testing::Test {
protected:
    GiftTimerTest() { folder.clock.set(kNoon); }

    /// A timer over the saved state, as a new process makes it.
    std::unique_ptr<GiftTimer> timer(SecureStore::Writes writes = SecureStore::Writes::NOW) {
        store = folder.open(writes);
        GiftTimer::Screens screens;
        screens.offerGift = [this] { ++offers; };
        screens.showTips = [this] { ++tips; };
        return std::make_unique<GiftTimer>(*store, folder.clock, random, texts, screens);
    }
    void save(const char* key, std::int64_t value) { folder.open()->setInt64(key, value); }

    savetest::SaveFolder folder;
    LocalDevice device{folder.clock};
    GameRandom random{41};
    std::mt19937 engine{7};
    TextTable texts{[] { return false; }, engine};
    std::unique_ptr<savetest::CountingStore> store;
    int offers = 0;
    int tips = 0;
};

TEST_F(GiftTimerTest, DueSixHoursAfterTheLastGiftAndNeverMoreThanSixHoursAway) {
    struct Case {
        const char* name;
        std::int64_t lastGift; // 0: never
        bool due;
        int left;
    };
    const Case cases[] = {
        {"never taken", 0, true, 0},
        {"just taken", kNoon, false, 21600},
        {"one second short", kNoon - 21599, false, 1},
        {"exactly six hours", kNoon - 21600, true, 0},
        {"a day ago", kNoon - 86400, true, 0},
        {"clock set back an hour", kNoon + 3600, false, 21600},
        {"clock set back a year", kNoon + 31'536'000, false, 21600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save(SecureStore::kLastGiftKey, c.lastGift);
        auto gifts = timer();
        EXPECT_EQ(gifts->isGiftAvailable(), c.due);
        EXPECT_EQ(gifts->getSecondsLeft(), c.left);
    }
}

TEST_F(GiftTimerTest, TheFirstGiftHolds350AndLaterOnes50TwiceAsOftenAs75Or99) {
    auto gifts = timer(SecureStore::Writes::IN_BACKGROUND); // many saves: the newest is written
    EXPECT_EQ(gifts->takeGift(), 350);
    EXPECT_EQ(gifts->getLastGiftTime(), kNoon);
    std::map<int, int> seen;
    constexpr int kDraws = 400; // each draw writes the schedule file
    for (int i = 0; i < kDraws; ++i) {
        ++seen[gifts->takeGift()];
        if (i % 50 == 0) {
            gale::bridge::PlatformBridge::cancelAllLocalNotifications(); // keeps the schedule file short
        }
    }
    ASSERT_TRUE(store->drain());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[50], kDraws / 2, kDraws / 10);
    EXPECT_NEAR(seen[75], kDraws / 4, kDraws / 10);
    EXPECT_NEAR(seen[99], kDraws / 4, kDraws / 10);
    // The time is saved: the next process finds the gift taken.
    EXPECT_FALSE(timer()->isGiftAvailable());
    EXPECT_NE(timer()->takeGift(), 350);
}

TEST_F(GiftTimerTest, TimesPast2038CompareAndSurviveARestart) {
    constexpr std::int64_t kAfter2038 = 2'200'000'000;
    folder.clock.set(kAfter2038);
    auto gifts = timer();
    gifts->takeGift();
    folder.clock.advance(21599);
    EXPECT_EQ(timer()->getSecondsLeft(), 1);
    folder.clock.advance(1);
    EXPECT_TRUE(timer()->isGiftAvailable());
    EXPECT_EQ(timer()->getLastGiftTime(), kAfter2038);
}

TEST_F(GiftTimerTest, TheTitleOffersTheGiftOrItsNotificationAndAlwaysTheReminder) {
    struct Case {
        const char* name;
        std::int64_t lastGift;
        int played;
        int offers;
        std::int64_t giftReadyIn; // -1: no gift-ready notification
    };
    const Case cases[] = {
        {"fresh installation", 0, 0, 0, -1},
        {"first gift after a game", 0, 1, 1, -1},
        {"due after many games", kNoon - 30000, 9, 1, -1},
        {"an hour after a gift", kNoon - 3600, 3, 0, 18000},
        {"clock set back", kNoon + 7200, 3, 0, 21600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalDevice fresh(folder.clock); // an empty schedule
        save(SecureStore::kLastGiftKey, c.lastGift);
        save(SecureStore::kPlayedKey, c.played);
        offers = 0;
        timer()->onTitleShown();
        EXPECT_EQ(offers, c.offers);
        const auto scheduled = fresh.notifications();
        ASSERT_EQ(scheduled.size(), c.giftReadyIn < 0 ? 1u : 2u);
        if (c.giftReadyIn >= 0) {
            EXPECT_EQ(scheduled.front(), LocalDevice::Notification(c.giftReadyIn, kGiftReady));
        }
        EXPECT_EQ(scheduled.back().first, GiftTimer::kReminderDelay);
        EXPECT_NE(scheduled.back().second, kGiftReady);
        EXPECT_FALSE(scheduled.back().second.empty());
    }
}

TEST_F(GiftTimerTest, TakingAGiftSchedulesItsOwnNotificationSixHoursAhead) {
    timer()->takeGift();
    EXPECT_EQ(device.notifications(), (std::vector<LocalDevice::Notification>{{21600, kGiftReady}}));
}

TEST_F(GiftTimerTest, TheTipsFollowFromTheSecondGameOn) {
    auto gifts = timer();
    gifts->onGamePlayed();
    EXPECT_EQ(tips, 0);
    EXPECT_FALSE(gifts->hasPlayedBefore());
    gifts->onGamePlayed();
    EXPECT_EQ(tips, 1);
    EXPECT_TRUE(gifts->hasPlayedBefore());
    // "played" is saved at each game over.
    timer()->onGamePlayed();
    EXPECT_EQ(store->getInt(SecureStore::kPlayedKey, 0), 3);
    EXPECT_EQ(tips, 2);
}

} // namespace
} // namespace game::test
