// The built-in player on the game's test stage: from a fresh folder it gets past the tutorial, presses
// Play, plays runs to their game overs with touches through the GL view, replays, and asks for the
// title, run and game-over pictures; its summary agrees with the scores and pictures written wherever
// the run ends.
#include "support/GameHarness.h"

#include "autoplay/AutoPlayer.h"
#include "game/support/CourseZip.h"

#include "bridge/PlatformBridge.h"
#include "play/Game.h"
#include "play/Strell.h"
#include "dialogs/SettingLayer.h"
#include "support/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game::test {
namespace {

using AutoPlayerTest = GameHarness;

TEST_F(AutoPlayerTest, FromAFreshFolderItPlaysRunsToGameOversAndReplays) {
    launch();
    std::vector<std::string> pictures;
    AutoPlayer player(*_view, [&pictures](const std::string& name, const AutoPlayer::CaptureDone&) {
        pictures.push_back(name);
    });
    player.start();
    float balanceChecked = 0;
    int upright = 0;
    bool titleFrameShowsARun = true; // the frame the title picture is taken of
    int settingsFrames = 0; // a press meant for SKIP must not land on the title's settings button
    for (int frame = 0; frame < 240 * 60 && std::count(pictures.begin(), pictures.end(), "gameover-2") == 0; ++frame) {
        const std::size_t asked = pictures.size();
        step();
        settingsFrames += SettingLayer::isShown() ? 1 : 0;
        Game* game = Game::current();
        if (pictures.size() > asked && pictures.back() == "title") {
            titleFrameShowsARun = game == nullptr || game->isPlaying();
        }
        if (game != nullptr && game->isPlaying() && game->getStrell()->getState() == Strell::WALKING) {
            balanceChecked += 1;
            upright += std::abs(game->getStrell()->getTilt().rotation()) < 30 ? 1 : 0;
        }
    }
    player.stop();
    EXPECT_EQ(settingsFrames, 0);
    EXPECT_FALSE(SettingsStore::getInstance()->isHelpNeeded()); // the tutorial was skipped
    EXPECT_GE(player.gameOvers(), 2);
    EXPECT_GE(player.runsStarted(), 2); // replayed after the first game over
    // While walking it keeps the figure near upright.
    ASSERT_GT(balanceChecked, 0);
    EXPECT_GT(upright / balanceChecked, 0.9f);
    EXPECT_FALSE(titleFrameShowsARun); // Play is pressed only after the title's frame was drawn
    for (const char* name : {"title", "run", "gameover-1", "gameover-2"}) {
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), name), pictures.end()) << name;
    }
}

// The leaderboard's side of the bridge: counts the scores the game reports.
class ScoreBoard final : public gale::bridge::BridgeViewController {
public:
    void showLeadboard() override {}
    void reportScore(long long) override { ++scores; }
    void sendMailTo(const std::string&, const std::string&) override {}
    void showAd() override {}
    bool canShowRewardAd() override { return false; }
    void showRewardAd() override {}
    void shareTo(int, const std::string&, const std::string&, const std::string&) override {}

    int scores = 0;
};

class AutoPlayerSummaryTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        if (!IsSkipped()) {
            gale::bridge::PlatformBridge::setViewController(&_board);
        }
    }
    void TearDown() override {
        gale::bridge::PlatformBridge::setViewController(nullptr);
        GameHarness::TearDown();
    }

    /// The game overs the game showed: each sends its "die" event.
    int gameOversShown() const {
        const std::vector<std::string> events = bridgeEvents();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [](const std::string& event) {
            return event.starts_with("event die ");
        }));
    }

    ScoreBoard _board;
};

