// The rope objects against the figure: each kind's hit test by the figure's state, the gust's timing
// and push, the moving box's shuttle, the yellow box's eye and the ice sceneries' snow caps.
#include "play/RunFixture.h"

#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "play/Box.h"
#include "play/Coin.h"
#include "play/GameObject.h"
#include "play/GameObjectManager.h"
#include "play/Wind.h"
#include "support/GameRandom.h"
#include "support/LayoutUtil.h"

#include "scene/ActionManager.h"
#include "scene/particles/ParticleSystemQuad.h"

#include <gtest/gtest.h>

#include <cmath>

namespace game::test {
namespace {

class RopeObjectsTest : public RunFixture {
protected:
    static int particlesOn(gale::Node* layer) {
        int count = 0;
        for (gale::Node* child : layer->getChildren()) {
            count += dynamic_cast<gale::ParticleSystemQuad*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RopeObjectsTest, HitsByKindAndFigureState) {
    struct Case {
        const char* name;
        kGameObjectType type;
        int state; // the figure's state when the object touches it
        int expectedState;
        int coins;     // paid into the wallet
        int particles; // hit effects on the game layer
    };
    const Case cases[] = {
        {"ball under a walking foot", kGameObjectElectricBall, Strell::WALKING, Strell::ELECTROCUTED, 0, 1},
        {"ball under a jump", kGameObjectElectricBall, Strell::JUMPING, Strell::JUMPING, 0, 0},
        {"ball in a rush", kGameObjectElectricBall, Strell::RUSHING, Strell::RUSHING, 0, 0},
        {"red box, walking", kGameObjectRedBox, Strell::WALKING, Strell::FALLING, 0, 1},
        {"yellow box, jumping", kGameObjectYellowBox, Strell::JUMPING, Strell::FALLING, 0, 1},
        {"moving box, walking", kGameObjectMovingBox, Strell::WALKING, Strell::FALLING, 0, 1},
        {"red box in a rush", kGameObjectRedBox, Strell::RUSHING, Strell::RUSHING, 0, 0},
        {"coin, walking", kGameObjectCoin, Strell::WALKING, Strell::WALKING, 1, 0},
        {"coin, jumping", kGameObjectCoin, Strell::JUMPING, Strell::JUMPING, 1, 0},
        {"coin in a rush", kGameObjectCoin, Strell::RUSHING, Strell::RUSHING, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game* game = freshRun();
        Strell* strell = game->getStrell();
        if (c.state == Strell::RUSHING) {
            game->startRush();
        } else {
            strell->setState(c.state);
        }
        const int coins = CoinWallet::getInstance()->getCoins();
        GameObject* object = game->getObjectManager()->obtain(c.type);
        ASSERT_NE(object, nullptr);
        // The ball sits under the foot; the others on the right, where the right pole end is the near one.
        object->setPosition(c.type == kGameObjectElectricBall ? strell->getFootPosition() : strell->getRightPoleEnd());
        object->update(kDt);
        EXPECT_EQ(strell->getState(), c.expectedState);
        EXPECT_EQ(CoinWallet::getInstance()->getCoins() - coins, c.coins);
        EXPECT_EQ(particlesOn(game), c.particles);
    }
}

TEST_F(RopeObjectsTest, AGustWaitsForItsDistanceThenCrossesAndPushesOnce) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    GameObjectManager* objects = game->getObjectManager();
    // It reaches the figure as the figure reaches p: it sets off 400 / |speed| * 150 px before.
    const float triggers[] = {700, 760, 800};
    for (int level = 0; level < 3; ++level) {
        auto* wind = dynamic_cast<Wind*>(objects->obtain(static_cast<kGameObjectType>(level)));
        ASSERT_NE(wind, nullptr);
        wind->setCoursePosition(1000);
        EXPECT_FLOAT_EQ(wind->getTriggerDistance(), triggers[level]);
        const float x = wind->getPositionX();
        wind->update(kDt);
        EXPECT_EQ(wind->getPositionX(), x) << "waits while the figure is short of its distance";
    }
    struct Case {
        const char* name;
        kGameObjectType level;
        bool left;
        float startX;
        float push; // deg/s the figure gets
    };
    const Case cases[] = {{"level 0 from the right", kGameObjectWind0, false, 800 + 130, -80},
                          {"level 2 from the left", kGameObjectWind2, true, -130, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* wind = dynamic_cast<Wind*>(objects->obtain(c.level));
        ASSERT_NE(wind, nullptr);
        wind->setSide(c.left);
        EXPECT_FLOAT_EQ(wind->getPositionX(), c.startX);
        wind->setCoursePosition(400.0f / std::fabs(wind->getSpeed()) * 150.0f); // due at distance 0
        float before = wind->getPositionX();
        for (int i = 0; i < 600 && wind->getState() == Wind::WAITING; ++i) {
            before = wind->getPositionX();
            wind->update(kDt);
        }
        ASSERT_EQ(wind->getState(), Wind::BLOWING);
        const float reach = 110 + 36; // half the gust's width + 36 from the centre
        EXPECT_LE(std::fabs(wind->getPositionX() - 400), reach);
        EXPECT_GT(std::fabs(before - 400), reach);
        EXPECT_FLOAT_EQ(wind->getPositionY(), strell->getPolePosition().y);
        strell->setRotation(0);
        strell->step(kDt);
        EXPECT_NEAR(strell->getRotation(), c.push * kDt, 1e-4);
        strell->setRotation(0);
    }
    step(20); // the gusts' animations play out
    for (GameObject* object : objects->getActive()) {
        if (auto* wind = dynamic_cast<Wind*>(object); wind != nullptr && wind->getState() != Wind::WAITING) {
            EXPECT_TRUE(wind->isFinished());
            EXPECT_FALSE(wind->isVisible());
        }
    }
}

TEST_F(RopeObjectsTest, AMovingBoxShuttlesTwoHundredFortyPixelsEachWay) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    auto* box = dynamic_cast<MovingBox*>(game->getObjectManager()->obtain(kGameObjectMovingBox));
    ASSERT_NE(box, nullptr);
    box->setSide(false);
    EXPECT_FLOAT_EQ(box->getPositionX(), 800 - 140);
    const float v = strell->getSpeed() - strell->getDropSpeed(); // the figure is not stepped: v stays
    for (int frame = 1; frame <= 480; ++frame) {
        const float y = box->getPositionY();
        box->update(kDt);
        if (frame % 240 > 5 && frame % 240 < 235) { // away from the turns
            const float own = frame < 240 ? 60.f : -60.f;
            ASSERT_NEAR((box->getPositionY() - y) / kDt, v + own, 0.05f) << "frame " << frame;
        }
    }
    EXPECT_EQ(strell->getState(), Strell::WALKING);
}

TEST_F(RopeObjectsTest, YellowEyeSitsAwayFromTheRopeAndFollowsThePole) {
    Game* game = freshRun();
    auto* box = dynamic_cast<Box*>(game->getObjectManager()->obtain(kGameObjectYellowBox));
    ASSERT_NE(box, nullptr);
    box->setSide(true);
    EXPECT_FLOAT_EQ(box->getPositionX(), 120);
    EXPECT_FLOAT_EQ(box->getEyeBackground()->getPositionX(), 55 + 10);
    box->setSide(false);
    EXPECT_FLOAT_EQ(box->getPositionX(), 800 - 120);
    EXPECT_FLOAT_EQ(box->getEyeBackground()->getPositionX(), 55 - 10);
    // The pole is above the box and toward the centre: the pupil turns up and to the left.
    box->setPositionY(300);
    box->update(kDt);
    const gale::Vec2 pupil = box->getPupil()->getPosition();
    EXPECT_LT(pupil.x, 24);
    EXPECT_GT(pupil.y, 24);
    EXPECT_NEAR(std::hypot(pupil.x - 24, pupil.y - 24), 9, 1e-3);
}

TEST_F(RopeObjectsTest, BoxesWearSnowCapsInTheIceSceneries) {
    struct Case {
        ThemeType character;
        bool snow;
    };
    // Characters 9 and 8 play the ice sceneries 3 and 4; 1 the default, 5 the universe.
    const Case cases[] = {{1, false}, {9, true}, {8, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        ThemeManager::getInstance()->setCurrentTheme(c.character);
        Game* game = freshRun();
        for (kGameObjectType type : {kGameObjectRedBox, kGameObjectYellowBox}) {
            Box* box = Box::create(type, *game);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->hasSnowCap(), c.snow);
        }
    }
}

TEST_F(RopeObjectsTest, ACoinLeavingTheTopUncollectedIsFinished) {
    Game* game = freshRun();
    GameObject* coin = game->getObjectManager()->obtain(kGameObjectCoin);
    coin->setSide(true);
    coin->setPositionY(LayoutUtil::visibleTop() + 30);
    coin->update(kDt);
    EXPECT_TRUE(coin->isFinished());
    EXPECT_FALSE(static_cast<Coin*>(coin)->isCollected());
}

TEST_F(RopeObjectsTest, PiecesPlacedAgainRunTheirAnimationsAgainOnce) {
    Game* game = freshRun();
    auto runningOnChildren = [](gale::Node* node) {
        std::ptrdiff_t count = 0;
        for (gale::Node* child : node->getChildren()) {
            count += child->getNumberOfRunningActions();
        }
        return count;
    };
    auto* box = dynamic_cast<Box*>(game->getObjectManager()->obtain(kGameObjectYellowBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(runningOnChildren(box), 1); // the eyelid blinks
    box->reset();                         // placed again while it still blinks
    box->reset();
    EXPECT_EQ(runningOnChildren(box), 1);

    GameObject* ball = game->getObjectManager()->obtain(kGameObjectElectricBall);
    ASSERT_NE(ball, nullptr);
    ball->reset();
    EXPECT_EQ(ball->getNumberOfRunningActions(), 1);

    auto* coin = static_cast<Coin*>(game->getObjectManager()->obtain(kGameObjectCoin));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        coin->reset();
        coin->collect();
        EXPECT_EQ(coin->getNumberOfRunningActions(), 1);
        for (int frame = 0; frame < 30; ++frame) { // the sparkle's four frames, then the coin hides
            coin->getActionManager()->update(kDt);
        }
        EXPECT_TRUE(coin->isFinished());
        EXPECT_FALSE(coin->isVisible());
    }
}

// An object made ahead (as the manager makes its spares) draws nothing and runs nothing until its
// first reset, and is then what an object made at placement is, with the same random numbers drawn.
TEST_F(RopeObjectsTest, AnObjectMadeAheadIsANewOneOnceReset) {
    Game* game = freshRun();
    GameRandom& random = game->getRandom();
    for (int type = kGameObjectWind0; type <= kGameObjectCoin; ++type) {
        SCOPED_TRACE(type);
        random.seed(7);
        const int first = random.rand();
        random.seed(7);
        gale::RefPtr<GameObject> placed(GameObject::create(static_cast<kGameObjectType>(type), *game));
        ASSERT_NE(placed, nullptr);
        const int afterPlaced = random.rand();

        random.seed(7);
        gale::RefPtr<GameObject> ahead(GameObject::create(static_cast<kGameObjectType>(type), *game, false));
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(random.rand(), first);
        EXPECT_EQ(describe(ahead.get()).find("actions 1"), std::string::npos);
        random.seed(7);
        ahead->reset();
        EXPECT_EQ(random.rand(), afterPlaced);
        EXPECT_EQ(describe(ahead.get()), describe(placed.get()));
    }
}

} // namespace
} // namespace game::test
