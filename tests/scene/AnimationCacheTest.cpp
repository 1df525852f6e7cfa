/*
 * Checks how Animation adds its frames' delay units into a duration, how Animation and
 * AnimationFrame clones share or copy their parts, and that the AnimationCache singleton can be
 * fetched, queried and destroyed more than once. Each frame here wraps a sprite frame with no
 * texture and a 1 × 1 rect at a rising x. TearDown destroys the cache and clears the current
 * autorelease pool. It then ends the director, if one exists, and destroys the pool manager last.
 */
#include "scene/sprites/Animation.h"

#include "scene/Director.h"
#include "scene/sprites/SpriteFrame.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class AnimationCacheTest : public ::testing::Test {
protected:
    void TearDown() override {
        AnimationCache::destroyInstance();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        // A director, if one exists, gets one more main loop pass after end, before the pool
        // manager is destroyed.
        if (Director* director = Service<Director>::get()) {
            director->end();
            director->mainLoop();
        }
        AutoreleasePoolManager::destroyInstance();
    }

    static SpriteFrame* frame(float x) {
        return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 1, 1), false, Vec2::ZERO, Size(1, 1));
    }
    static Vector<AnimationFrame*> framesOf(std::initializer_list<float> units) {
        Vector<AnimationFrame*> frames;
        float x = 0;
        for (float u : units) {
            // x++ gives each frame its own rect, at x = 0, 1, 2 and so on.
            frames.pushBack(AnimationFrame::create(frame(x++), u, ValueMap()));
        }
        return frames;
    }
};

TEST_F(AnimationCacheTest, DurationsFollowTheDelayUnits) {
    Animation* empty = Animation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_EQ(empty->getDuration(), 0.0f);
    EXPECT_FALSE(empty->getRestoreFrame());

    // Each frame added with addSpriteFrame counts as one unit, so three frames at 0.1 s per unit
    // give 3 units and 0.3 s.
    Animation* built = Animation::create();
    for (int i = 0; i < 3; ++i) {
        built->addSpriteFrame(frame(static_cast<float>(i)));
    }
    built->setDelayPerUnit(0.1f);
    EXPECT_EQ(built->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(built->getDuration(), 0.3f);
    EXPECT_EQ(built->getFrames().at(2)->getDelayUnits(), 1.0f);
    EXPECT_TRUE(built->getFrames().at(2)->getUserInfo().empty());

    const Vector<AnimationFrame*> frames = framesOf({1, 2, 1});
    // Units 1 + 2 + 1 = 4 at 0.5 s each give 2 s; the loop count does not enter the duration.
    Animation* weighted = Animation::create(frames, 0.5f, 3);
    EXPECT_EQ(weighted->getTotalDelayUnits(), 4.0f);
    EXPECT_EQ(weighted->getDuration(), 2.0f);
    EXPECT_EQ(weighted->getLoops(), 3u);
    // Initialising again recomputes the total instead of adding to it.
    weighted->initWithAnimationFrames(frames, 0.5f, 1);
    EXPECT_EQ(weighted->getTotalDelayUnits(), 4.0f);
    // Passing its own frame list back keeps all 3 frames, and the 4 units at 0.25 s give 1 s.
    weighted->initWithAnimationFrames(weighted->getFrames(), 0.25f, 1);
    EXPECT_EQ(weighted->getFrames().size(), 3);
    EXPECT_EQ(weighted->getDuration(), 1.0f);
}

TEST_F(AnimationCacheTest, ClonesShareOrCopyAsDocumented) {
    Vector<AnimationFrame*> frames = framesOf({1, 2});
    Animation* animation = Animation::create(frames, 0.1f, 2);
    animation->setRestoreFrame(true);
    AnimationFrame* first = frames.at(0);
    // The count before cloning shows that the animation clone retains the same frame objects
    // rather than copying them.
    const unsigned int before = first->getReferenceCount();

    Animation* copy = animation->clone();
    EXPECT_EQ(copy->getFrames().at(0), first); // the same frame objects
    EXPECT_EQ(first->getReferenceCount(), before + 1);
    EXPECT_TRUE(copy->getRestoreFrame());
    EXPECT_EQ(copy->getLoops(), 2u);
    EXPECT_EQ(copy->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(copy->getTotalDelayUnits(), 3.0f);

    ValueMap info{{"step", Value(7)}};
    AnimationFrame* tagged = AnimationFrame::create(first->getSpriteFrame(), 2.5f, info);
    info["step"] = Value(8); // the frame holds its own copy
    // Unlike the animation clone, a frame clone makes a new sprite frame with the same pixel rect,
    // keeping the units and user information.
    AnimationFrame* frameCopy = tagged->clone();
    EXPECT_NE(frameCopy->getSpriteFrame(), tagged->getSpriteFrame()); // a new sprite frame
    EXPECT_EQ(frameCopy->getSpriteFrame()->getRectInPixels(), tagged->getSpriteFrame()->getRectInPixels());
    EXPECT_EQ(frameCopy->getDelayUnits(), 2.5f);
    EXPECT_EQ(frameCopy->getUserInfo().at("step").asInt(), 7);
    EXPECT_EQ(tagged->getUserInfo().at("step").asInt(), 7);
}

TEST_F(AnimationCacheTest, TheCacheFindsNothingAndIsDestroyedOnce) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(AnimationCache::getInstance(), cache);
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    EXPECT_EQ(cache->getAnimation(""), nullptr);
    AnimationCache::destroyInstance();
    // A second destroy in a row is allowed, and makeInstance then builds a fresh cache that still
    // finds nothing.
    AnimationCache::destroyInstance();
    EXPECT_EQ(AnimationCache::makeInstance()->getAnimation("walk"), nullptr);
}

} // namespace
} // namespace gale
