/*
 * Carries out the game's device requests on the desktop: scores go to a leaderboard file and are
 * shown in a LeaderboardLayer, advertisements play as an AdStandInLayer, mail becomes an outbox
 * file plus a mailto link, and shares are handed to the device services as records. Most actions
 * also append a line naming the call to _calls. The constructor must run authenticateLocalPlayer
 * before any score is reported or shown, because both read _player. initAD picks one interstitial
 * network for the controller's life. Each presentation sets _presenting until the presenter's
 * closed callback clears it and routes to the reward or dismiss handlers, which cache the next
 * advertisement.
 */
#include "app/linux/RootViewController.h"

#include "app/linux/AdStandInLayer.h"
#include "app/linux/LeaderboardLayer.h"
#include "bridge/DeviceServices.h"
#include "bridge/Leaderboard.h"
#include "model/AdPacer.h"
#include "support/TextTable.h"

#include "core/Log.h"
#include "platform/linux/Application.h"
#include "platform/linux/GaleEAGLView.h"
#include "renderer/Image.h"
#include "scene/Director.h"
#include "scene/GLView.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <new>

using namespace gale;

namespace {

// A URL text forms a URL when it has a scheme of letters, digits, "+", "-" or "." and no spaces.
bool formsUrl(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

RefPtr<Image> loadImage(const std::string& path) {
    // An empty path returns null without trying to load a file.
    if (path.empty()) {
        return nullptr;
    }
    // adopt takes the new object's reference; a failed nothrow allocation leaves the pointer empty
    // and falls to the null return.
    auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
    if (!image || !image->initWithImageFile(path)) {
        return nullptr;
    }
    return image;
}

// The leaderboard view's words in the player's language, from the game's text table (English
// without one).
LeaderboardLayer::Words leaderboardWords() {
    // Starts from the English defaults, so they stay whole when there is no text table.
    LeaderboardLayer::Words words;
    TextTable* texts = TextTable::getInstance();
    if (texts == nullptr) {
        return words;
    }
    words.title = texts->getText(kLeaderboardTitleText);
    words.board = texts->getText(kWeeklyBoardText);
    words.scope = texts->getText(kTodaysScoresText);
    words.player = texts->getText(kPlayerHeadingText);
    words.score = texts->getText(kScoreHeadingText);
    words.close = texts->getText(kCloseText);
    words.noScores = texts->getText(kNoScoresText);
    words.noScoresHint = texts->getText(kNoScoresHintText);
    return words;
}

std::string loginName() {
    // getpwuid can return null, for example for a user with no password entry; "player" then
    // stands as the name.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "player";
}

} // namespace

RootViewController::RootViewController(bridge::DeviceServices& services, Application& app)
    : _services(services), _app(app) {
    // By default an alert is only written to the log.
    _alert = [](const std::string& title, const std::string& message) {
        log("Alert: %s: %s", title.c_str(), message.c_str());
    };
    _adPresenter = [](bool rewarded, std::function<void()> closed) {
        // When no layer can be shown, closed runs at once, so present's callback has already
        // cleared _presenting by the time present returns.
        if (AdStandInLayer::show(rewarded, closed) == nullptr) {
            closed(); // nothing to show on: the advertisement closes at once
        }
    };
    // Must come before anything that reads _player.
    authenticateLocalPlayer();
    initAD();
}

RootViewController::~RootViewController() {
    if (LeaderboardLayer* view = _leaderboardView.get()) {
        // The finish callback captures this; dropping it keeps a view that outlives the controller
        // from calling into a destroyed object.
        view->forgetFinish(); // the view may outlive the controller with its scene
    }
}

void RootViewController::didRotateFromInterfaceOrientation(int) {
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (glview == nullptr || glview->getEAGLView() == nullptr) {
        return;
    }
    const Rect& frame = static_cast<GaleEAGLView*>(glview->getEAGLView())->frame();
    // The frame's size is truncated to whole pixels.
    _app.applicationScreenSizeChanged(static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
}

void RootViewController::authenticateLocalPlayer() {
    // The desktop's player is the logged-in user; there is no sign-in to show.
    _player = loginName();
    _calls.push_back("leaderboard.authenticate");
}

void RootViewController::reportScore(long long score) {
    bridge::LeaderboardEntry entry;
    // Each report opens the file anew and stamps the entry with the logged-in name and the
    // services' clock.
    entry.board = kLeaderboard;
    entry.score = score;
    entry.player = _player;
    entry.time = _services.now();
    bridge::Leaderboard board(_services.leaderboardPath());
    if (board.report(entry)) {
        log("report score success!");
    } else {
        log("report score failed:%s", "the leaderboard file cannot be written");
    }
    // Recorded whether the write succeeded or not.
    _calls.push_back("leaderboard.report " + std::to_string(score));
}

void RootViewController::showLeadboard() {
    // _leaderboardView is set only after show succeeds, so a failed show leaves the guard open for
    // the next try.
    if (_leaderboardView) {
        return; // the view is up: a second one would stack on it
    }
    // The leaderboards view, today's scores: listed in the log, and shown over the running scene.
    bridge::Leaderboard board(_services.leaderboardPath());
    const std::vector<bridge::LeaderboardEntry> today = board.today(kLeaderboard, _services.now());
    log("Leaderboard %s, today: %zu score%s", kLeaderboard, today.size(), today.size() == 1 ? "" : "s");
    // At most ten rows are logged; the view gets every entry of the day.
    for (std::size_t i = 0; i < today.size() && i < 10; ++i) {
        log("  %zu. %s %lld", i + 1, today[i].player.c_str(), static_cast<long long>(today[i].score));
    }
    LeaderboardLayer* view = LeaderboardLayer::show(leaderboardWords(), today, _player,
                                                    [this] { gameCenterViewControllerDidFinish(); });
    if (view == nullptr) {
        return; // no scene to show it on
    }
    _leaderboardView = view;
    _calls.push_back("leaderboard.show");
}

void RootViewController::gameCenterViewControllerDidFinish() {
    LeaderboardLayer* view = _leaderboardView.get();
    // Cleared before dismiss so that a second finish call finds nothing and returns early.
    _leaderboardView = nullptr;
    if (view == nullptr) {
        return;
    }
    view->dismiss();
    _calls.push_back("leaderboard.dismiss");
}

void RootViewController::sendMailTo(const std::string& recipient, const std::string& subject) {
    // Without link support, no file is written and no finish is reported.
    if (!_services.canOpenLinks()) {
        _calls.push_back("mail.cannotSend");
        return; // the device cannot send mail: nothing happens
    }
    const std::string text = "To: " + recipient + "\nSubject: " + subject + "\n\n";
    // A non-empty returned path counts as written.
    const bool written = !_services.writeNumberedFile(_services.outboxFolder(), ".eml", text).empty();
    const bool opened = _services.openUrl(bridge::PlatformBridge::mailtoUrl(recipient, subject));
    _calls.push_back("mail.compose");
    // The compose finishes synchronously: 2 only when both the file and the link succeeded,
    // otherwise 3.
    mailComposeDidFinish(written && opened ? 2 : 3); // sent, or failed
}

void RootViewController::mailComposeDidFinish(int result) {
    log("mail result %d", result);
    _calls.push_back("mail.finish " + std::to_string(result));
}

// Outside test mode no advertisement is ever marked ready, so nothing is presented.
bool RootViewController::testAds() const { return _services.settings().adsMode == "test"; }

void RootViewController::initAD() {
    const std::optional<std::string> ap = _services.onlineParam("ap");
    // An absent "ap" or a "1" chooses the first network; any other value chooses the second.
    if (!ap || *ap == "1") {
        _useSecondNetwork = false;
        // The network's identifier and signature go to it alone; they are never logged.
        _first.started = true;
        _calls.push_back("first.start");
        cacheInterstitial();
        cacheRewardedVideo();
    } else {
        _useSecondNetwork = true;
        loadSecondNetworkAd();
    }
}

void RootViewController::cacheInterstitial() {
    _calls.push_back(std::string("first.cacheInterstitial ") + kAdLocation);
    // Ready only when the network was started and the ads mode is "test".
    _first.interstitial = _first.started && testAds();
}

void RootViewController::cacheRewardedVideo() {
    _calls.push_back(std::string("first.cacheRewardedVideo ") + kAdLocation);
    _first.rewardedVideo = _first.started && testAds();
}

void RootViewController::loadSecondNetworkAd() {
    // A new interstitial with the key and placement, location use off, this controller its delegate.
    _secondNetworkInterstitial = std::make_unique<SecondInterstitial>();
    _calls.push_back("second.create");
    _calls.push_back("second.locationOff");
    _calls.push_back("second.load");
    // loading is set and never cleared in this code; only ready gates showAd.
    _secondNetworkInterstitial->loading = true;
    _secondNetworkInterstitial->ready = testAds();
}

void RootViewController::present(bool rewarded) {
    // Set before the presenter runs so that showAd and showRewardAd refuse while one advertisement
    // is up.
    _presenting = true;
    _adPresenter(rewarded, [this, rewarded] {
        _presenting = false;
        // A rewarded close first reports completion, then the close, which caches the next video.
        // A first-network interstitial needs nothing here because didDisplayInterstitial already
        // cached the next one.
        if (rewarded) {
            didCompleteRewardedVideo(kAdLocation, 0);
            didCloseRewardedVideo(kAdLocation);
        } else if (_useSecondNetwork) {
            interstitialDidDismiss();
        }
    });
}

void RootViewController::showAd() {
    // Only one advertisement at a time.
    if (_presenting) {
        return;
    }
    if (_useSecondNetwork) {
        if (_secondNetworkInterstitial && _secondNetworkInterstitial->ready) {
            _calls.push_back("second.present");
            // Cleared before presenting so a second call cannot present the same interstitial; the
            // next one is loaded only when this one is dismissed.
            _secondNetworkInterstitial->ready = false;
            present(false);
        }
        return; // nothing ready: no reload is started here
    }
    // Recorded even when nothing is ready.
    _calls.push_back(std::string("first.showInterstitial ") + kAdLocation);
    if (_first.interstitial && shouldRequestInterstitial()) {
        _first.interstitial = false;
        // Caches the next interstitial before presenting, so in test mode the flag is true again
        // at once.
        didDisplayInterstitial();
        present(false);
    }
}

bool RootViewController::canShowRewardAd() {
    // Always the first network, whichever serves the interstitials; never started, it has none.
    return _first.started && _first.rewardedVideo;
}

void RootViewController::showRewardAd() {
    // Recorded even when the video is refused below.
    _calls.push_back(std::string("first.showRewardedVideo ") + kAdLocation);
    if (_presenting || !canShowRewardAd()) {
        return;
    }
    _first.rewardedVideo = false;
    present(true);
}

bool RootViewController::shouldRequestInterstitial() {
    log("shouldRequestInterstitial");
    // Never refuses an interstitial.
    return true;
}

void RootViewController::didFailToLoadInterstitial(int code) { log("interstitial failed to load: %d", code); }

void RootViewController::didDisplayInterstitial() { cacheInterstitial(); }

void RootViewController::didCompleteRewardedVideo(const std::string&, int) {
    _calls.push_back("reward.completed");
    // The pacer may be absent; the call then only records.
    if (AdPacer* pacer = AdPacer::getInstance()) {
        pacer->onRewardedVideoCompleted();
    }
}

void RootViewController::didCloseRewardedVideo(const std::string&) {
    _calls.push_back("reward.closed");
    if (AdPacer* pacer = AdPacer::getInstance()) {
        pacer->onRewardedVideoClosed();
    }
    // The closed video is replaced by caching the next one.
    cacheRewardedVideo();
}

// The second network reloads only after a dismissal, with a fresh interstitial object.
void RootViewController::interstitialDidDismiss() { loadSecondNetworkAd(); }

void RootViewController::alert(const std::string& title, const std::string& message) {
    _calls.push_back("alert " + title);
    // An empty _alert still leaves the call recorded.
    if (_alert) {
        _alert(title, message);
    }
}

void RootViewController::shareTo(int target, const std::string& text, const std::string& url, const std::string& image) {
    switch (target) {
    case gale::bridge::kWeChatTimeline:
        sharetoWX(text, url, image);
        break;
    case gale::bridge::kQZone:
        shareToQZone(text, url, image);
        break;
    case gale::bridge::kFacebook:
        postFacebook(text, url, image);
        break;
    case gale::bridge::kTwitter:
        postTwitter(text, url, image);
        break;
    // Any target not listed falls to the share sheet.
    default:
        shareText(text, url, image);
        break;
    }
}

void RootViewController::postComposer(const char* service, bool account, const char* title, const char* message,
                                      const std::string& text, const std::string& url, const std::string& image) {
    // With no account the alert is shown and no share is recorded.
    if (!account) {
        alert(title, message);
        return;
    }
    // The composer attaches only what can be made: a URL that forms, a picture that loads.
    std::map<std::string, std::string> record{{"service", service}, {"text", text}};
    // A URL that does not form is dropped without notice.
    if (!url.empty() && formsUrl(url)) {
        record["url"] = url;
    }
    // The picture's path is passed only when it loads; otherwise an empty string is passed.
    const bool picture = loadImage(image) != nullptr;
    _services.recordShare(record, picture ? image : std::string());
    _calls.push_back(std::string("share.") + service);
}

void RootViewController::postTwitter(const std::string& text, const std::string& url, const std::string& image) {
    postComposer("twitter", _services.settings().twitterAccount, "No Twitter Acount",
                 "Please setup your twitter account in Settings.", text, url, image);
}

void RootViewController::postFacebook(const std::string& text, const std::string& url, const std::string& image) {
    postComposer("facebook", _services.settings().facebookAccount, "No Facebook Acount",
                 "Please setup your facebook account in Settings.", text, url, image);
}

void RootViewController::sharetoWX(const std::string& text, const std::string& url, const std::string& image) {
    if (!_services.messagingApiSupported()) {
        return; // the messaging application cannot take the request: nothing is sent
    }
    // Unlike the composer, the URL and picture are passed as given, with no check.
    _services.recordShare({{"service", "messaging"}, {"scene", "1"}, {"title", text}, {"description", text}, {"url", url}},
                          image);
    _calls.push_back("messaging.send 1");
}

void RootViewController::shareToQZone(const std::string& text, const std::string& url, const std::string& image) {
    _services.recordShare({{"service", "qzone"}, {"title", text}, {"url", url}}, image);
    // The logged result is always 0.
    log("QZone share result %d", 0);
    _calls.push_back("share.qzone");
}

void RootViewController::shareText(const std::string& text, const std::string& url, const std::string& image) {
    // The sheet's items: the text, a URL when the text forms one, the picture when it loads.
    std::vector<ActivityItem> items;
    // The text is always the first item, so items[1] is the URL only when one was added.
    items.push_back({ActivityItem::Kind::TEXT, text, nullptr});
    if (!url.empty() && formsUrl(url)) {
        items.push_back({ActivityItem::Kind::URL, url, nullptr});
    }
    RefPtr<Image> picture = loadImage(image);
    if (picture) {
        items.push_back({ActivityItem::Kind::IMAGE, image, picture});
    }
    // Each sheet makes a new activity, replacing any previous one.
    _sheetActivity = std::make_unique<WeixinSessionActivity>(_services);
    const bool offered = _sheetActivity->canPerformWithActivityItems(items);
    std::map<std::string, std::string> record{
        {"service", "sheet"},
        {"text", text},
        {"excluded", "print,copyToPasteboard,assignToContact,saveToCameraRoll,addToReadingList"},
        {"extraActivity", offered ? _sheetActivity->activityType() : std::string()}};
    // The record carries the URL only when it formed and was added as an item.
    if (items.size() > 1 && items[1].kind == ActivityItem::Kind::URL) {
        record["url"] = url;
    }
    _services.recordShare(record, picture ? image : std::string());
    _calls.push_back(std::string("share.sheet") + (offered ? " +messaging" : ""));
    // On the desktop the sheet opens the link itself, only when links can be opened and the URL
    // forms.
    if (_services.canOpenLinks() && !url.empty() && formsUrl(url)) {
        _services.openUrl(url); // the desktop's sheet: the link opened
    }
}
