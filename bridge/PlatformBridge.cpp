/*
 * Routes each bridge call to one of two installed objects: the device services from
 * DeviceServices::current(), or the root view controller registered with Service after
 * setViewController. Every call looks its target up again, so installing or removing either one
 * takes effect on the next call. When the target is missing, the helper logs which request was
 * dropped and the call returns, giving false or the default value where a result is expected.
 */
#include "bridge/PlatformBridge.h"

#include "bridge/DeviceServices.h"

#include "core/Log.h"
#include "core/Services.h"

#include <cstdio>

namespace gale::bridge::PlatformBridge {

namespace {

// Returns the current device services. On null it logs, with `what` naming the request, and still
// hands the null back, so each caller must check the result.
DeviceServices* services(const char* what) {
    DeviceServices* s = DeviceServices::current();
    if (!s) {
        log("PlatformBridge: no device services for %s", what);
    }
    return s;
}

// Works like services(), but for the controller registered with Service, so a call made before
// setViewController, or after it was given null, only logs.
BridgeViewController* controller(const char* what) {
    BridgeViewController* installed = Service<BridgeViewController>::get();
    if (!installed) {
        log("PlatformBridge: no root view controller for %s", what);
    }
    return installed;
}

} // namespace

void setViewController(BridgeViewController* c) {
    placeServices();
    Service<BridgeViewController>::borrow("BridgeViewController", c);
}

void openRateLink() {
    if (DeviceServices* s = services("the rate link")) {
        // An empty rate link setting logs its own message and opens nothing.
        if (s->settings().rateLink.empty()) {
            log("PlatformBridge: no rate link is set");
            return;
        }
        s->openUrl(s->settings().rateLink);
    }
}

void showLeaderboard() {
    if (BridgeViewController* c = controller("the leaderboard")) {
        c->showLeadboard();
    }
}

void reportScore(int score) {
    if (BridgeViewController* c = controller("a score")) {
        // Every int fits in long long, so the score reaches the controller unchanged.
        c->reportScore(static_cast<long long>(score));
    }
}

void sendMail(const std::string& recipient, const std::string& subject) {
    if (BridgeViewController* c = controller("a mail")) {
        c->sendMailTo(recipient, subject);
    }
}

std::string mailtoUrl(const std::string& recipient, const std::string& subject) {
    return "mailto:" + percentEncode(recipient, "@") + "?subject=" + percentEncode(subject);
}

void showInterstitialAd() {
    if (BridgeViewController* c = controller("an advertisement")) {
        c->showAd();
    }
}

bool canShowRewardedVideo() {
    BridgeViewController* c = controller("a rewarded video");
    // False when no controller is installed, so callers can ask before calling showRewardedVideo.
    return c && c->canShowRewardAd();
}

void showRewardedVideo() {
    if (BridgeViewController* c = controller("a rewarded video")) {
        c->showRewardAd();
    }
}

void share(int target, const std::string& title, const std::string& text, const std::string& url,
           const std::string& imagePath) {
    (void)title; // no target uses the title
    if (BridgeViewController* c = controller("a share")) {
        c->shareTo(target, text, url, imagePath);
    }
}

void openLink(int index) {
    DeviceServices* s = services("a link");
    if (!s) {
        return;
    }
    const auto& links = s->settings().links;
    // The negative check runs first so the size_t cast can never turn -1 into a huge index.
    // Example: with three links, openLink(3) logs "no link 3", and so does an index whose entry is
    // empty.
    if (index < 0 || static_cast<std::size_t>(index) >= links.size() || links[index].empty()) {
        log("PlatformBridge: no link %d", index);
        return;
    }
    s->openUrl(links[index]);
}

int getOnlineParamInt(const std::string& key, int defaultValue) {
    DeviceServices* s = services("an online parameter");
    if (!s) {
        return defaultValue;
    }
    const std::optional<std::string> value = s->onlineParam(key);
    // A missing or empty value gives defaultValue. Any other value goes through leadingInt, and
    // when that yields nothing the result is 0, not defaultValue.
    if (!value || value->empty()) {
        return defaultValue;
    }
    return leadingInt(*value).value_or(0);
}

void reservedAction() {}

bool isAppInstalled(const std::string& bundleId) {
    DeviceServices* s = services("an installed-application probe");
    if (!s || bundleId != s->settings().vexbloomBundleId || s->settings().messagingAppId.empty()) {
        return false;
    }
    return s->canOpenScheme(s->settings().messagingAppId + "://");
}

void scheduleLocalNotification(const std::string& message, float seconds) {
    if (DeviceServices* s = services("a notification")) {
        s->scheduleNotification(message, seconds);
    }
}

void cancelAllLocalNotifications() {
    if (DeviceServices* s = services("notifications")) {
        s->cancelAllNotifications();
    }
}

void logEvent(const std::string& id) {
    if (DeviceServices* s = services("an event")) {
        s->analyticsEvent(id);
    }
}

void logEventWithAttribute(const std::string& id, const std::string& key, const std::string& value) {
    if (DeviceServices* s = services("an event")) {
        s->analyticsEvent(id, {{key, value}});
    }
}

void logEventWithAttributes(const std::string& id, const std::string& key1, const std::string& value1,
                            const std::string& key2, const std::string& value2) {
    if (DeviceServices* s = services("an event")) {
        DeviceServices::Attributes attributes{{key1, value1}};
        attributes.emplace(key2, value2); // equal keys keep the first value
        s->analyticsEvent(id, attributes);
    }
}

void logEventWithIntAttribute(const std::string& id, const std::string& key, int value) {
    logEventWithAttribute(id, key, std::to_string(value));
}

// The count is sent as a string attribute under the key "__ct__".
void logCountedEvent(const std::string& id, int count) { logEventWithAttribute(id, "__ct__", std::to_string(count)); }

void beginTimedEvent(const std::string& id) {
    if (DeviceServices* s = services("an event")) {
        s->analyticsBeginTimedEvent(id);
    }
}

void endTimedEvent(const std::string& id) {
    if (DeviceServices* s = services("an event")) {
        s->analyticsEndTimedEvent(id);
    }
}

std::string courseServer() {
    // Calls DeviceServices::current() directly, so a missing service gives an empty string and
    // nothing is logged.
    DeviceServices* s = DeviceServices::current();
    return s ? s->settings().mapsServer : std::string();
}

} // namespace gale::bridge::PlatformBridge
