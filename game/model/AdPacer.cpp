/*
 * Paces the interstitial and rewarded videos and decides when the cross-promotion popup is due.
 * Per-run counts live in members, while lasting times and counts live in the settings store. Times
 * come from the handed clock in whole seconds, and day boundaries come from its local time. The ad
 * network and the online parameters are reached through the platform bridge. A rewarded video is
 * booked as soon as it is started, its completion only logs an event, and its close opens the
 * gift. The scheduler's check and popup are static and work on the installed scheduler, doing
 * nothing without one.
 */
#include "model/AdPacer.h"

#include "support/GameClock.h"
#include "support/SettingsStore.h"

#include "bridge/PlatformBridge.h"

#include "core/Services.h"

#include <utility>

namespace bridge = gale::bridge::PlatformBridge;

namespace {

// A stored time in seconds since 1970; one before 1970 (a damaged or foreign value, whose distance to
// now may not even fit the type) counts as never.
std::int64_t storedTime(SettingsStore& settings, const char* key) {
    const std::int64_t seconds = settings.getTime(key);
    return seconds < 0 ? 0 : seconds;
}

} // namespace

// The interval is read once here, so a later change to the "ad" parameter takes effect only with a
// new pacer.
AdPacer::AdPacer(SettingsStore& settings, const GameClock& clock, OpenGift openGift)
    : _settings(settings), _clock(clock), _openGift(std::move(openGift)),
      _interval(bridge::getOnlineParamInt("ad", kDefaultInterval)) {}

AdPacer* AdPacer::getInstance() {
    return gale::Service<AdPacer>::get();
}

void AdPacer::onGameOver() {
    // With an interval of 5, the 5th, 10th and later game overs show one. An interval of 0 or less
    // shows one at every game over, as the count is at least 1.
    if (++_gameOvers >= _interval) {
        bridge::showInterstitialAd();
        _gameOvers = 0;
    }
}

// A never-booked time of 0 falls in 1970, so it never shares a day with now.
bool AdPacer::isSameDay(std::int64_t a, std::int64_t b) const {
    const std::tm first = _clock.localTime(a);
    const std::tm second = _clock.localTime(b);
    return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

bool AdPacer::canShowRewardedVideo() {
    const std::int64_t last = storedTime(_settings, SettingsStore::kRewardAdTime);
    const std::int64_t now = _clock.now();
    // A clock set back before the stored time gives a negative distance, which keeps videos off
    // until ten minutes past that stored time.
    if (now - last < kVideoSpacing) {
        return false;
    }
    // The stored count belongs to the day of the stored time; on a later day it is ignored rather
    // than reset.
    if (isSameDay(last, now) && _settings.getInt(SettingsStore::kRewardAdCount) >= kVideosPerDay) {
        return false;
    }
    // The network is asked last, only when the pacing rules allow a video.
    return bridge::canShowRewardedVideo();
}

void AdPacer::showRewardedVideo() {
    bridge::showRewardedVideo();
    const std::int64_t last = storedTime(_settings, SettingsStore::kRewardAdTime);
    const std::int64_t now = _clock.now();
    // With 9 booked earlier today the count becomes 10 and the daily limit is reached; on a new
    // day it starts again at 1.
    const int count = isSameDay(last, now) ? _settings.getInt(SettingsStore::kRewardAdCount) + 1 : 1;
    _settings.setInt(SettingsStore::kRewardAdCount, count);
    _settings.setTime(SettingsStore::kRewardAdTime, now);
}

void AdPacer::onRewardedVideoCompleted() {
    bridge::logEvent("radShow");
}

void AdPacer::onRewardedVideoClosed() {
    if (_openGift) {
        _openGift(kVideoCoins);
    }
}

CrossPromoScheduler::CrossPromoScheduler(SettingsStore& settings, const GameClock& clock, ShowPopup showPopup)
    : _settings(settings), _clock(clock), _showPopup(std::move(showPopup)) {}

CrossPromoScheduler* CrossPromoScheduler::getInstance() {
    return gale::Service<CrossPromoScheduler>::get();
}

void CrossPromoScheduler::maybeShow() {
    CrossPromoScheduler* scheduler = getInstance();
    if (scheduler == nullptr) {
        return;
    }
    const int kind = scheduler->_settings.getInt(SettingsStore::kQlvadType) == 1 ? kBrindor : kVexbloom;
    // isDue runs first, so the check's time is recorded even when no popup function was handed in.
    if (isDue(kind) && scheduler->_showPopup) {
        scheduler->_showPopup(kind);
    }
}

bool CrossPromoScheduler::isDue(int kind) {
    CrossPromoScheduler* scheduler = getInstance();
    if (scheduler == nullptr) {
        return false;
    }
    SettingsStore& settings = scheduler->_settings;
    if (kind == kBrindor && settings.getBool(SettingsStore::kBrindorClick)) {
        return false;
    }
    if (kind == kVexbloom && bridge::isAppInstalled(kVexbloomBundleId)) {
        return false;
    }
    // Read at every check, unlike the pacer's interval.
    const int spacing = bridge::getOnlineParamInt("qlvad", kDefaultSpacing);
    if (spacing < 0) {
        return false;
    }
    const std::int64_t last = storedTime(settings, SettingsStore::kQlvadShow);
    const std::int64_t now = scheduler->_clock.now();
    // The time is recorded before the answer, so the spacing runs from the latest check, not the
    // latest popup. With 3600 seconds, checks at 1000 (the first), 2000 and 6000 answer false,
    // false and true.
    settings.setTime(SettingsStore::kQlvadShow, now);
    return last != 0 && now - last >= spacing;
}
