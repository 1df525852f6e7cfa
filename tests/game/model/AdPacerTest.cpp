// Advertisement pacing and cross-promotion on a manual clock and UTC: interstitials by the online
// parameter "ad", rewarded videos by spacing, calendar day and daily count, the closed video's gift,
// and the cross-promotion check by "qlvad", the click and the installed game.
#include "model/AdPacer.h"

#include "support/LocalDevice.h"
#include "support/MemorySettings.h"

#include "support/SettingsStore.h"

#include "core/Services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace game::test {
namespace {

// 2023-11-14 23:58:00 UTC.
constexpr std::int64_t kLateEvening = 1'700'006'280;
// Seconds in one day; the cases below use it to place a stored start on the day before and on the
// same date a year earlier.
constexpr std::int64_t kDay = 86400;

// The fixture shares one manual clock between the settings-backed pacer and the local device, and
// records each gift amount that a pacer reports.
class AdPacerTest : public ::testing::Test {
protected:
    // Each call builds a new AdPacer, which reads the online parameters when it is built, as the
    // interval test shows; its gift callback appends the coins to gifts.
    AdPacer pacer() {
        return AdPacer(settings, clock, [this](int coins) { gifts.push_back(coins); });
    }
    /// Game overs 1..count that showed an interstitial.
    std::vector<int> interstitialsOver(AdPacer& ads, int count) {
        // Returns the 1-based numbers of the game overs after which the device's interstitial
        // counter went up.
        std::vector<int> shown;
        for (int i = 1; i <= count; ++i) {
            const int before = device.ads.interstitials;
            ads.onGameOver();
            if (device.ads.interstitials != before) {
                shown.push_back(i);
            }
        }
        return shown;
    }

