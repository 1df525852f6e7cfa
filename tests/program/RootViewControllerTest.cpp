// The root view controller's device services on their local stand-ins: the advertisement network
// chosen by "ap", rewarded videos and their outcome, the leaderboard file, mail, and the share targets.
#include "app/linux/RootViewController.h"

#include "bridge/DeviceServices.h"
#include "bridge/Leaderboard.h"

#include "platform/linux/Application.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using gale::bridge::DeviceServices;
using gale::bridge::DeviceSettings;

namespace {

// Each case builds device services over its own folder through the fixture, makes a
// RootViewController on them with an application whose hooks do nothing, and then checks the
// controller's recorded call names, the files written under the folder, and the command lines
// handed to the opener. The online parameters file is written or removed before the services are
// made, so each case picks its ad network from its own "ap" value. The opener's `available` flag
// decides whether mail can go out, and every command it is asked to run lands in the fixture's
// `_runs`.
class QuietApp : public gale::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Appends every argv it is given to the caller's vector and reports success without running
// anything; `available` returns only the flag it was made with. It holds `_runs` by reference, so
// the vector must outlive every services object built on it.
class FakeOpener : public gale::bridge::UrlOpener {
public:
    FakeOpener(bool available, std::vector<std::vector<std::string>>& runs) : _available(available), _runs(runs) {}
    bool run(const std::vector<std::string>& argv) override {
        _runs.push_back(argv);
        return true;
    }
    bool available() override { return _available; }

private:
    bool _available;
    std::vector<std::vector<std::string>>& _runs;
};

// An exact match on the whole call text, so "second.load" does not match a call that only begins
// with it.
bool contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The error_code overload makes a folder that does not exist count as zero files instead of
// throwing. The extension must include its dot, as in ".eml".
std::size_t filesIn(const std::filesystem::path& folder, const std::string& extension) {
    std::error_code error;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.path().extension() == extension ? 1 : 0;
    }
    return count;
}

class RootViewControllerTest : public ::testing::Test {
protected:
    /// Device services over the test's folder with online parameters `params` (a JSON object's text,
    /// or none) and the given settings.
    std::unique_ptr<DeviceServices> services(const char* params, DeviceSettings settings = {}, bool canOpen = false) {
        if (params != nullptr) {
            std::ofstream(_data.file("online_params.json")) << params;
        } else {
            // With no parameters, a file written earlier in the same case is removed; a missing
            // file is not an error here.
            std::filesystem::remove(_data.file("online_params.json"));
        }
        auto made = std::make_unique<DeviceServices>(_data.path().string(), std::move(settings),
                                                     std::make_unique<FakeOpener>(canOpen, _runs), nullptr, nullptr);
        // This refresh runs before the services are returned, so a controller made from them
        // afterwards sees the parameters written above.
        made->analyticsRefreshOnlineConfig();
        return made;
    }

    // Members are destroyed in reverse order, so `_runs` goes first. Services made in a case body
    // are destroyed before the fixture, while the vector their opener refers to still exists.
    gale::test::TempDir _data;
    QuietApp _app;
    std::vector<std::vector<std::string>> _runs;
};

TEST_F(RootViewControllerTest, TheApParameterChoosesTheInterstitialNetwork) {
    struct Case {
        const char* params;
        bool second;
    };
    // Only an absent file or "1" keeps the first network. "2", "0" and an empty value all choose
    // the second.
    const Case kCases[] = {{nullptr, false},         {R"({"ap":"1"})", false}, {R"({"ap":"2"})", true},
                           {R"({"ap":"0"})", true}, {R"({"ap":""})", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.params ? c.params : "absent");
        auto s = services(c.params);
        RootViewController controller(*s, _app);
        EXPECT_EQ(controller.useSecondNetwork(), c.second);
        // The first network is started only when chosen; the rewarded video never has a second source.
        EXPECT_EQ(contains(controller.calls(), "first.start"), !c.second);
        EXPECT_EQ(contains(controller.calls(), "second.load"), c.second);
        EXPECT_FALSE(controller.canShowRewardAd()); // ads "none": no fill
    }
}

TEST_F(RootViewControllerTest, ATestRewardedVideoReportsCompletedThenClosedAndCachesTheNext) {
    DeviceSettings settings;
    settings.adsMode = "test";
    auto s = services(nullptr, settings);
    RootViewController controller(*s, _app);
    std::function<void()> close;
    controller.setAdPresenter([&close](bool rewarded, std::function<void()> closed) {
        EXPECT_TRUE(rewarded);
        close = std::move(closed);
    });
    ASSERT_TRUE(controller.canShowRewardAd());
    controller.showRewardAd();
    ASSERT_TRUE(close);
    EXPECT_FALSE(controller.canShowRewardAd()); // shown: the cache is empty until the close
    // Closing the ad records "reward.completed" and then "reward.closed", and after that it asks
    // the first network to cache the next video, which is why that request is the last call.
    close();
    const std::vector<std::string>& calls = controller.calls();
    const auto completed = std::find(calls.begin(), calls.end(), "reward.completed");
    ASSERT_NE(completed, calls.end());
    ASSERT_NE(completed + 1, calls.end());
    EXPECT_EQ(*(completed + 1), "reward.closed");
    EXPECT_EQ(calls.back(), "first.cacheRewardedVideo Game Over");
    EXPECT_TRUE(controller.canShowRewardAd());

    // With the second network chosen, rewarded videos still ask the first, which was never started.
    auto second = services(R"({"ap":"2"})", settings);
    RootViewController other(*second, _app);
    EXPECT_FALSE(other.canShowRewardAd());
}

