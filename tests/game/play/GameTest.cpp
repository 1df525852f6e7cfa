/*
 * Drives whole games through GameHarness and checks which parts each frame or touch reaches, in
 * order. SetUp installs a step observer on Game that appends every reported part name to `parts`,
 * and each test clears that list just before the frames or touches it looks at. `title` reaches
 * the title screen through the harness launch with a chosen best, while `playing` builds a game
 * into a new or replacing scene and starts it. The remaining tests check game-over counting,
 * tutorial restarts, bridge events, the back key, the pause rule, the current-game pointer and a
 * headless screenshot.
 */
#include "support/GameHarness.h"
#include "support/SoundCalls.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/SettingLayer.h"
#include "model/ThemeManager.h"
#include "play/Game.h"
#include "tutorial/HelpState.h"
#include "play/HighScoreTag.h"
#include "play/Hud.h"
#include "play/Strell.h"
#include "screens/GameOverLayer.h"
#include "support/SettingsStore.h"

#include "scene/Director.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

using Parts = std::vector<std::string>;

class GameTest : public GameHarness {
protected:
    // When the harness setup has skipped the test, no observer is installed.
    void SetUp() override {
        GameHarness::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Names arrive in call order and accumulate across frames until a test clears them.
        Game::setStepObserver([this](const char* part) { parts.emplace_back(part); });
    }

