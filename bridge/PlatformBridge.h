// PlatformBridge - the one door through which the game reaches the device services: free functions
// with plain arguments. Links, notifications, online parameters, analytics and the course download go
// to the installed DeviceServices; the leaderboard, mail, advertisements and shares go to the root
// view controller installed with setViewController. With neither installed a call logs and returns.
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace gale::bridge {

/// The share targets of PlatformBridge::share; any other value opens the share sheet.
enum kSocialPlatform : int { kWeChatTimeline = 1, kQZone = 2, kFacebook = 3, kTwitter = 4, kShareSheet = 99 };

/// The root view controller's operations the bridge calls.
class BridgeViewController {
public:
    virtual ~BridgeViewController() = default;
    virtual void showLeadboard() = 0;
    virtual void reportScore(long long score) = 0;
    virtual void sendMailTo(const std::string& recipient, const std::string& subject) = 0;
    virtual void showAd() = 0;
    virtual bool canShowRewardAd() = 0;
    virtual void showRewardAd() = 0;
    virtual void shareTo(int target, const std::string& text, const std::string& url, const std::string& image) = 0;
};

namespace PlatformBridge {

/// The root view controller, borrowed (it outlives its use here); null removes it.
void setViewController(BridgeViewController* controller);

void openRateLink();
void showLeaderboard();
void reportScore(int score);
void sendMail(const std::string& recipient, const std::string& subject);
void showInterstitialAd();
bool canShowRewardedVideo();
void showRewardedVideo();
void share(int target, const std::string& title, const std::string& text, const std::string& url,
           const std::string& imagePath);
void openLink(int index);
int getOnlineParamInt(const std::string& key, int defaultValue);
void reservedAction();
bool isAppInstalled(const std::string& bundleId);
void scheduleLocalNotification(const std::string& message, float seconds);
void cancelAllLocalNotifications();

/// The "mailto:" URL for a recipient and subject, both percent-encoded.
std::string mailtoUrl(const std::string& recipient, const std::string& subject);

void logEvent(const std::string& id);
void logEventWithAttribute(const std::string& id, const std::string& key, const std::string& value);
void logEventWithAttributes(const std::string& id, const std::string& key1, const std::string& value1,
                            const std::string& key2, const std::string& value2);
void logEventWithIntAttribute(const std::string& id, const std::string& key, int value);
void logCountedEvent(const std::string& id, int count);
void beginTimedEvent(const std::string& id);
void endTimedEvent(const std::string& id);

/// Fetches url on a worker thread, at most `maxBytes` of body (0: the device's limit; never more than
/// that). When the transfer completed with a 2xx status, an "x-build" header holding a whole number
/// from 0 to INT_MAX (see buildNumberOf; when repeated, always with that same value) and a non-empty
/// body that `accept` (when given; called on the worker thread) takes, the body replaces the file at
/// path atomically on the main thread and done(build) follows there. Otherwise nothing is written and
/// done is not called. A reply with such a build that `accept` refused, or that ran past `maxBytes`,
/// calls refused(build) on the main thread instead, so that the caller need not fetch the same build
/// again.
void downloadFile(const std::string& url, const std::string& path, std::function<void(int)> done,
                  std::function<bool(const std::string&)> accept = {}, std::size_t maxBytes = 0,
                  std::function<void(int)> refused = {});

/// The course server's base address (a setting; empty means no request is made).
std::string courseServer();

} // namespace PlatformBridge
} // namespace gale::bridge
