// GiftTimer - the free gift every six hours: when the last one was taken ("lastGift" in the save
// store), whether the next is due and how long it still takes, how many coins a gift holds, the games
// finished ("played"), and the local notifications that call the player back. Rules only: the screens
// it opens are handed in as functions, the time comes from the clock it is handed. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class GameClock;
class GameRandom;
class SecureStore;
class TextTable;

class GiftTimer {
public:
    /// Seconds from one gift to the next.
    static constexpr std::int64_t kGiftPeriod = 21600;
    static constexpr int kFirstGiftCoins = 350;
    /// The later gifts, drawn uniformly: 50 twice as likely as the others.
    static constexpr int kGiftCoins[4] = {50, 75, 50, 99};
    /// Seconds until the general reminder.
    static constexpr std::int64_t kReminderDelay = 172800;
    /// The text of the "gift ready" notification.
    static constexpr int kGiftReadyText = 29;

    /// What the timer opens on screen; an empty function does nothing.
    struct Screens {
        std::function<void()> offerGift; // the start gift layer over the title
        std::function<void()> showTips;  // the gift tips bubble after a game
    };

    /// Reads "lastGift" (0: never). Store, clock, random source and texts are borrowed and must outlive
    /// the timer.
    GiftTimer(SecureStore& store, const GameClock& clock, GameRandom& random, TextTable& texts, Screens screens);

    /// The installed timer, or null.
    static GiftTimer* getInstance();

    /// True when at least six hours have passed since the last gift (at once for the first).
    bool isGiftAvailable() const;
    /// Seconds until the next gift, held to [0, 21600]: a last gift in the future (a clock set back)
    /// counts as taken now.
    int getSecondsLeft() const;
    /// The title is shown: offers the gift when it is due and a game has been finished, else schedules
    /// the "gift ready" notification; always schedules the reminder two days ahead.
    void onTitleShown();
    /// A game has ended outside the tutorial: "played" += 1 (saved); the tips bubble from the second on.
    void onGamePlayed();
    /// True when more than one game has been finished.
    bool hasPlayedBefore();
    /// Takes the gift now: its coins (350 the first time), the time saved as "lastGift" and the next
    /// "gift ready" notification scheduled. The caller hands the coins to the gift animation.
    int takeGift();

    std::int64_t getLastGiftTime() const { return _lastGift; }

private:
    SecureStore& _store;
    const GameClock& _clock;
    GameRandom& _random;
    TextTable& _texts;
    Screens _screens;
    std::int64_t _lastGift; // seconds since 1970; 0: never
};
