// The scenery: the spacing and choice rules by table, the start scenery of each map theme, the pieces
// of each theme's sheet, reuse through the pool, the rush's speed lines and the drift of pieces while
// the figure does not move.
#include "play/RunFixture.h"

#include "model/ThemeManager.h"
#include "play/scenery/CloudManager.h"
#include "play/scenery/DecorObject.h"
#include "play/scenery/SeaCraft.h"
#include "play/scenery/SpaceDecor.h"
#include "support/GameRandom.h"
#include "support/LayoutUtil.h"

#include "scene/sprites/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace game::test {
namespace {

// A character of each map theme 0..6.
constexpr ThemeType kCharacterOfTheme[] = {1, 7, 11, 9, 8, 15, 17};

// Without a piece before, the gap's fixed part is half the upcoming height; with one, it is half
// the two heights summed, but never under 150. So 40 and 60 give 150, and 200 and 300 give 250.
TEST(DecorTableTest, GapIsHalfHeightsAtLeast150PlusARandomPartBelowHalfOfIt) {
    struct Case {
        const char* name;
        float previous; // negative: no piece before
        float upcoming;
        float lo; // the gap without its random part
    };
    const Case cases[] = {
        {"first piece", -1, 100, 50},
        {"two small pieces", 40, 60, 150},
        {"two big pieces", 200, 300, 250},
        {"a first piece under 4 units high", -1, 3, 1.5f},
        {"a first piece of no height", -1, 0, 0},
    };
    GameRandom random(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The random part takes whole values from 0 to spread minus 1. With a fixed part of 250
        // the spread is 125, so gaps run 250 to 374. Below a fixed part of 2 the spread is 0 and
        // the gap never varies.
        const float spread = std::floor(c.lo / 2);
        float smallest = 1e9f;
        float largest = -1;
        // With seed 99, the 500 draws are expected to reach both ends of each range, so the
        // smallest and largest seen are the exact bounds.
        for (int i = 0; i < 500; ++i) {
            const float gap = DecorTable::gap(c.previous, c.upcoming, random);
            smallest = std::min(smallest, gap);
            largest = std::max(largest, gap);
        }
        EXPECT_FLOAT_EQ(smallest, c.lo);
        if (spread > 0) {
            EXPECT_FLOAT_EQ(largest, c.lo + spread - 1);
        } else {
            EXPECT_FLOAT_EQ(largest, c.lo);
        }
    }
}

TEST(DecorTableTest, NeverTwoBigPlanetsInARow) {
    GameRandom random(5);
    const DecorTable::Theme& space = DecorTable::forMapTheme(6);
    // The previous type starts at 0, as when no piece has come yet.
    int previous = 0;
    int planets = 0;
    for (int i = 0; i < 1000; ++i) {
        const int type = DecorTable::pick(space, previous, random);
        ASSERT_FALSE(DecorTable::isBigPlanet(previous) && DecorTable::isBigPlanet(type)) << "pick " << i;
        // Every pick must be one of the types listed in the space theme's table.
        ASSERT_NE(std::find(space.types, space.types + space.count, type), space.types + space.count);
        planets += DecorTable::isBigPlanet(type) ? 1 : 0;
        previous = type;
    }
    EXPECT_GT(planets, 100); // they still come, a little less than 5 in 19
    // A theme outside the catalogue draws from the sea of theme 0.
    EXPECT_EQ(&DecorTable::forMapTheme(7), &DecorTable::forMapTheme(0));
    EXPECT_EQ(&DecorTable::forMapTheme(-1), &DecorTable::forMapTheme(0));
}

class SceneryTest : public RunFixture {
protected:
    // Sets the current theme through one character of the map theme, then starts a run; mapTheme
    // must lie in 0..6 to index kCharacterOfTheme.
    Game* runInTheme(int mapTheme) {
        ThemeManager::getInstance()->setCurrentTheme(kCharacterOfTheme[mapTheme]);
        return freshRun();
    }
    // Counts pieces whose type lies between first and last, both included. Calls here rely on the
    // cloud types, and the ripple types, being consecutive values.
    static int count(const std::vector<DecorObject*>& pieces, int first, int last) {
        return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [&](DecorObject* piece) {
            return piece->getDecorType() >= first && piece->getDecorType() <= last;
        }));
    }
    // Only DecorObject children of the speed-line type are counted, and each must sit at the
    // speed-line z order. Other children of the batch are passed over.
    static int speedLinesIn(gale::Node* batch) {
        int lines = 0;
        for (gale::Node* child : batch->getChildren()) {
            auto* piece = dynamic_cast<DecorObject*>(child);
            if (piece != nullptr && piece->getDecorType() == kDecorSpeedLine) {
                EXPECT_EQ(piece->getLocalZOrder(), CloudManager::kSpeedLineZ);
                ++lines;
            }
        }
        return lines;
    }
};

