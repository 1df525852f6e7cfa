// The rope-object manager on a course of hand-made patterns: where and when objects are placed, a
// pattern at a time; the rush's gap; the per-kind pools; and courses without patterns or objects.
#include "play/RunFixture.h"

#include "play/Box.h"
#include "play/GameObject.h"
#include "play/GameObjectManager.h"

#include "renderer/TextureAtlas.h"
#include "scene/sprites/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace game::test {
namespace {

PatternConfig pattern(float offset, std::vector<float> positions, float tail = 0,
                      kGameObjectType type = kGameObjectCoin, bool left = true) {
    PatternConfig config;
    config.offset = offset;
    float last = 0;
    for (float p : positions) {
        config.objects.push_back({type, p, left});
        last = p;
    }
    config.length = offset + last + tail;
    return config;
}

class GameObjectManagerTest : public RunFixture {
protected:
    void TearDown() override {
        if (_manager != nullptr) {
            _manager->release();
        }
        RunFixture::TearDown();
    }
    /// A manager for the game's run drawing the patterns in order (a null entry draws nothing), then
    /// nothing.
    GameObjectManager* managerFor(Game* game, std::vector<const PatternConfig*> course) {
        if (_manager != nullptr) {
            _manager->release();
        }
        _course = std::move(course);
        _drawn = 0;
        _manager = GameObjectManager::create(*game, [this]() -> const PatternConfig* {
            return _drawn < _course.size() ? _course[_drawn++] : nullptr;
        });
        return _manager;
    }
    static float courseY(Strell* strell, float p) { return strell->getPositionY() - (p - strell->getDistance()); }

    GameObjectManager* _manager = nullptr;
    std::vector<const PatternConfig*> _course;
    std::size_t _drawn = 0;
};

TEST_F(GameObjectManagerTest, PlacesAnObjectOnceItIsBelowTheScreenBottom) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    const float limit = strell->getDistance() + strell->getPositionY();
    const PatternConfig atLimit = pattern(0, {limit});
    const PatternConfig justBelow = pattern(0, {limit - 0.5f});
    GameObjectManager* objects = managerFor(game, {&atLimit});
    objects->spawn();
    EXPECT_TRUE(objects->getActive().empty());

    objects = managerFor(game, {&justBelow});
    objects->spawn();
    ASSERT_EQ(objects->getActive().size(), 1u);
    EXPECT_NEAR(objects->getActive()[0]->getPositionY(), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(objects->getActive()[0]->getPositionX(), 124);
}

TEST_F(GameObjectManagerTest, PlacesOnePatternAFrameAndSkipsEmptyOnesByTheirLength) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    const PatternConfig three = pattern(0, {10, 20, 30}, 70); // length 100
    PatternConfig empty;
    empty.length = 300;
    const PatternConfig one = pattern(40, {5}, 0, kGameObjectRedBox, false);
    GameObjectManager* objects = managerFor(game, {nullptr, &three, &empty, &one});

    objects->spawn(); // no pattern yet: nothing placed, asked again next frame
    EXPECT_TRUE(objects->getActive().empty());
    objects->spawn(); // the whole first pattern is in view
    ASSERT_EQ(objects->getActive().size(), 3u);
    EXPECT_NEAR(objects->getActive()[2]->getPositionY(), courseY(strell, 30), 1e-3f);
    EXPECT_EQ(objects->getBase(), 100);
    objects->spawn(); // the empty pattern takes its length
    EXPECT_EQ(objects->getActive().size(), 3u);
    EXPECT_EQ(objects->getBase(), 400);
    objects->spawn();
    ASSERT_EQ(objects->getActive().size(), 4u);
    EXPECT_NEAR(objects->getActive()[3]->getPositionY(), courseY(strell, 400 + 40 + 5), 1e-3f);
    EXPECT_FLOAT_EQ(objects->getActive()[3]->getPositionX(), 800 - 140);
    objects->spawn(); // the course has run out: nothing more, nothing breaks
    objects->update(kDt);
    EXPECT_EQ(objects->getActive().size(), 4u);
}

TEST_F(GameObjectManagerTest, ARushSuspendsPlacingAndTheCourseResumesTwoHundredAhead) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    step(30);
    const PatternConfig first = pattern(0, {5000}); // drawn, not yet in view
    const PatternConfig after = pattern(30, {20});
    GameObjectManager* objects = managerFor(game, {&first, &after});
    objects->spawn();
    objects->setRush(true);
    objects->spawn();
    EXPECT_TRUE(objects->getActive().empty());
    objects->setRush(false); // the first pattern is dropped
    const float d = strell->getDistance();
    EXPECT_FLOAT_EQ(objects->getBase(), d + 200);
    objects->spawn();
    ASSERT_EQ(objects->getActive().size(), 1u);
    EXPECT_NEAR(objects->getActive()[0]->getPositionY(), courseY(strell, d + 200 + 30 + 20), 1e-3f);
}

