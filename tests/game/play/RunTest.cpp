// A run on the game stage with the real figure: touches through the GL view, the game's frame order,
// the settings store and the game-over screen.
#include "support/GameHarness.h"
#include "game/support/CourseZip.h"

#include "play/Game.h"
#include "play/Strell.h"
#include "model/CoinWallet.h"
#include "play/Hud.h"
#include "screens/GameOverLayer.h"
#include "support/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/Director.h"
#include "scene/text/Label.h"

namespace {

class RunTest : public game::test::GameHarness {
protected:
    // A course of coins only, 160 px apart from 110 px on and alternating sides: patterns of 800 px
    // with five coins from 110 px in, starting on the left in level 0 and on the right in level 1, so
    // the coins stand at 110, 270, 430, ... on the left, right, left, ...
    static gametest::ZipEntries coinCourse() {
        const auto coins = [](bool left) {
            std::string list;
            for (int i = 0; i < 5; ++i) {
                const bool side = (i % 2 == 0) == left;
                list += std::string(i > 0 ? "," : "") + R"({"t":7,"offset":)" + (i > 0 ? "160" : "10") +
                        R"(,"l":)" + (side ? "true" : "false") + "}";
            }
            return list;
        };
        const std::string text =
            R"([{"lvl":0,"weight":1,"name":"left","offset":100,"tail":50,"objects":[)" + coins(true) + "]}," +
            R"({"lvl":1,"weight":1,"name":"right","offset":100,"tail":50,"objects":[)" + coins(false) + "]}]";
        return gametest::sameEveryDay(text);
    }
    // One electric ball on the rope at course position 900, then nothing for a long way.
    static gametest::ZipEntries ballCourse() {
        const std::string text =
            R"([{"lvl":0,"weight":1,"name":"ball","offset":900,"tail":100000,"objects":[{"t":3,"offset":0,"l":false}]},)"
            R"({"lvl":1,"weight":1,"name":"ball","offset":900,"tail":100000,"objects":[{"t":3,"offset":0,"l":false}]}])";
        return gametest::sameEveryDay(text);
    }
    Game* play(const gametest::ZipEntries& course = coinCourse()) {
        gametest::installCourse(course, _data.path().string(), _clock, _random);
        SettingsStore::getInstance()->setHelpDone();
        Game* game = launch();
        game->startPlay();
        return game;
    }
    static int gameOverLayers(Game* game) {
        int count = 0;
        for (gale::Node* child : game->getChildren()) {
            count += dynamic_cast<GameOverLayer*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RunTest, ABangBangPlayerWalksTwentySeconds) {
    Game* game = play();
    Strell* strell = game->getStrell();
    const float start = strell->getDistance();
    // Holds the half opposite a lean over 2 degrees, letting go and waiting for the push to end before
    // pressing the other half (a push lasts at least 0.2 s and a counted touch keeps its way).
    int held = 0;
    for (int i = 0; i < 20 * 60; ++i) {
        const float r = strell->getRotation();
        const int want = std::fabs(r) > 2 ? (r > 0 ? -1 : 1) : 0;
        const float x = held < 0 || want < 0 ? 100.f : 440.f;
        if (held != 0 && want != held) {
            touchUp(held < 0 ? 100.f : 440.f, 500);
            held = 0;
        }
        if (held == 0 && want != 0 && strell->getTilt().tapOmega() == 0) {
            touchDown(x, 500);
            held = want;
        }
        step();
        ASSERT_EQ(strell->getState(), Strell::WALKING) << "frame " << i;
    }
    EXPECT_NEAR(strell->getDistance() - start, 3000, 3);
    EXPECT_TRUE(game->isPlaying());
}

TEST_F(RunTest, AnUprightFigureCollectsEveryCoinItsPoleEndsPass) {
    Game* game = play();
    Strell* strell = game->getStrell();
    for (int i = 0; i < 10 * 60; ++i) {
        strell->setRotation(0); // a player who keeps it perfectly balanced: the pole ends stay level
        step();
    }
    ASSERT_EQ(strell->getState(), Strell::WALKING);
    // The pole ends are 65 px above the foot; a coin's contact area reaches 18 px below its centre, so
    // the coin at p is collected once d >= p + 47. After 1500 px that holds for p = 110 + 160 k, k = 0..8.
    EXPECT_NEAR(strell->getDistance(), 1500, 0.5);
    EXPECT_EQ(CoinWallet::getInstance()->getCoins(), 9);
    EXPECT_EQ(game->getHud()->getCoinLabel()->getString(), "9");
}

TEST_F(RunTest, AJumpClearsABallOnlyWhenItSpansTheBallsPassage) {
    // The ball reaches the foot when the distance reaches 900, at 6 s; its contact area (56 px high)
    // takes 0.37 s to pass at 150 px/s and a jump lasts the 0.9 s of the "jump" animation, so a jump
    // from 5.29 s to 5.81 s keeps the figure off the ball from the first to the last frame of contact.
    struct Case {
        float pressAt; // seconds into the run
        bool survives;
    };
    const Case cases[] = {
        {4.0f, false}, {5.2f, false}, // too early: the jump ends on the ball
        {5.35f, true}, {5.55f, true}, {5.75f, true},
        {5.9f, false}, {6.5f, false}, // too late: already on the ball
    };
    Game* game = play(ballCourse());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressAt);
        if (game->getStrell()->getDistance() > 0) { // a fresh run for each case
            gale::Director::getInstance()->replaceScene(Game::createScene());
            step();
            game = this->game();
            game->startPlay();
        }
        Strell* strell = game->getStrell();
        const auto pressFrame = static_cast<int>(std::lround(c.pressAt * 60));
        int jumpFrames = 0;
        for (int i = 0; i < 9 * 60 && strell->getState() != Strell::ELECTROCUTED; ++i) {
            strell->setRotation(0); // balanced throughout: only the ball can end the run
            if (i == pressFrame) {
                touchDown(100, 500, 1);
                touchDown(440, 500, 2);
            } else if (i == pressFrame + 1) {
                touchUp(100, 500, 1);
                touchUp(440, 500, 2);
            }
            step();
            jumpFrames += strell->getState() == Strell::JUMPING ? 1 : 0;
        }
        if (c.pressAt < 5.8f) { // later presses come after the shock
            EXPECT_NEAR(jumpFrames, 54, 1); // the length of the "jump" animation
        }
        EXPECT_EQ(strell->getState(), c.survives ? Strell::WALKING : Strell::ELECTROCUTED);
        EXPECT_EQ(strell->getDistance() >= 1300, c.survives);
    }
}

TEST_F(RunTest, WithoutInputTheFigureFallsAndTheRunEndsOnce) {
    SettingsStore::getInstance()->setInt(SettingsStore::kBest, 2);
    Game* game = play();
    Strell* strell = game->getStrell();
    strell->setRotation(3);
    int frames = 0;
    while (strell->getState() == Strell::WALKING && frames < 60 * 30) {
        step();
        ++frames;
    }
    ASSERT_EQ(strell->getState(), Strell::FALLING);
    const int metres = static_cast<int>(strell->getDistance() / 100);
    EXPECT_GT(metres, 2);
    EXPECT_EQ(SettingsStore::getInstance()->getBest(), metres);
    int falling = 0;
    while (game->isPlaying() && falling < 60 * 5) {
        step();
        ++falling;
    }
    EXPECT_NEAR(falling / 60.0, 0.5 / 0.3, 2.0 / 60);
    EXPECT_EQ(gameOverLayers(game), 1);
    stepSeconds(2);
    EXPECT_EQ(gameOverLayers(game), 1);
    EXPECT_EQ(SettingsStore::getInstance()->getBest(), metres);
}

} // namespace