TEST_F(SceneryTest, StartSceneryByThemeAndTheFirstPieceAfterTheFirstGap) {
    struct Case {
        int theme;
        int clouds;
        int ripples;
    };
    // Themes 0, 1 and 5 start with three clouds and two ripples, theme 2 with clouds only, and
    // themes 3, 4 and 6 with nothing.
    const Case cases[] = {{0, 3, 2}, {1, 3, 2}, {2, 3, 0}, {3, 0, 0}, {4, 0, 0}, {5, 3, 2}, {6, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        Game* game = runInTheme(c.theme);
        CloudManager* scenery = game->getCloudManager();
        ASSERT_NE(scenery, nullptr);
        // A reference to the manager's own list, so the later updates show through it; `before`
        // keeps only its size.
        const std::vector<DecorObject*>& active = scenery->getActive();
        EXPECT_EQ(count(active, kDecorCloud1, kDecorCloud4), c.clouds);
        EXPECT_EQ(count(active, kDecorRipple1, kDecorRipple2), c.ripples);
        EXPECT_EQ(static_cast<int>(active.size()), c.clouds + c.ripples);
        // The upcoming piece waits hidden; it comes into view once the distance passes the first gap.
        DecorObject* upcoming = scenery->getUpcoming();
        ASSERT_NE(upcoming, nullptr);
        EXPECT_FALSE(upcoming->isVisible());
        const float first = scenery->getNextDecorDistance();
        // With no piece before it, the first gap's fixed part is half the upcoming piece's height,
        // so the distance is at least that.
        EXPECT_GE(first, upcoming->getHeight() / 2);
        Strell* strell = game->getStrell();
        // At exactly the first gap the piece is not yet placed; the distance must pass it by at
        // least 1.
        strell->setDistance(first);
        const std::size_t before = active.size();
        scenery->update(0);
        const auto contains = [&](DecorObject* piece) {
            return std::find(active.begin(), active.end(), piece) != active.end();
        };
        EXPECT_FALSE(contains(upcoming));
        strell->setDistance(first + 1);
        scenery->update(0);
        EXPECT_TRUE(contains(upcoming));
        EXPECT_TRUE(upcoming->isVisible());
        // A placed piece starts with its centre half its height below 0.
        EXPECT_FLOAT_EQ(upcoming->getPositionY(), -upcoming->getHeight() / 2);
        // A cloud comes with it on the themes with clouds (the first at any distance above 0).
        EXPECT_EQ(active.size() - before, c.clouds > 0 ? 2u : 1u);
    }
}

TEST_F(SceneryTest, EachThemeSheetHasItsPiecesAndUnknownTypesGiveNone) {
    for (int theme = 0; theme < ThemeManager::kMapThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        Game* game = runInTheme(theme);
        const DecorTable::Theme& table = DecorTable::forMapTheme(theme);
        std::vector<int> types(table.types, table.types + table.count);
        // Cloud pieces belong only to the themes whose table enables clouds; speed lines come on
        // every theme.
        if (table.clouds) {
            types.insert(types.end(), {kDecorCloud1, kDecorCloud2, kDecorCloud3, kDecorCloud4});
        }
        types.push_back(kDecorSpeedLine);
        for (int type : types) {
            SCOPED_TRACE(type);
            DecorObject* piece = DecorObject::create(static_cast<kDecorObjectType>(type), *game);
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->getDecorType(), type);
            const float content = piece->getContentSize().height;
            // Deep-space pieces are drawn at twice their frame height and big planets at 1.6
            // times, so a frame 100 high gives 200 or 160.
            const float factor = DecorTable::isDeepSpace(type) ? 2.0f : DecorTable::isBigPlanet(type) ? 1.6f : 1.0f;
            EXPECT_FLOAT_EQ(piece->getHeight(), content * factor);
        }
    }
    // Unknown types, and a piece whose frame is not in the loaded sheet (a planet by the sea).
    Game* game = runInTheme(0);
    for (int type : {-1, 0, 2, 61, 1000, static_cast<int>(kDecorBigPlanet1)}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(DecorObject::create(static_cast<kDecorObjectType>(type), *game), nullptr);
    }
}

