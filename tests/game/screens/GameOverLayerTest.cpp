// The game-over screen: which board a run gets, the fireworks and the wagging share buttons of a new
// best, the share buttons and targets by language with the picture each sends, the snapshot and its
// strip, the rating prompt that blocks the buttons and the settings panel that does not, the rows on a
// small screen, replay in the same mode, and fireworks that die with a layer left early.
#include "screens/ScreenFixture.h"

#include "dialogs/RateDialog.h"
#include "dialogs/SettingLayer.h"
#include "play/Strell.h"
#include "screens/GameOverLayer.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "core/WeakRef.h"
#include "renderer/Image.h"
#include "scene/menu/Menu.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

class GameOverTest : public ScreenFixture {
protected:
    using ScreenFixture::ScreenFixture;

    void TearDown() override {
        // The language goes back to 0 before the base teardown, because a case that switches to
        // Chinese would otherwise carry that language into the next test.
        GameUtil::setLanguage(0);
        ScreenFixture::TearDown();
    }

    /// A run of `metres` ended with "best" at `best` (as the fall left it); the game-over layer.
    GameOverLayer* gameOver(int best, int metres, bool daily = true) {
        SettingsStore::getInstance()->setHelpDone();
        // The best is stored before the game is made, so the layer weighs the run against it; the
        // board table shows that a tie counts as a new best.
        SettingsStore::getInstance()->setInt(SettingsStore::kBest, best);
        Game* game = Game::create(0, false, daily);
        gale::Scene* scene = gale::Scene::create();
        scene->addChild(game);
        gale::Director* director = gale::Director::getInstance();
        // The first call has no running scene and starts one; later calls, such as the next case
        // of a table, replace the scene that is up.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        // One frame runs before startPlay so the new scene has been entered.
        step();
        game->startPlay();
        // Distance is 100 units a metre plus half a metre: 12 metres gives 1250, which the board
        // shows as 12M, as the fall test also shows.
        game->getStrell()->setDistance(static_cast<float>(metres) * 100.0f + 50.0f);
        game->onGameOver();
        // The first GameOverLayer among the game's direct children is returned; nullptr comes back
        // if onGameOver added none, which every caller asserts against or dereferences at once.
        for (gale::Node* child : game->getChildren()) {
            if (auto* over = dynamic_cast<GameOverLayer*>(child)) {
                return over;
            }
        }
        return nullptr;
    }

    // A tag the layer did not build gives nullptr, which the language test uses to check absent
    // buttons.
    static gale::Node* button(GameOverLayer* over, int tag) { return over->getMenu()->getChildByTag(tag); }