TEST_F(AutoPlayerSummaryTest, OnWhicheverFrameTheRunEndsItNamesWhatWasCutShort) {
    // Each frame is taken as the run's last: the summary's game overs are those shown, each with its
    // picture and its score, or it names the game over whose picture had not come yet, or the score
    // written for a run not yet over. Both come between a score and its picture, the fall (or shock)
    // and the settle on the game-over screen later.
    SettingsStore::getInstance()->setHelpDone();
    launch();
    std::vector<std::string> written;             // game-over pictures, in the order written
    std::vector<AutoPlayer::CaptureDone> waiting; // written at the end of the frame that asked
    AutoPlayer player(*_view, [&](const std::string& name, AutoPlayer::CaptureDone done) {
        waiting.push_back([&written, name, done = std::move(done)](bool ok) {
            if (name.starts_with("gameover-")) {
                written.push_back(name);
            }
            if (done) {
                done(ok);
            }
        });
    });
    player.start();
    int scoreCutFrames = 0;
    int pictureCutFrames = 0;
    for (int frame = 0; frame < 240 * 60 && written.size() < 2; ++frame) {
        step();
        for (const AutoPlayer::CaptureDone& done : waiting) {
            done(true);
        }
        waiting.clear();
        const int shown = gameOversShown();
        const std::string summary = player.summary();
        const bool scoreCut = summary.ends_with(" and 1 more score written, its game over cut short by the run's end");
        const bool pictureCut = summary.find(" game overs (electrocuted " + std::to_string(player.electrocuted()) +
                                             ", fell " + std::to_string(player.fell()) +
                                             "), the last cut short by the run's end before its picture") !=
                                std::string::npos;
        ASSERT_NE(summary.find(", " + std::to_string(shown) + " game overs ("), std::string::npos)
            << "frame " << frame << ": " << summary;
        ASSERT_EQ(_board.scores, shown + (scoreCut ? 1 : 0)) << "frame " << frame << ": " << summary;
        ASSERT_EQ(static_cast<int>(written.size()), shown - (pictureCut ? 1 : 0)) << "frame " << frame << ": " << summary;
        if (!written.empty()) {
            ASSERT_EQ(written.back(), "gameover-" + std::to_string(written.size()));
        }
        scoreCutFrames += scoreCut ? 1 : 0;
        pictureCutFrames += pictureCut ? 1 : 0;
    }
    player.stop();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(player.summary().find("cut short"), std::string::npos) << player.summary();
    // Two runs' falls or shocks (over a second each) and two settles (a second each).
    EXPECT_GE(scoreCutFrames, 2 * 60);
    EXPECT_GE(pictureCutFrames, 2 * 60 - 2);
}

TEST_F(AutoPlayerTest, ItJumpsEveryBallInTime) {
    // Balls on the rope at 400 px and every 450 px after it, nothing else: two to a pattern of 900 px.
    const std::string balls =
        R"([{"lvl":0,"weight":1,"name":"balls","offset":400,"tail":50,)"
        R"("objects":[{"t":3,"offset":0,"l":false},{"t":3,"offset":450,"l":false}]}])";
    gametest::installCourse(gametest::sameEveryDay(balls), _data.path().string(), _clock, _random);
    SettingsStore::getInstance()->setHelpDone();
    Game* game = launch();
    game->startPlay();
    AutoPlayer player(*_view, {});
    player.start();
    Strell* strell = game->getStrell();
    int jumps = 0;
    int previous = strell->getState();
    for (int frame = 0; frame < 30 * 60 && game->isPlaying(); ++frame) {
        step();
        jumps += previous == Strell::WALKING && strell->getState() == Strell::JUMPING ? 1 : 0;
        previous = strell->getState();
    }
    player.stop();
    EXPECT_NE(strell->getState(), Strell::ELECTROCUTED);
    EXPECT_EQ(player.electrocuted(), 0);
    // A jump for every ball passed (it may have fallen meanwhile: the tilt is left to its balance).
    EXPECT_GE(jumps, static_cast<int>((strell->getDistance() - 400) / 450) + 1);
    EXPECT_GT(strell->getDistance(), 400);
}

TEST_F(AutoPlayerTest, ItHoldsTheHalfAgainstTheLean) {
    SettingsStore::getInstance()->setHelpDone();
    Game* game = launch();
    game->startPlay();
    AutoPlayer player(*_view, {});
    step(30);
    Strell* strell = game->getStrell();
    ASSERT_EQ(strell->getState(), Strell::WALKING);
    // Leaning right: the left half is held, which turns the figure back to the left.
    const_cast<TiltModel&>(strell->getTilt()).setRotation(20);
    player.update(1.0f / 60);
    EXPECT_LT(strell->getTilt().tapOmega(), 0);
    // Upright it lets go; once the left push has run out, leaning left holds the right half.
    const_cast<TiltModel&>(strell->getTilt()).setRotation(0);
    player.update(1.0f / 60);
    step(30);
    player.update(0.5f);
    const_cast<TiltModel&>(strell->getTilt()).setRotation(-20);
    player.update(1.0f / 60);
    EXPECT_GT(strell->getTilt().tapOmega(), 0);
}

} // namespace
} // namespace game::test