TEST_F(SceneryTest, PiecesBackFromThePoolKeepTheirOneCopyOfTheirActions) {
    struct Case {
        int theme;
        kDecorObjectType type;
        int actions;
        bool drifts; // a reset draws a new drift or angle (x is the caller's here)
    };
    const Case cases[] = {{6, kDecorBigPlanet1, 1, false}, {6, kDecorRocketZ, 1, true}, {0, kDecorWhale, 1, true},
                          {0, kDecorShip, 1, true},        {5, kDecorPirateShip, 0, true}, {6, kDecorMeteor1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Game* game = runInTheme(c.theme);
        game->getStrell()->setState(Strell::STOPPED); // nothing else moves
        CloudManager* scenery = game->getCloudManager();
        // Placed 1000 above the visible top, so the next update counts the piece as gone and moves
        // it to the pool.
        const float above = LayoutUtil::visibleTop() + 1000;
        DecorObject* piece = scenery->place(c.type, 400, above);
        ASSERT_NE(piece, nullptr);
        // The whale's pause is noted once, and after ten reuses it must be unchanged.
        const float pause = c.type == kDecorWhale ? static_cast<Whale*>(piece)->getPause() : 0;
        int redrawn = 0; // resets that changed its drift or angle
        for (int i = 0; i < 10; ++i) {
            const float speedX = piece->getSpeedX();
            const float rotation = piece->getRotation();
            scenery->update(0);
            ASSERT_NE(std::find(scenery->getPool().begin(), scenery->getPool().end(), piece), scenery->getPool().end());
            // Placing the same type again takes the pooled piece back, the same object, rather
            // than making a new one.
            ASSERT_EQ(scenery->place(c.type, piece->getPositionX(), above), piece);
            // A reset counts as redrawn when it changed either the horizontal speed or the
            // rotation.
            redrawn += piece->getSpeedX() != speedX || piece->getRotation() != rotation ? 1 : 0;
        }
        // After ten reuses the piece still runs only the actions of one fresh piece: one for
        // planets, rockets, whales and ships, none for pirate ships and meteors.
        EXPECT_EQ(piece->getNumberOfRunningActions(), c.actions);
        EXPECT_EQ(redrawn > 0, c.drifts);
        if (c.type == kDecorWhale) {
            EXPECT_FLOAT_EQ(static_cast<Whale*>(piece)->getPause(), pause);
        }
        if (c.type == kDecorBigPlanet1) {
            // One copy of the turn: 20 degrees in 4 s, however often it came back.
            const float rotation = piece->getRotation();
            // 20 degrees in 4 s is 5 degrees a second; a second copy of the turn would double it
            // to about 40.
            stepSeconds(4.0f);
            EXPECT_NEAR(piece->getRotation() - rotation, 20.0f, 0.5f);
        }
    }
}

TEST_F(SceneryTest, PiecesComeOneAtATimeSpacedByTheirHeightsAndCloudsEvery200To399) {
    for (int theme : {0, 2, 6}) {
        SCOPED_TRACE(theme);
        Game* game = runInTheme(theme);
        Strell* strell = game->getStrell();
        CloudManager* scenery = game->getCloudManager();
        const std::vector<DecorObject*>& active = scenery->getActive();
        float lastPiece = -1;
        float lastCloud = -1;
        DecorObject* previous = nullptr;
        int pieces = 0;
        // The distance moves in steps of 10, which is why each spacing check below allows 10
        // either way.
        for (float d = 0; d < 20000; d += 10) {
            strell->setDistance(d);
            // Copied by value, so the pieces the update adds can be told apart from those already
            // there.
            const std::vector<DecorObject*> before = active;
            DecorObject* upcoming = scenery->getUpcoming();
            // The previous piece's height and type are read before the update, which may place the
            // next piece.
            const float previousHeight = previous != nullptr ? previous->getHeight() : 0;
            const int previousType = previous != nullptr ? previous->getDecorType() : 0;
            scenery->update(0);
            int clouds = 0;
            int others = 0;
            for (DecorObject* piece : active) {
                if (std::find(before.begin(), before.end(), piece) != before.end()) {
                    continue;
                }
                // Types up to kDecorCloud4 are taken as clouds, which relies on the cloud types
                // being the lowest values.
                if (piece->getDecorType() <= kDecorCloud4) {
                    ++clouds;
                    if (lastCloud >= 0) {
                        EXPECT_GE(d - lastCloud, 200 - 10);
                        EXPECT_LT(d - lastCloud, 400 + 10);
                    }
                    lastCloud = d;
                } else {
                    ++others;
                    ASSERT_EQ(piece, upcoming);
                    if (lastPiece >= 0) {
                        // The same bound the gap rule uses, and the random part stays below half
                        // of it. With heights 200 and 300 the fixed part is 250, so the spacing
                        // must fall between 240 and 385.
                        const float least = std::max(150.0f, (previousHeight + upcoming->getHeight()) / 2);
                        EXPECT_GE(d - lastPiece, least - 10);
                        EXPECT_LT(d - lastPiece, least * 1.5f + 10);
                    }
                    EXPECT_FALSE(DecorTable::isBigPlanet(previousType) && DecorTable::isBigPlanet(upcoming->getDecorType()));
                    lastPiece = d;
                    previous = upcoming;
                    ++pieces;
                }
            }
            EXPECT_LE(clouds, 1);
            EXPECT_LE(others, 1);
            if (theme == 6) {
                EXPECT_EQ(clouds, 0);
            }
            // Everything moves off the top at a brisk pace, so the pool fills and is reused.
            for (DecorObject* piece : active) {
                // Pieces climb 40 for every 10 of distance, so they leave the top quickly and
                // return to the pool for reuse.
                piece->setPositionY(piece->getPositionY() + 40);
            }
        }
        EXPECT_GT(pieces, 20);
        EXPECT_FALSE(scenery->getPool().empty());
    }
}

TEST_F(SceneryTest, ARushAddsFortySpeedLinesThatLeaveTheSceneSoonAfter) {
    Game* game = runInTheme(0);
    gale::SpriteBatchNode* batch = game->getDecorBatch();
    const auto walkUpright = [&](float seconds) {
        // Sixty steps a second; the rotation is set back to 0 before each step to keep the figure
        // upright.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            game->getStrell()->setRotation(0);
            step();
        }
    };
    walkUpright(2.0f); // past the entry drop
    for (int rush = 0; rush < 2; ++rush) {
        SCOPED_TRACE(rush);
        EXPECT_EQ(speedLinesIn(batch), 0);
        // Made ahead for the first rush, kept for the next once they have left.
        EXPECT_EQ(game->getCloudManager()->getSpareCount(kDecorSpeedLine), CloudManager::kSpeedLines);
        const std::size_t made = game->getCloudManager()->getMadeCount();
        game->startRush();
        EXPECT_EQ(speedLinesIn(batch), CloudManager::kSpeedLines);
        EXPECT_EQ(game->getCloudManager()->getSpareCount(kDecorSpeedLine), 0u);
        EXPECT_EQ(game->getCloudManager()->getMadeCount(), made + CloudManager::kSpeedLines);
        // The rush time plus 2 seconds more, which is enough for every line to have left.
        walkUpright(Strell::kRushTime + 2.0f);
        EXPECT_EQ(speedLinesIn(batch), 0);
        EXPECT_EQ(count(game->getCloudManager()->getActive(), kDecorSpeedLine, kDecorSpeedLine), 0);
        // Speed lines go neither to the active list nor to the general pool. They come back as
        // spares, which the next round checks.
        EXPECT_EQ(count(game->getCloudManager()->getPool(), kDecorSpeedLine, kDecorSpeedLine), 0);
    }
}

