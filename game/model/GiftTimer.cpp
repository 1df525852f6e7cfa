/*
 * Carries out the gift rules over the save store and the clock. The last gift's time is read from
 * the store once, at construction, and then kept in `_lastGift`. Each take writes it back to the
 * store. Every due check and countdown compares that kept value with the clock's current seconds.
 */
#include "model/GiftTimer.h"

#include "save/SecureStore.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "core/Services.h"

#include <algorithm>
#include <utility>

GiftTimer::GiftTimer(SecureStore& store, const GameClock& clock, GameRandom& random, TextTable& texts, Screens screens)
    : _store(store), _clock(clock), _random(random), _texts(texts), _screens(std::move(screens)),
      _lastGift(store.getInt64(SecureStore::kLastGiftKey, 0)) {}

GiftTimer* GiftTimer::getInstance() {
    return gale::Service<GiftTimer>::get();
}

bool GiftTimer::isGiftAvailable() const {
    return _clock.now() - _lastGift >= kGiftPeriod;
}

int GiftTimer::getSecondsLeft() const {
    // A last gift at 1000 with now at 5000 leaves 1000 + 21600 - 5000 = 17600 seconds. A last gift
    // later than now would give more than 21600, and the clamp cuts that to 21600.
    return static_cast<int>(std::clamp<std::int64_t>(_lastGift + kGiftPeriod - _clock.now(), 0, kGiftPeriod));
}

void GiftTimer::onTitleShown() {
    using gale::bridge::PlatformBridge::scheduleLocalNotification;
    if (isGiftAvailable()) {
        // The gift is offered only once at least one game has been finished, and only when a
        // screen function was handed in.
        if (_store.getInt(SecureStore::kPlayedKey, 0) >= 1 && _screens.offerGift) {
            _screens.offerGift();
        }
    } else {
        scheduleLocalNotification(_texts.getText(kGiftReadyText), static_cast<float>(getSecondsLeft()));
    }
    // The reminder is scheduled on every title display, whether or not the gift is due.
    scheduleLocalNotification(_texts.randomNotificationText(), static_cast<float>(kReminderDelay));
}

void GiftTimer::onGamePlayed() {
    if (_store.addInt(SecureStore::kPlayedKey, 1) >= 2 && _screens.showTips) {
        _screens.showTips();
    }
}

bool GiftTimer::hasPlayedBefore() {
    return _store.getInt(SecureStore::kPlayedKey, 0) > 1;
}

int GiftTimer::takeGift() {
    // A `_lastGift` of 0 means no gift was ever taken. The `% 4` indexes the four entries of
    // `kGiftCoins`.
    const int coins = _lastGift == 0 ? kFirstGiftCoins : kGiftCoins[_random.rand() % 4];
    _lastGift = _clock.now();
    _store.setInt64(SecureStore::kLastGiftKey, _lastGift);
    gale::bridge::PlatformBridge::scheduleLocalNotification(_texts.getText(kGiftReadyText),
                                                            static_cast<float>(kGiftPeriod));
    return coins;
}