    // The clock starts two minutes before a UTC midnight, so a short advance crosses into the next
    // calendar day.
    ManualClock clock{kLateEvening};
    MemorySettings storage;
    SettingsStore settings{storage};
    LocalDevice device{clock};
    std::vector<int> gifts;
};

// A missing or empty "ad" gives every fifth game over, and "0" and "1" both give every game over.
// The parameter is replaced with "2" after the pacer is built, yet each row keeps its own
// interval, so the value is read only at construction.
TEST_F(AdPacerTest, AnInterstitialEveryIntervalGameOversTheIntervalReadOnce) {
    struct Case {
        const char* params;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"{}", {5, 10, 15}},
        {R"({"ad": ""})", {5, 10, 15}},
        {R"({"ad": "3"})", {3, 6, 9, 12, 15}},
        {R"({"ad": "7"})", {7, 14}},
        {R"({"ad": "1"})", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {R"({"ad": "0"})", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        device.setOnlineParams(c.params);
        AdPacer ads = pacer();
        device.setOnlineParams(R"({"ad": "2"})"); // arrives later: the next launch takes it
        EXPECT_EQ(interstitialsOver(ads, 15), c.shown);
    }
}

// A video needs at least 600 s since the last start, fewer than ten starts on that UTC day and a
// stored start that is not later than now. A start on an earlier day resets the count. The network
// is asked only when these local rules pass: the 599 s, eleventh-start and clock-set-back rows
// never ask it.
TEST_F(AdPacerTest, ARewardedVideoNeedsTenMinutesAndFewerThanTenStartsThatDay) {
    struct Case {
        const char* name;
        std::int64_t lastStart; // 0: never
        int count;
        bool networkReady;
        bool expected;
        bool networkAsked;
    };
    const Case cases[] = {
        {"never started", 0, 0, true, true, true},
        {"no video at the network", 0, 0, false, false, true},
        {"599 s after a start", kLateEvening - 599, 1, true, false, false},
        {"600 s after a start", kLateEvening - 600, 1, true, true, true},
        {"ninth start of the day", kLateEvening - 3600, 9, true, true, true},
        {"eleventh start of the day", kLateEvening - 3600, 10, true, false, false},
        {"ten yesterday", kLateEvening - kDay, 10, true, true, true},
        {"ten on this day a year ago", kLateEvening - 365 * kDay, 10, true, true, true},
        {"clock set back", kLateEvening + 3600, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row writes both stored values and resets the device, so nothing carries over from
        // the row before.
        settings.setTime(SettingsStore::kRewardAdTime, c.lastStart);
        settings.setInt(SettingsStore::kRewardAdCount, c.count);
        device.ads.videoReady = c.networkReady;
        device.ads.videoQuestions = 0;
        EXPECT_EQ(pacer().canShowRewardedVideo(), c.expected);
        EXPECT_EQ(device.ads.videoQuestions, c.networkAsked ? 1 : 0);
    }
}

// The count is 9 at 22:58; the 23:58 start makes it 10 and stores that time. At 00:09 it is a new
// day, so a start resets the count to 1. Nine more starts, 600 s apart, bring it to 10. Three
// hours later it is still that day, so no more are allowed.
TEST_F(AdPacerTest, AStartJustBeforeMidnightLeavesTheNextDayItsTenVideos) {
    AdPacer ads = pacer();
    settings.setTime(SettingsStore::kRewardAdTime, kLateEvening - 3600);
    settings.setInt(SettingsStore::kRewardAdCount, 9);
    ads.showRewardedVideo(); // 23:58, the tenth of the day
    EXPECT_EQ(device.ads.videosStarted, 1);
    EXPECT_EQ(settings.getInt(SettingsStore::kRewardAdCount), 10);
    EXPECT_EQ(settings.getTime(SettingsStore::kRewardAdTime), kLateEvening);
    clock.advance(11 * 60); // 00:09
    ASSERT_TRUE(ads.canShowRewardedVideo());
    ads.showRewardedVideo();
    EXPECT_EQ(settings.getInt(SettingsStore::kRewardAdCount), 1);
    // Ten a day, ten minutes apart; then none until the next day.
    for (int start = 2; start <= 10; ++start) {
        clock.advance(600);
        ASSERT_TRUE(ads.canShowRewardedVideo()) << start;
        ads.showRewardedVideo();
    }
    EXPECT_EQ(settings.getInt(SettingsStore::kRewardAdCount), 10);
    clock.advance(3 * 3600);
    EXPECT_FALSE(ads.canShowRewardedVideo());
}

// The count is booked when the video starts, even if the network has none ready. Each close gives
// 50 coins, with or without a completion, so two closes give two gifts. Only one "radShow" is
// sent.
TEST_F(AdPacerTest, AVideoIsBookedAtItsStartAndAnyCloseGivesTheGift) {
    AdPacer ads = pacer();
    device.ads.videoReady = false; // a video that fails to open still counts
    ads.showRewardedVideo();
    EXPECT_EQ(settings.getInt(SettingsStore::kRewardAdCount), 1);
    clock.advance(60);
    ads.onRewardedVideoClosed(); // closed early: no completion came
    EXPECT_EQ(gifts, std::vector<int>{50});
    ads.onRewardedVideoCompleted();
    ads.onRewardedVideoClosed();
    EXPECT_EQ(gifts, (std::vector<int>{50, 50}));
    EXPECT_EQ(device.events(), std::vector<std::string>{"radShow"});
    EXPECT_FALSE(ads.canShowRewardedVideo()); // one minute after the start
}

// 2'200'000'000 is above the largest 32-bit signed value, 2'147'483'647, so the stored start must
// keep all 64 bits for the 599 s and 600 s checks to come out right.
TEST_F(AdPacerTest, StartTimesPast2038AreKept) {
    constexpr std::int64_t kAfter2038 = 2'200'000'000;
    clock.set(kAfter2038);
    AdPacer ads = pacer();
    ads.showRewardedVideo();
    EXPECT_EQ(settings.getTime(SettingsStore::kRewardAdTime), kAfter2038);
    clock.advance(599);
    EXPECT_FALSE(ads.canShowRewardedVideo());
    clock.advance(1);
    EXPECT_TRUE(ads.canShowRewardedVideo());
}

// A negative stored start, even the smallest int64, lets a video show in spite of a stored count
// of 10. Starting it sets the count back to 1 and stores now.
TEST_F(AdPacerTest, AStoredTimeBefore1970CountsAsNeverBooked) {
    for (const std::int64_t stored : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}}) {
        SCOPED_TRACE(stored);
        settings.setTime(SettingsStore::kRewardAdTime, stored);
        settings.setInt(SettingsStore::kRewardAdCount, 10);
        AdPacer ads = pacer();
        EXPECT_TRUE(ads.canShowRewardedVideo());
        ads.showRewardedVideo();
        EXPECT_EQ(settings.getInt(SettingsStore::kRewardAdCount), 1);
        EXPECT_EQ(settings.getTime(SettingsStore::kRewardAdTime), clock.now());
    }
}

// SetUp registers the fixture's scheduler as the service that the static maybeShow and isDue
// reach; TearDown removes it again.
class CrossPromoTest : public AdPacerTest {
protected:
    void SetUp() override {
        gale::Service<CrossPromoScheduler>::borrow("CrossPromoScheduler", &scheduler);
    }
    void TearDown() override { gale::Service<CrossPromoScheduler>::forget(&scheduler); }