TEST_F(SceneryTest, WithTheFigureStillOnlyOwnMotionRemains) {
    struct Piece {
        int theme;
        kDecorObjectType type;
    };
    const Piece pieces[] = {{0, kDecorCloud2}, {0, kDecorShip}, {0, kDecorRipple1},
                            {6, kDecorMeteor2}, {6, kDecorRocketR}, {6, kDecorSpeedLine}};
    // Three states in which the figure does not move, so no piece takes on any of its motion.
    const int states[] = {Strell::STOPPED, Strell::ELECTROCUTED, Strell::FALLING};
    for (const Piece& p : pieces) {
        Game* game = runInTheme(p.theme);
        DecorObject* piece = game->getCloudManager()->place(p.type, 400, 300);
        ASSERT_NE(piece, nullptr);
        // Only meteors, rockets and speed lines have a vertical speed of their own; clouds, ships
        // and ripples must stay at the same height.
        float ownY = 0;
        if (p.type == kDecorMeteor2) {
            ownY = static_cast<Meteor*>(piece)->getSpeedY();
        } else if (p.type == kDecorRocketR) {
            ownY = static_cast<Rocket*>(piece)->getSpeedY();
        } else if (p.type == kDecorSpeedLine) {
            ownY = SpeedLine::kOwnSpeed;
        }
        for (int state : states) {
            SCOPED_TRACE(testing::Message() << "type " << p.type << ", state " << state);
            game->getStrell()->setState(state);
            const gale::Vec2 start = piece->getPosition();
            // Half a second moves a piece by half its speeds; a horizontal speed of 20 moves it
            // 10.
            piece->update(0.5f);
            EXPECT_NEAR(piece->getPositionX() - start.x, piece->getSpeedX() * 0.5f, 1e-3);
            EXPECT_NEAR(piece->getPositionY() - start.y, ownY * 0.5f, 1e-3);
        }
    }
}