// Objects made with the manager wait outside the batches; a placement that finds its pool empty takes
// one, which joins its batch last as a new one would, and only when none is left is one made then.
TEST_F(GameObjectManagerTest, PlacementsWithAnEmptyPoolTakeTheObjectsMadeAhead) {
    Game* game = freshRun();
    GameObjectManager* objects = managerFor(game, {});
    gale::SpriteBatchNode* front = game->getFrontBatch();
    const std::size_t spares = objects->getSpareCount(kGameObjectRedBox);
    ASSERT_GT(spares, 0u);
    const std::size_t children = front->getChildrenCount();
    std::vector<GameObject*> boxes;
    for (std::size_t i = 0; i <= spares; ++i) {
        boxes.push_back(objects->obtain(kGameObjectRedBox));
        ASSERT_NE(boxes.back(), nullptr);
        EXPECT_EQ(front->getChildren().back(), boxes.back());
        EXPECT_EQ(objects->getSpareCount(kGameObjectRedBox), spares - std::min(i + 1, spares));
    }
    EXPECT_EQ(front->getChildrenCount(), children + spares + 1);
    EXPECT_EQ(std::set<GameObject*>(boxes.begin(), boxes.end()).size(), boxes.size());
    EXPECT_GT(objects->getSpareCount(kGameObjectCoin), 0u); // other kinds keep theirs
}

// The batches make room for every object made ahead when the manager is made: placing them all grows
// neither atlas in the middle of a run.
TEST_F(GameObjectManagerTest, PlacingEveryObjectMadeAheadGrowsNoBatch) {
    Game* game = freshRun();
    GameObjectManager* objects = managerFor(game, {});
    const std::int64_t front = game->getFrontBatch()->getTextureAtlas()->getCapacity();
    const std::int64_t back = game->getBackBatch()->getTextureAtlas()->getCapacity();
    std::size_t placed = 0;
    for (int type = kGameObjectWind0; type <= kGameObjectCoin; ++type) {
        const auto kind = static_cast<kGameObjectType>(type);
        while (objects->getSpareCount(kind) > 0) {
            ASSERT_NE(objects->obtain(kind), nullptr);
            ++placed;
        }
    }
    EXPECT_GT(placed, 29u); // more than a batch's first room
    EXPECT_EQ(game->getFrontBatch()->getTextureAtlas()->getCapacity(), front);
    EXPECT_EQ(game->getBackBatch()->getTextureAtlas()->getCapacity(), back);
}

TEST_F(GameObjectManagerTest, PoolsHandBackTheOldestOfTheSameKindResetBeforePlacing) {
    Game* game = freshRun();
    Strell* strell = game->getStrell();
    const PatternConfig boxAhead = pattern(0, {300}, 0, kGameObjectRedBox, true);
    GameObjectManager* objects = managerFor(game, {&boxAhead});
    GameObject* first = objects->obtain(kGameObjectRedBox);
    GameObject* second = objects->obtain(kGameObjectRedBox);
    GameObject* coin = objects->obtain(kGameObjectCoin);
    for (GameObject* box : {first, second}) {
        box->setPosition(400, 1500); // above the screen
    }
    objects->update(0); // pooled; the coin stays; the course's box comes from the pool
    EXPECT_EQ(objects->getPool(kGameObjectCoin).size(), 0u);
    ASSERT_EQ(objects->getPool(kGameObjectRedBox).size(), 1u);
    EXPECT_EQ(objects->getPool(kGameObjectRedBox).front(), second);
    ASSERT_EQ(objects->getActive().size(), 2u);
    EXPECT_EQ(objects->getActive()[0], coin);
    EXPECT_EQ(objects->getActive()[1], first);
    // Reset ran first (it puts a box below the screen), then the course position and side.
    EXPECT_NEAR(first->getPositionY(), courseY(strell, 300), 1e-3f);
    EXPECT_FLOAT_EQ(first->getPositionX(), 140);
    EXPECT_FALSE(first->isFinished());
    // Re-added last: drawn above its siblings of the same z.
    EXPECT_EQ(game->getFrontBatch()->getChildren().back(), first);
    EXPECT_NE(objects->obtain(kGameObjectYellowBox), second); // another kind never takes it
    EXPECT_EQ(objects->obtain(kGameObjectRedBox), second);
}

} // namespace
} // namespace game::test