    /// The texts of the labels under `node`.
    static void collectTexts(const gale::Node* node, std::vector<std::string>& texts) {
        if (const auto* label = dynamic_cast<const gale::Label*>(node)) {
            texts.push_back(label->getString());
        }
        for (const gale::Node* child : node->getChildren()) {
            collectTexts(child, texts);
        }
    }
    static std::vector<std::string> texts(const gale::Node* node) {
        std::vector<std::string> found;
        collectTexts(node, found);
        return found;
    }
    // Only direct children are counted, which are the fireworks already shown; those still waiting
    // come from getPendingFireworks.
    static int particleChildren(const gale::Node* node) {
        int count = 0;
        for (const gale::Node* child : node->getChildren()) {
            count += dynamic_cast<const gale::ParticleSystemQuad*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }
    // Counts how often effect file 6 has played since the last _sound.clear().
    int newBestSounds() const { return _sound.effectCount(SoundManager::effectFile(6)); }
};

TEST_F(GameOverTest, TheBoardFollowsTheRunAndTheBest) {
    struct Case {
        const char* name;
        int best, metres;
        bool newBest;
        std::vector<std::string> texts;
    };
    // A run of 0 over a best of 0 is not a new best, although a 10 over 10 tie is.
    const Case cases[] = {
        {"first run of 0 m", 0, 0, false, {"0M", "BEST:0M"}},
        {"below the best", 10, 9, false, {"9M", "BEST:10M"}},
        {"a tie", 10, 10, true, {"amazing!!!", "10M", "NEW SCORE"}},
        {"a new best", 12, 12, true, {"amazing!!!", "12M", "NEW SCORE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _sound.clear();
        GameOverLayer* over = gameOver(c.best, c.metres);
        ASSERT_NE(over, nullptr);
        EXPECT_EQ(over->isNewBest(), c.newBest);
        EXPECT_EQ(texts(over), c.texts);
        // By 0.45 s some bursts may be shown and some still waiting, so their sum must be all 10
        // for a new best.
        stepSeconds(0.45f);
        EXPECT_EQ(over->getPendingFireworks().size() + static_cast<std::size_t>(particleChildren(over)),
                  c.newBest ? 10u : 0u);
        EXPECT_EQ(newBestSounds(), c.newBest ? 1 : 0);
        // The left share button has begun to wag after a new best; the middle one waits its turn.
        EXPECT_EQ(button(over, GameOverLayer::kFacebookTag)->getRotation() != 0, c.newBest);
        EXPECT_EQ(button(over, GameOverLayer::kTwitterTag)->getRotation(), 0);
        // A fresh scene drops this case's game and layer before the next case builds its own.
        gale::Director::getInstance()->replaceScene(gale::Scene::create());
        step();
    }
}

// The board's distance is the stored best, which the figure raises as it falls: a run of 12 m over a
// best of 10 that ends in a fall shows 12 m, not the old best.
TEST_F(GameOverTest, ARunEndedByAFallShowsItsOwnDistanceAsTheNewBest) {
    // A title with a best of 10; 1250 units is 12 metres, over that best.
    Game* game = title(10);
    game->startPlay();
    game->getStrell()->setDistance(1250.0f);
    game->getStrell()->fall();
    GameOverLayer* over = nullptr;
    // Up to 180 frames are stepped until the fall ends the run; the ternary keeps the first layer
    // found.
    for (int frame = 0; frame < 180 && over == nullptr; ++frame) {
        step();
        for (gale::Node* child : game->getChildren()) {
            over = over != nullptr ? over : dynamic_cast<GameOverLayer*>(child);
        }
    }
    ASSERT_NE(over, nullptr) << "the fall never ended the run";
    EXPECT_TRUE(over->isNewBest());
    EXPECT_EQ(texts(over), (std::vector<std::string>{"amazing!!!", "12M", "NEW SCORE"}));
    // The stored best itself has been raised to the fall's 12 metres.
    EXPECT_EQ(SettingsStore::getInstance()->getBest(), 12);
}

TEST_F(GameOverTest, ShareButtonsAndTargetsFollowTheLanguage) {
    struct Case {
        const char* name;
        int language;
        std::vector<int> tags;    // left, middle, right
        std::vector<int> targets; // what each sends
    };
    const Case cases[] = {
        {"English", 0, {0, 1, 4}, {3, 4, 99}},
        {"Chinese", GameUtil::kLanguageChinese, {2, 3, 4}, {1, 2, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameUtil::setLanguage(c.language);
        // The recording controller is emptied so the shares of the previous language are not
        // counted.
        _controller = {};
        GameOverLayer* over = gameOver(5, 3);
        stepSeconds(0.3f);
        // Tags 0 to 3 that the language does not list must have no button; tag 4 is listed by both
        // languages.
        for (int absent : {0, 1, 2, 3}) {
            if (std::find(c.tags.begin(), c.tags.end(), absent) == c.tags.end()) {
                EXPECT_EQ(button(over, absent), nullptr) << absent;
            }
        }
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            gale::Node* share = button(over, c.tags[i]);
            ASSERT_NE(share, nullptr);
            // The three buttons sit 225 apart: i = 0, 1, 2 gives x = -225, 0 and 225.
            EXPECT_EQ(share->getPositionX(), -225.0f + 225.0f * static_cast<float>(i));
            tap(share);
            step(2); // a snapshot is written after the frame's drawing
        }
        ASSERT_EQ(_controller.shares.size(), c.targets.size());
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            EXPECT_EQ(_controller.shares[i].target, c.targets[i]);
            // Every share's text carries the run's 3M.
            EXPECT_NE(_controller.shares[i].text.find("3M"), std::string::npos);
        }
        // The last bridge event comes from the right-hand button, the last one tapped.
        EXPECT_EQ(bridgeEvents().back(), "event shareScore p=99");
        gale::Director::getInstance()->replaceScene(gale::Scene::create());
        step();
    }
}

TEST_F(GameOverTest, WeChatAndQZoneSendThePackagedPictureWithoutASnapshot) {
    GameUtil::setLanguage(GameUtil::kLanguageChinese);
    GameOverLayer* over = gameOver(5, 3);
    stepSeconds(0.3f);
    tap(button(over, GameOverLayer::kWeChatTag));
    tap(button(over, GameOverLayer::kQZoneTag));
    // Both shares are recorded before any frame is stepped, so these two targets need no drawing.
    ASSERT_EQ(_controller.shares.size(), 2u); // at once, no frame needed
    for (const auto& share : _controller.shares) {
        EXPECT_TRUE(share.image.ends_with("/share_small.jpg")) << share.image;
    }
    // No strip is added for these targets.
    EXPECT_EQ(over->getChildByTag(GameOverLayer::kStripTag), nullptr);
    step(2);
    // Even after the frames a snapshot would need, no snapshot file has been written.
    EXPECT_FALSE(std::filesystem::exists(GameUtil::shareImagePath()));
}

TEST_F(GameOverTest, OtherSharesSendAJpegSnapshotAndTheStripGoesAfter) {
    GameOverLayer* over = gameOver(5, 3);
    stepSeconds(0.3f);
    tap(button(over, GameOverLayer::kFacebookTag));
    // The strip goes up at the tap, but the share waits for the snapshot, so none is recorded yet.
    EXPECT_NE(over->getChildByTag(GameOverLayer::kStripTag), nullptr);
    EXPECT_TRUE(_controller.shares.empty());
    step(2);
    ASSERT_EQ(_controller.shares.size(), 1u);
    // The snapshot is the file at shareImagePath, which sits in the test's data directory.
    EXPECT_EQ(_controller.shares[0].image, GameUtil::shareImagePath());
    EXPECT_EQ(_controller.shares[0].image, _data.path().string() + "/zvk.jpg");
    // The strip is taken down once the share has gone.
    EXPECT_EQ(over->getChildByTag(GameOverLayer::kStripTag), nullptr);
    // The image is made with new and freed by release.
    auto* image = new gale::Image();
    ASSERT_TRUE(image->initWithImageFile(_controller.shares[0].image));
    EXPECT_EQ(image->getFileType(), gale::Image::Format::JPG);
    EXPECT_EQ(image->getWidth(), 800);
    // The snapshot is 800 wide and as tall as the visible area.
    EXPECT_EQ(image->getHeight(), static_cast<int>(LayoutUtil::visibleHeight()));
    image->release();
}

TEST_F(GameOverTest, OnlyTheRatingPromptBlocksTheButtons) {
    GameOverLayer* over = gameOver(5, 3);
    stepSeconds(0.3f);
    // The panel covers the board, so the press goes to the board's handler itself: it does not ask
    // whether the panel is up.
    SettingLayer::show();
    ASSERT_TRUE(SettingLayer::isShown());
    // The handler is called directly, since a tap would land on the panel that covers the board.
    over->onButton(button(over, GameOverLayer::kLeaderboardTag));
    // One leaderboard request and one click show that the open panel did not stop the press.
    EXPECT_EQ(_controller.leaderboards, 1);
    EXPECT_EQ(clicks(), 1);
    closeSettingsPanel();
    ASSERT_FALSE(SettingLayer::isShown());
    const int clicksBefore = clicks();

    // While the rating prompt is up, taps on two buttons reach neither the leaderboard nor the
    // click count.
    RateDialog::show();
    tap(button(over, GameOverLayer::kLeaderboardTag));
    tap(button(over, GameOverLayer::kReplayTag));
    EXPECT_EQ(_controller.leaderboards, 1);
    EXPECT_EQ(clicks(), clicksBefore);
    // The menu stays enabled, so the prompt blocks the buttons without disabling the menu.
    EXPECT_TRUE(over->getMenu()->isEnabled());
}

TEST_F(GameOverTest, ReplayDisablesTheMenuAndRestartsInTheSameMode) {
    for (bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "random");
        _sound.clear();
        GameOverLayer* over = gameOver(5, 3, daily);
        // The ended game is kept only to compare pointers against the game that follows.
        Game* ended = game();
        stepSeconds(0.3f);
        tap(button(over, GameOverLayer::kReplayTag));
        // The first replay press disables the menu at once.
        EXPECT_FALSE(over->getMenu()->isEnabled());
        tap(button(over, GameOverLayer::kReplayTag)); // no second press during the transition
        // The press made while the menu is disabled adds no click.
        EXPECT_EQ(clicks(), 1);
        stepSeconds(0.35f);
        // At 0.35 s the old game is still current; by 0.45 s a new one has replaced it.
        EXPECT_EQ(game(), ended);
        stepSeconds(0.1f);
        ASSERT_NE(game(), ended);
        EXPECT_EQ(game()->isDailyMode(), daily);
        // One more frame lets the new scene settle before the next mode's case.
        step();
    }
}

TEST_F(GameOverTest, FireworksWaitingWhenTheLayerGoesDieWithIt) {
    // A 7 over a best of 7 is a tie, which counts as a new best.
    GameOverLayer* over = gameOver(7, 7);
    ASSERT_TRUE(over->isNewBest());
    stepSeconds(1.0f);
    // Weak references let the check run after the layer and its bursts are destroyed.
    std::vector<gale::WeakRef<gale::ParticleSystemQuad>> fireworks;
    for (gale::ParticleSystemQuad* waiting : over->getPendingFireworks()) {
        fireworks.emplace_back(waiting);
    }
    ASSERT_FALSE(fireworks.empty()); // some bursts are still to come at 1 s
    for (gale::Node* child : over->getChildren()) {
        if (auto* shown = dynamic_cast<gale::ParticleSystemQuad*>(child)) {
            fireworks.emplace_back(shown);
        }
    }
    // The waiting and shown bursts together make up all 10.
    EXPECT_EQ(fireworks.size(), 10u);
    tap(button(over, GameOverLayer::kReplayTag));
    // The replay transition ends within 0.45 s; two more frames let the old layer and its bursts
    // be destroyed.
    stepSeconds(0.45f);
    step(2);
    for (const auto& firework : fireworks) {
        EXPECT_TRUE(firework.expired());
    }
}

// Each row's height is a world y of a button, as measured by PlacesTheRows.
struct RowCase {
    const char* name;
    int width, height;
    float row1, row2, replay; // above the visible bottom edge
};

// Makes gtest print a case by its name.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class GameOverRowsTest : public GameOverTest, public ::testing::WithParamInterface<RowCase> {
protected:
    // The fixture is built at the parameter's screen size.
    GameOverRowsTest() : GameOverTest(GetParam().width, GetParam().height) {}
};

TEST_P(GameOverRowsTest, PlacesTheRows) {
    const RowCase& c = GetParam();
    GameOverLayer* over = gameOver(5, 3);
    stepSeconds(0.3f);
    // A button's position is taken to world space through its parent, giving its height from the
    // visible bottom.
    const auto above = [&](int tag) {
        const gale::Node* item = button(over, tag);
        return item->getParent()->convertToWorldSpace(item->getPosition()).y;
    };
    EXPECT_NEAR(above(GameOverLayer::kFacebookTag), c.row1, 0.01f);
    EXPECT_NEAR(above(GameOverLayer::kShareSheetTag), c.row1, 0.01f);
    EXPECT_NEAR(above(GameOverLayer::kCharactersTag), c.row2, 0.01f);
    EXPECT_NEAR(above(GameOverLayer::kReplayTag), c.replay, 0.01f);
    // The settings button sits 100 below the top of the visible area on every screen.
    EXPECT_NEAR(above(GameOverLayer::kSettingsTag), LayoutUtil::visibleHeight() - 100, 0.01f);
}

// A small screen's first counted game lowers both rows by 60.
INSTANTIATE_TEST_SUITE_P(GameOver, GameOverRowsTest,
                         ::testing::Values(RowCase{"normal", 540, 960, 570, 330, 302},
                                           RowCase{"smallFirstGame", 768, 1024, 426, 244, 224}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::test
