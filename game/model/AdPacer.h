// AdPacer and CrossPromoScheduler - when the game shows something that is not the game: an
// interstitial every few game overs, rewarded videos at most every ten minutes and ten a day (booked
// when they start), the 50-coin gift for a closed video, and the popup for the maker's other games on
// title visits. Tunables come from the online parameters ("ad", "qlvad"), memory from the settings
// store, the time from the clock they are handed. Rules only: the screens are handed in as functions.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class GameClock;
class SettingsStore;

class AdPacer {
public:
    /// Game overs per interstitial when the online parameter "ad" is absent or empty.
    static constexpr int kDefaultInterval = 5;
    /// Seconds from one rewarded video's start to the next.
    static constexpr std::int64_t kVideoSpacing = 600;
    /// Rewarded videos started per local calendar day.
    static constexpr int kVideosPerDay = 10;
    /// The coins a closed rewarded video pays.
    static constexpr int kVideoCoins = 50;

    /// Opens the gift animation for `coins` over the running scene.
    using OpenGift = std::function<void(int coins)>;

    /// Reads the interval from the online parameter "ad" once. Settings and clock are borrowed and
    /// must outlive the pacer.
    AdPacer(SettingsStore& settings, const GameClock& clock, OpenGift openGift);

    /// The installed pacer, or null.
    static AdPacer* getInstance();

    /// A game over counted for advertisements: every interval-th shows an interstitial (whether or not
    /// the network has one) and the count starts again.
    void onGameOver();
    /// True when ten minutes have passed since the last start, fewer than ten videos were started on
    /// this local day (a day is its year and day of the year) and the network has a video.
    bool canShowRewardedVideo();
    /// Starts a video and books it ("rewardAdCount", "rewardAdTime"), so a video closed early or one
    /// that fails to open still counts.
    void showRewardedVideo();
    /// The network reports a watched video: the analytics event "radShow".
    void onRewardedVideoCompleted();
    /// The video was closed, watched to the end or not: the 50-coin gift animation.
    void onRewardedVideoClosed();

    int getInterval() const { return _interval; }

private:
    bool isSameDay(std::int64_t a, std::int64_t b) const;

    SettingsStore& _settings;
    const GameClock& _clock;
    OpenGift _openGift;
    int _interval;
    int _gameOvers = 0; // counted since the last interstitial, in this process
};

/// Decides on each title visit whether to offer the popup for one of the maker's other games. It keeps
/// nothing of its own: the kind, the click and the time of the previous check are in the settings.
class CrossPromoScheduler {
public:
    /// The promotion kinds (the popup's types).
    static constexpr int kBrindor = 0;
    static constexpr int kVexbloom = 1;
    /// Seconds between two checks that may show the popup when "qlvad" is absent; negative: never.
    static constexpr int kDefaultSpacing = -1;
    /// The other game whose installation hides its promotion.
    static constexpr const char* kVexbloomBundleId = "com.tarrowind.vexbloom";

    /// Shows the popup of a kind over the running scene.
    using ShowPopup = std::function<void(int kind)>;

    /// Settings and clock are borrowed and must outlive the scheduler.
    CrossPromoScheduler(SettingsStore& settings, const GameClock& clock, ShowPopup showPopup);

    /// The installed scheduler, or null.
    static CrossPromoScheduler* getInstance();

    /// The title's check: the kind from "qlvadType" (1: brindor, else vexbloom), and its popup when it
    /// is due. Nothing without an installed scheduler.
    static void maybeShow();
    /// Whether the kind's popup may show now. Unless the promotion is off ("brindorClick" for brindor,
    /// the game installed for vexbloom, a negative "qlvad"), the check records its time in "qlvadShow"
    /// and answers whether "qlvad" seconds have passed since the previous one; the first check never
    /// shows. False without an installed scheduler.
    static bool isDue(int kind);

private:
    SettingsStore& _settings;
    const GameClock& _clock;
    ShowPopup _showPopup;
};
