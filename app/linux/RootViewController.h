// RootViewController - carries the device services the bridge reaches: the leaderboard (a file in the
// writable folder, the day's scores shown in a view of the program's own over the game, in the words
// of the game's text table), mail (a file
// in the outbox, opened with the desktop's mail program where there is one), shares (records in the
// shares folder, the share sheet with its extra messaging entry), and full-screen advertisements from
// two network stand-ins: with "ads_mode" "none" they have no fill, with "test" a stand-in advertisement
// is shown and reports back as a network would. Identifiers and keys come from the settings and are
// never logged. Main thread only.
#pragma once

#include "bridge/PlatformBridge.h"
#include "app/linux/WeixinSessionActivity.h"

#include "core/WeakRef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gale {
class Application;
}
namespace gale::bridge {
class DeviceServices;
}

class LeaderboardLayer;

class RootViewController : public gale::bridge::BridgeViewController {
public:
    /// The leaderboard the scores go to and that is shown.
    static constexpr const char* kLeaderboard = "zvk.weekly";
    /// The location passed with every request to the first network.
    static constexpr const char* kAdLocation = "Game Over";

    /// Shows an alert (title, message, one "OK" button).
    using AlertPresenter = std::function<void(const std::string& title, const std::string& message)>;
    /// Shows a full-screen advertisement; `closed` is called once when the player closes it.
    using AdPresenter = std::function<void(bool rewarded, std::function<void()> closed)>;

    /// `services` and `app` are borrowed and outlive the controller. The initialiser authenticates
    /// the local player, then sets up the advertisements.
    RootViewController(gale::bridge::DeviceServices& services, gale::Application& app);
    ~RootViewController() override;

    // Orientation answers: the desktop window stays portrait.
    static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 3 || orientation == 4; }
    static int supportedInterfaceOrientations() { return 26; }
    static bool shouldAutorotate() { return true; }
    static bool prefersStatusBarHidden() { return true; }
    /// Reports the surface's integer size to the application.
    void didRotateFromInterfaceOrientation(int from);

    void authenticateLocalPlayer();
    void reportScore(long long score) override;
    /// Logs the day's scores and shows them over the running scene, the local player's best marked,
    /// until the player closes the view; while one is up, another call shows nothing more.
    void showLeadboard() override;
    void sendMailTo(const std::string& recipient, const std::string& subject) override;
    void showAd() override;
    bool canShowRewardAd() override;
    void showRewardAd() override;
    void shareTo(int target, const std::string& text, const std::string& url, const std::string& image) override;
    void postTwitter(const std::string& text, const std::string& url, const std::string& image);
    void postFacebook(const std::string& text, const std::string& url, const std::string& image);
    void sharetoWX(const std::string& text, const std::string& url, const std::string& image);
    void shareToQZone(const std::string& text, const std::string& url, const std::string& image);
    void shareText(const std::string& text, const std::string& url, const std::string& image);
    void initAD();
    void loadSecondNetworkAd();
    bool useSecondNetwork() const { return _useSecondNetwork; }

    // The networks' callbacks.
    bool shouldRequestInterstitial();
    void didFailToLoadInterstitial(int code);
    void didDisplayInterstitial();
    void didCompleteRewardedVideo(const std::string& location, int reward);
    void didCloseRewardedVideo(const std::string& location);
    void interstitialDidDismiss(); // the second network
    void mailComposeDidFinish(int result);
    /// The leaderboard view's finish callback: dismisses the view (nothing when none is up).
    void gameCenterViewControllerDidFinish();

    void setAlertPresenter(AlertPresenter presenter) { _alert = std::move(presenter); }
    void setAdPresenter(AdPresenter presenter) { _adPresenter = std::move(presenter); }

    /// The local player's name (the login name).
    const std::string& playerName() const { return _player; }
    /// The calls to the stand-ins in order ("first.start", "first.cacheInterstitial Game Over", "alert
    /// No Facebook Acount", ...), for tests and diagnostics.
    const std::vector<std::string>& calls() const { return _calls; }
    /// The share sheet's extra activity of the last sheet shown.
    const WeixinSessionActivity* lastSheetActivity() const { return _sheetActivity.get(); }

private:
    // The first network's stand-in: started, its interstitial and rewarded video cached.
    struct FirstNetwork {
        bool started = false;
        bool interstitial = false;
        bool rewardedVideo = false;
    };
    // The second network's interstitial stand-in.
    struct SecondInterstitial {
        bool loading = false;
        bool ready = false;
    };

    bool testAds() const;
    void cacheInterstitial();
    void cacheRewardedVideo();
    void present(bool rewarded);
    void alert(const std::string& title, const std::string& message);
    void postComposer(const char* service, bool account, const char* title, const char* message,
                      const std::string& text, const std::string& url, const std::string& image);

    gale::bridge::DeviceServices& _services;
    gale::Application& _app;
    std::string _player;
    bool _useSecondNetwork = false;
    FirstNetwork _first;
    std::unique_ptr<SecondInterstitial> _secondNetworkInterstitial; // null until loaded once
    bool _presenting = false; // an advertisement is on screen
    AlertPresenter _alert;
    AdPresenter _adPresenter;
    std::unique_ptr<WeixinSessionActivity> _sheetActivity;
    gale::WeakRef<LeaderboardLayer> _leaderboardView; // the view while it is up; its scene owns it
    std::vector<std::string> _calls;
};