    /// Title visits an hour apart: the kinds of the popups shown, one entry (-1: none) per visit.
    std::vector<int> visits(int count) {
        std::vector<int> shown;
        for (int i = 0; i < count; ++i) {
            popups.clear();
            CrossPromoScheduler::maybeShow();
            shown.push_back(popups.empty() ? -1 : popups.front());
            clock.advance(3600);
        }
        return shown;
    }

    std::vector<int> popups;
    CrossPromoScheduler scheduler{settings, clock, [this](int kind) { popups.push_back(kind); }};
};

// The time is stored at every check, not only when a popup shows: the stored value equals the last
// visit, now - 3600. The spacing is therefore measured from the previous visit, so "3601" is never
// reached by hourly visits. A missing or negative "qlvad" stores nothing.
TEST_F(CrossPromoTest, TheSpacingComesFromQlvadAndTheFirstVisitOnlyRecordsItsTime) {
    struct Case {
        const char* params;
        std::vector<int> shown;
        bool recorded;
    };
    const Case cases[] = {
        {R"({"qlvad": "0"})", {-1, 1, 1, 1}, true},
        {R"({"qlvad": "3600"})", {-1, 1, 1, 1}, true},
        {R"({"qlvad": "3601"})", {-1, -1, -1, -1}, true},
        {"{}", {-1, -1, -1, -1}, false},
        {R"({"qlvad": "-5"})", {-1, -1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        MemorySettings fresh;
        SettingsStore freshSettings(fresh);
        CrossPromoScheduler local(freshSettings, clock, [this](int kind) { popups.push_back(kind); });
        gale::Service<CrossPromoScheduler>::borrow("CrossPromoScheduler", &local);
        device.setOnlineParams(c.params);
        EXPECT_EQ(visits(4), c.shown);
        EXPECT_EQ(fresh.has(SettingsStore::kQlvadShow), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(freshSettings.getTime(SettingsStore::kQlvadShow), clock.now() - 3600);
        }
        gale::Service<CrossPromoScheduler>::borrow("CrossPromoScheduler", &scheduler);
    }
}

// The smallest int64 as the stored check counts as no check at all: the first visit only records
// its time and the second one shows.
TEST_F(CrossPromoTest, AStoredCheckBefore1970CountsAsTheFirstVisit) {
    device.setOnlineParams(R"({"qlvad": "0"})");
    settings.setTime(SettingsStore::kQlvadShow, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(visits(2), (std::vector<int>{-1, 1}));
}

// kQlvadType 1 promotes kind 0 until kBrindorClick is set, and after that nothing shows even
// though vexbloom is still due. Type 0 then shows kind 1 at once, because the last check was an
// hour earlier. Once vexbloom is installed, neither game is due.
TEST_F(CrossPromoTest, AFollowedOrInstalledGameIsNeverPromotedAgain) {
    device.setOnlineParams(R"({"qlvad": "0"})");
    settings.setInt(SettingsStore::kQlvadType, 1);
    EXPECT_EQ(visits(2), (std::vector<int>{-1, 0})); // brindor
    settings.setBool(SettingsStore::kBrindorClick, true);
    EXPECT_EQ(visits(2), (std::vector<int>{-1, -1}));
    EXPECT_TRUE(CrossPromoScheduler::isDue(CrossPromoScheduler::kVexbloom));

    settings.setInt(SettingsStore::kQlvadType, 0); // any other value: vexbloom
    EXPECT_EQ(visits(1), std::vector<int>{1});
    device.vexbloomInstalled = true;
    EXPECT_EQ(visits(2), (std::vector<int>{-1, -1}));
    EXPECT_FALSE(CrossPromoScheduler::isDue(CrossPromoScheduler::kVexbloom));
    EXPECT_FALSE(CrossPromoScheduler::isDue(CrossPromoScheduler::kBrindor));
}

// With no scheduler registered, maybeShow does nothing, isDue is false and no check time is
// written to storage.
TEST_F(CrossPromoTest, WithoutAnInstalledSchedulerNothingIsDue) {
    gale::Service<CrossPromoScheduler>::forget(&scheduler);
    device.setOnlineParams(R"({"qlvad": "0"})");
    CrossPromoScheduler::maybeShow();
    EXPECT_FALSE(CrossPromoScheduler::isDue(CrossPromoScheduler::kVexbloom));
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(storage.has(SettingsStore::kQlvadShow));
}

} // namespace
} // namespace game::test