// A piece made ahead (as the manager makes its spares) draws nothing and runs nothing until it
// begins, and is then what a piece made at placement is, with the same random numbers drawn: every
// type of every theme.
TEST_F(SceneryTest, APieceMadeAheadIsANewOneOnceBegun) {
    for (int theme = 0; theme < ThemeManager::kMapThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        Game* game = runInTheme(theme);
        GameRandom& random = game->getRandom();
        const DecorTable::Theme& table = DecorTable::forMapTheme(theme);
        std::vector<int> types(table.types, table.types + table.count);
        if (table.clouds) {
            // Only the first and last cloud types are tried here.
            types.insert(types.end(), {kDecorCloud1, kDecorCloud4});
        }
        types.push_back(kDecorSpeedLine);
        for (int type : types) {
            SCOPED_TRACE(type);
            const auto decorType = static_cast<kDecorObjectType>(type);
            // Each create starts from the same seed, so the numbers each one draws can be
            // compared.
            random.seed(11);
            const int first = random.rand();
            random.seed(11);
            // Held by RefPtr, since neither piece is added to the scene.
            gale::RefPtr<DecorObject> placed(DecorObject::create(decorType, *game));
            ASSERT_NE(placed, nullptr);
            // The first value after the pieces' own draws: whatever number a placed piece takes,
            // this is what follows it.
            const int afterPlaced = random.rand();

            random.seed(11);
            gale::RefPtr<DecorObject> ahead(DecorObject::create(decorType, *game, false));
            ASSERT_NE(ahead, nullptr);
            // Making a piece ahead draws nothing, so the first value of the seed is still next.
            EXPECT_EQ(random.rand(), first);
            EXPECT_EQ(ahead->getNumberOfRunningActions(), 0);
            random.seed(11);
            // begin must draw exactly as many numbers as a placed piece does, leaving the same
            // value next.
            ahead->begin();
            EXPECT_EQ(random.rand(), afterPlaced);
            EXPECT_EQ(describe(ahead.get()), describe(placed.get()));
            EXPECT_EQ(ahead->getSpeedX(), placed->getSpeedX());
            if (auto* whale = dynamic_cast<Whale*>(ahead.get())) {
                EXPECT_EQ(whale->getPause(), static_cast<Whale*>(placed.get())->getPause());
            }
        }
    }
}

} // namespace
} // namespace game::test