TEST_F(RootViewControllerTest, ATestInterstitialOfTheSecondNetworkIsReloadedAfterItsDismissal) {
    DeviceSettings settings;
    settings.adsMode = "test";
    auto s = services(R"({"ap":"2"})", settings);
    RootViewController controller(*s, _app);
    int shown = 0;
    controller.setAdPresenter([&shown](bool, std::function<void()> closed) {
        ++shown;
        closed();
    });
    controller.showAd();
    // Each dismissal reloads the second network's interstitial, so a second show finds one ready.
    controller.showAd(); // the reload after the dismissal is ready again
    EXPECT_EQ(shown, 2);
    // Three loads: one when the controller is made, and one after each of the two dismissals.
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "second.load"), 3);
}

TEST_F(RootViewControllerTest, AScoreLandsInTheLeaderboardFile) {
    auto s = services(nullptr);
    RootViewController controller(*s, _app);
    controller.reportScore(42);
    controller.reportScore(7);
    // The file is read back through a fresh Leaderboard, so these checks see what is on disk, not
    // the controller's memory.
    const auto entries = gale::bridge::Leaderboard(_data.file("leaderboard.json")).entries();
    ASSERT_EQ(entries.size(), 2u);
    // Both scores were kept in the order they were reported, and the first one is checked.
    EXPECT_EQ(entries[0].board, "zvk.weekly");
    EXPECT_EQ(entries[0].score, 42);
    EXPECT_EQ(entries[0].player, controller.playerName());
    EXPECT_FALSE(entries[0].player.empty());
}

TEST_F(RootViewControllerTest, MailIsComposedOnlyWhenTheDesktopCanSendIt) {
    {
        auto s = services(nullptr);
        RootViewController controller(*s, _app);
        controller.sendMailTo("a@b.c", "Hi there");
        EXPECT_TRUE(contains(controller.calls(), "mail.cannotSend"));
        // When mail cannot be sent, no outbox folder is made and the opener is never asked to run
        // anything.
        EXPECT_FALSE(std::filesystem::exists(_data.file("outbox")));
        EXPECT_TRUE(_runs.empty());
    }
    auto s = services(nullptr, {}, true);
    RootViewController controller(*s, _app);
    controller.sendMailTo("a@b.c", "Hi there");
    EXPECT_EQ(filesIn(_data.file("outbox"), ".eml"), 1u);
    ASSERT_EQ(_runs.size(), 1u);
    // The space in the subject is percent-encoded as %20 in the mailto link.
    EXPECT_EQ(_runs[0], (std::vector<std::string>{"xdg-open", "mailto:a@b.c?subject=Hi%20there"}));
}

TEST_F(RootViewControllerTest, ShareTargetsOutsideOneToFourOpenTheSheetAndAMissingAccountGivesTheAlert) {
    DeviceSettings settings;
    settings.facebookAccount = false;
    settings.analyticsKey = "secret-analytics-key";
    auto s = services(nullptr, settings);
    RootViewController controller(*s, _app);
    std::vector<std::string> alerts;
    controller.setAlertPresenter(
        [&alerts](const std::string& title, const std::string& message) { alerts.push_back(title + "|" + message); });
    // Each target outside 1 to 4 opens the sheet and writes one share record, which gives three
    // sheets and three records.
    for (int target : {0, 5, 99}) {
        controller.shareTo(target, "I walked 12 m", "https://example.org/t", "");
    }
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "share.sheet"), 3);
    EXPECT_EQ(filesIn(_data.file("shares"), ".json"), 3u);

    controller.shareTo(3, "text", "", "");
    ASSERT_EQ(alerts.size(), 1u);
    // With `facebookAccount` off, target 3 raises this alert through the presenter instead of
    // sharing.
    EXPECT_EQ(alerts[0], "No Facebook Acount|Please setup your facebook account in Settings.");
    controller.shareTo(4, "text", "", ""); // a twitter account is set up by default
    EXPECT_TRUE(contains(controller.calls(), "share.twitter"));
    // A share to the messaging timeline needs the messaging application: off by default, nothing sent.
    controller.shareTo(1, "text", "", "");
    EXPECT_FALSE(contains(controller.calls(), "messaging.send 1"));
    controller.shareTo(2, "text", "https://example.org", "");
    EXPECT_TRUE(contains(controller.calls(), "share.qzone"));
    // Two more records were added by the four targeted shares after the three from the sheet, for
    // five in all.
    EXPECT_EQ(filesIn(_data.file("shares"), ".json"), 5u);

    // No record holds a service key.
    for (const auto& entry : std::filesystem::directory_iterator(_data.file("shares"))) {
        // Every record is read whole, so the key must not appear anywhere in any of them.
        const std::string text = gale::test::readFile(entry.path());
        EXPECT_EQ(text.find("secret-analytics-key"), std::string::npos);
    }
}

} // namespace