    /// A game on the title screen (the tutorial done) with "best" at `best`.
    Game* title(int best = 0) {
        SettingsStore::getInstance()->setHelpDone();
        // The best is stored before launch, because the marker's presence is already settled when
        // `title` returns.
        SettingsStore::getInstance()->setInt(SettingsStore::kBest, best);
        return launch();
    }
    /// A started game; `helpStep` 0 plays a run, else that tutorial step.
    Game* playing(int helpStep = 0, bool daily = true) {
        // The second argument is false, so there is no automatic start; startPlay below begins the
        // run.
        Game* game = Game::create(helpStep, false, daily);
        gale::Scene* scene = gale::Scene::create();
        scene->addChild(game);
        gale::Director* director = gale::Director::getInstance();
        // Replace when a scene already runs, as with loops that build one game per case; run the
        // first scene otherwise.
        if (director->getRunningScene() != nullptr) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        // One frame lets the new scene take over before the run starts.
        step();
        game->startPlay();
        // Drops whatever startPlay reported, so the tests see only the frames they step.
        parts.clear();
        return game;
    }
    // Counts GameOverLayer children, so a repeated game over shows up as two.
    static int gameOverLayers(Game* game) {
        int count = 0;
        for (gale::Node* child : game->getChildren()) {
            count += dynamic_cast<GameOverLayer*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }

    Parts parts;
};

// Each case builds its own game, plays `walk` seconds unpaused, sets the pause and records exactly
// one frame. A paused run steps nothing, while a paused tutorial still steps its help. At 2.1 s
// into step 2 the tutorial holds the frame and steps only itself, and the tutorial never steps
// objects.
TEST_F(GameTest, StepsThePartsOfARunOnceAFrameInOrder) {
    struct Case {
        const char* name;
        int helpStep;
        bool paused;
        float walk; // seconds played before the frame looked at
        Parts expected;
    };
    const Case cases[] = {
        {"run", 0, false, 0, {"background", "figure", "clouds", "objects", "hud"}},
        {"run paused", 0, true, 0, {}},
        {"tutorial: its own object, no course", 2, false, 0, {"help", "background", "figure", "clouds", "hud"}},
        {"tutorial paused", 2, true, 0, {"help"}},
        {"tutorial holding the frame (the wind warning)", 2, false, 2.1f, {"help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game* game = playing(c.helpStep);
        stepSeconds(c.walk);
        // Pausing comes after the walk, so the walk's frames run unpaused.
        game->setPaused(c.paused);
        parts.clear();
        step();
        EXPECT_EQ(parts, c.expected);
    }
}

// A best of 12 gives no marker and 13 gives one, which is then stepped after the HUD each frame.
TEST_F(GameTest, ShowsTheBestDistanceMarkerFrom13MetresAndStepsItLast) {
    EXPECT_EQ(title(12)->getHighScoreTag(), nullptr);
    Game* game = title(13);
    ASSERT_NE(game->getHighScoreTag(), nullptr);
    game->startPlay();
    parts.clear();
    step();
    EXPECT_EQ(parts, (Parts{"background", "figure", "clouds", "objects", "hud", "marker"}));
    game->startRush(); // the marker rises past the top within the rush and a second after it
    stepSeconds(4.5f);
    EXPECT_EQ(game->getHighScoreTag(), nullptr); // removed once it has passed
}

TEST_F(GameTest, NothingMovesOnTheTitleScreen) {
    Game* game = title();
    step(30);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(parts.empty());
}

// The help step always sees the touch first. Whether the figure also gets touchBegan depends on
// the step's state, but touchEnded reaches the figure in every unpaused case. A paused tutorial
// still hands touchBegan to the step.
TEST_F(GameTest, RoutesTouchesByState) {
    struct Case {
        const char* name;
        int helpStep;
        bool paused;
        float walk; // seconds played before the touch
        float x;    // window pixels; the left half ends at 270
        Parts expected;
    };
    const Case cases[] = {
        {"playing", 0, false, 0, 100, {"figure.touchBegan", "figure.touchEnded"}},
        {"paused: the figure gets nothing", 0, true, 0, 100, {}},
        {"tutorial step passes it on (step 1 held, left half)", 1, false, 2.1f, 100,
         {"help.touchBegan", "figure.touchBegan", "help.touchEnded", "figure.touchEnded"}},
        {"tutorial step takes it (step 1 walking)", 1, false, 0, 100,
         {"help.touchBegan", "help.touchEnded", "figure.touchEnded"}},
        {"paused tutorial: the step only", 1, true, 2.1f, 400, {"help.touchBegan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game* game = playing(c.helpStep);
        stepSeconds(c.walk);
        game->setPaused(c.paused);
        parts.clear();
        // The y of 500 is the same in every case, so only x and the game's state decide the route.
        touchDown(c.x, 500);
        touchUp(c.x, 500);
        EXPECT_EQ(parts, c.expected);
    }
}

TEST_F(GameTest, ATouchBeforePlayReachesNothing) {
    title();
    touchDown(100, 500);
    touchUp(100, 500);
    EXPECT_TRUE(parts.empty());
}

TEST_F(GameTest, StartsAfterTheCurtainOfAnAutomaticStart) {
    Game* game = Game::create(0, true, false);
    gale::Scene* scene = gale::Scene::create();
    scene->addChild(game);
    gale::Director::getInstance()->runWithScene(scene);
    stepSeconds(0.6f);
    EXPECT_FALSE(game->isPlaying());
    stepSeconds(0.2f);
    EXPECT_TRUE(game->isPlaying());
    EXPECT_TRUE(game->getHud()->isVisible());
    EXPECT_EQ(soundCalls(_sound, "playBackgroundMusic"), (std::vector<std::string>{"playBackgroundMusic bg.mp3 loop"}));
}

// The second onGameOver must change nothing: one layer, and the daily count raised once.
TEST_F(GameTest, EndsARunOnce) {
    const int before = runMemory().dailyGameOvers;
    Game* game = playing(0, true);
    game->onGameOver();
    game->onGameOver();
    EXPECT_FALSE(game->isPlaying());
    EXPECT_EQ(gameOverLayers(game), 1);
    EXPECT_FALSE(game->getHud()->isVisible());
    EXPECT_EQ(runMemory().dailyGameOvers, before + 1);

    Game* random = playing(0, false);
    random->onGameOver();
    EXPECT_EQ(runMemory().dailyGameOvers, before + 1); // random mode does not count
}

// Start sends "begin play" and the theme, and game over sends "end play" and the whole metres
// reached, with distance at 100 per metre.
TEST_F(GameTest, ARunIsTimedItsCharacterLoggedAndItsDistanceCountedThroughTheBridge) {
    ThemeManager::getInstance()->setCurrentTheme(8);
    Game* game = playing();
    game->getStrell()->setDistance(1299); // 12.99 m counts as 12
    game->onGameOver();
    EXPECT_EQ(bridgeEvents(),
              (std::vector<std::string>{"begin play", "event theme t=8", "end play", "event die __ct__=12"}));
}

// A tutorial game over still raises the daily count, but it replaces the game at once with one at
// the same step and mode.
TEST_F(GameTest, AGameOverInTheTutorialRestartsTheStepInANewGame) {
    const int before = runMemory().dailyGameOvers;
    Game* game = playing(3, true);
    game->onGameOver();
    EXPECT_EQ(runMemory().dailyGameOvers, before + 1);
    ASSERT_NE(this->game(), game); // the new game took over at once
    ASSERT_NE(this->game()->getHelpState(), nullptr);
    EXPECT_EQ(this->game()->getHelpState()->getStep(), 3);
    EXPECT_TRUE(this->game()->isDailyMode());
    step(); // the new scene replaces the old one before the next picture
    // After one frame the running scene is the new game's parent.
    EXPECT_EQ(static_cast<gale::Node*>(gale::Director::getInstance()->getRunningScene()), this->game()->getParent());
    EXPECT_TRUE(bridgeEvents().empty()); // the tutorial is neither timed nor counted
}

TEST_F(GameTest, ARestartKeepsTheMode) {
    for (bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "random");
        playing(0, daily);
        // Restart acts on the current game, which is the one `playing` just made.
        Game::restart();
        step();
        EXPECT_EQ(game()->isDailyMode(), daily);
    }
}

// The back key opens and closes the exit dialog, and pauses and resumes the game along with it.
TEST_F(GameTest, TheBackKeyTogglesTheExitDialog) {
    Game* game = playing();
    backKey();
    EXPECT_TRUE(ExitDialog::isShown());
    EXPECT_TRUE(game->isPaused());
    backKey();
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_FALSE(game->isPaused());
}

// Relies on the Strell state constants being ordered, so that every state up to JUMPING is one
// where pause opens the settings layer. A finished run ignores pause.
TEST_F(GameTest, PausesOnlyARunWithTheFigureAtMostJumping) {
    for (int state = Strell::STOPPED; state <= Strell::GONE; ++state) {
        SCOPED_TRACE(state);
        Game* game = playing();
        game->getStrell()->setState(state);
        game->pause();
        EXPECT_EQ(game->isPaused(), state <= Strell::JUMPING);
        EXPECT_EQ(SettingLayer::isShown(), state <= Strell::JUMPING);
    }
    Game* over = playing();
    over->onGameOver();
    over->pause();
    EXPECT_FALSE(over->isPaused());
}

TEST_F(GameTest, AGameLeavingTheStageMidRunOpensNoPanel) {
    playing();
    // The old game leaves the stage while its figure walks, yet neither the settings panel opens
    // nor does the new game start paused.
    Game::restart(); // the old game leaves the stage while its figure walks
    step();
    EXPECT_FALSE(SettingLayer::isShown());
    EXPECT_FALSE(game()->isPaused());
}

TEST_F(GameTest, TheLastGameClearsTheCurrentPointer) {
    Game* game = title();
    EXPECT_EQ(this->game(), game);
    // Replacing the scene with an empty one and stepping once removes the last game, and the
    // current pointer goes null.
    gale::Director::getInstance()->replaceScene(gale::Scene::create());
    step();
    EXPECT_EQ(this->game(), nullptr);
}

TEST_F(GameTest, DrawsTheSceneHeadless) {
    title();
    step(600);
    // The screenshot file is written into the test's data directory.
    const std::string path = _data.file("game.png");
    ASSERT_TRUE(screenshot(path));
    // The ground of the first scenery theme fills the bottom of the screen before the run scrolls.
    EXPECT_EQ(pixel(width() / 4, height() - 20), (gale::test::Rgba{0x5A, 0xCF, 0xC7, 0xFF}));
}

} // namespace
} // namespace game::test
