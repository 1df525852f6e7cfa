#include "scene/sprites/Animate.h"

#include "core/FileUtils.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "scene/ActionManager.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "support/DirectorGLTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace gale {
namespace {

/// A sprite that records every frame it is given.
class RecordingSprite : public Sprite {
public:
    static RecordingSprite* create(SpriteFrame* frame) {
        auto* sprite = new (std::nothrow) RecordingSprite();
        sprite->initWithSpriteFrame(frame);
        sprite->autorelease();
        return sprite;
    }
    void setSpriteFrame(SpriteFrame* frame) override {
        shown.push_back(frame);
        Sprite::setSpriteFrame(frame);
    }
    using Sprite::setSpriteFrame;

    std::vector<SpriteFrame*> shown;
};

// Frames A to D come from the fixture sheets (each a different rect or texture); the sprite starts on
// a fifth frame, `start`.
class AnimateTest : public test::DirectorGLTest {
protected:
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FileUtils::getInstance()->setSearchPaths(
            {std::filesystem::absolute(test::fixturePath("sheets")).string() + "/"});
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        for (const char* sheet : {"sheet0.plist", "sheet1.plist", "sheet2.plist"}) {
            cache->addSpriteFramesWithFile(sheet);
        }
        for (const char* name : {"red.png", "green.png", "blue.png", "plain2.png"}) {
            frames.push_back(cache->getSpriteFrameByName(name));
            ASSERT_NE(frames.back(), nullptr);
        }
        start = cache->getSpriteFrameByName("shared.png");
        sprite = RecordingSprite::create(start);
        sprite->retain();
        // Stepped by hand outside any tree: it hears and sends through the director's services.
        sprite->setSceneContext(Director::getInstance()->getSceneContext());
        sprite->shown.clear();
        manager = Director::getInstance()->getActionManager();
    }
    void TearDown() override {
        if (sprite) {
            manager->removeAllActionsFromTarget(sprite);
            sprite->release();
        }
        test::DirectorGLTest::TearDown();
    }

    /// One unit per frame unless `units` says otherwise; `infos` gives frames user information.
    Animation* animationOf(float delayPerUnit, unsigned int loops, std::vector<float> units = {},
                           std::vector<ValueMap> infos = {}) {
        Vector<AnimationFrame*> list;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            list.pushBack(AnimationFrame::create(frames[i], i < units.size() ? units[i] : 1.0f,
                                                 i < infos.size() ? infos[i] : ValueMap()));
        }
        return Animation::create(list, delayPerUnit, loops);
    }
    /// Index into `frames` of what the sprite shows, -1 for the start frame, -2 for anything else.
    int displayed() const {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (sprite->isFrameDisplayed(frames[i])) {
                return static_cast<int>(i);
            }
        }
        return sprite->isFrameDisplayed(start) ? -1 : -2;
    }
    std::vector<int> shownSince(std::size_t from) const {
        std::vector<int> indices;
        for (std::size_t i = from; i < sprite->shown.size(); ++i) {
            int index = -1;
            for (std::size_t f = 0; f < frames.size(); ++f) {
                if (frames[f] == sprite->shown[i]) {
                    index = static_cast<int>(f);
                }
            }
            indices.push_back(index);
        }
        return indices;
    }

    /// Starts the action on the sprite through the action manager.
    void run(Animate* animate) {
        animate->setTag(1);
        manager->addAction(animate, sprite, false);
    }
    bool running() const { return manager->getActionByTag(1, sprite) != nullptr; }

    std::vector<SpriteFrame*> frames;
    SpriteFrame* start = nullptr;
    RecordingSprite* sprite = nullptr;
    ActionManager* manager = nullptr;
};

TEST_F(AnimateTest, SplitTimesPickTheFramesAndLoopsWrap) {
    Animate* animate = Animate::create(animationOf(0.1f, 2));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    run(animate);

    // Progress 0.25 per frame in each of the two passes.
    struct Step {
        const char* name;
        float dt;
        std::vector<int> shown; // frames set during the step, in order
    };
    const Step steps[] = {
        {"first step shows frame 0", 0.5f, {0}},
        {"before the next split", 0.05f, {}},
        {"split 0.25", 0.05f, {1}},
        {"split 0.5", 0.1f, {2}},
        {"split 0.75", 0.1f, {3}},
        {"second pass wraps to frame 0", 0.1f, {0}},
        {"two splits in one step", 0.2f, {1, 2}},
        {"the end shows the rest", 0.25f, {3}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::size_t before = sprite->shown.size();
        manager->update(s.dt);
        EXPECT_EQ(shownSince(before), s.shown);
    }
    EXPECT_FALSE(running());
    EXPECT_EQ(displayed(), 3); // no restore: the last frame stays

    // Frames of 1, 2 and 1 units: the second one holds from 0.25 to 0.75.
    frames.pop_back();
    run(Animate::create(animationOf(1.0f, 1, {1, 2, 1})));
    const float dts[] = {0.0f, 1.0f, 1.99f, 0.02f}; // 4 s: progress 0, .25, .7475, .7525
    const int expected[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        manager->update(dts[i]);
        EXPECT_EQ(displayed(), expected[i]);
    }
}

TEST_F(AnimateTest, TheEarlierFrameComesBackWhenStopped) {
    Animation* animation = animationOf(0.1f, 1);
    animation->setRestoreFrame(true);

    Animate* interrupted = Animate::create(animation);
    run(interrupted);
    manager->update(0.0f);
    manager->update(0.15f);
    EXPECT_EQ(displayed(), 1);
    manager->removeAction(interrupted); // removal alone does not stop it
    interrupted->retain();
    interrupted->stop();
    interrupted->release();
    EXPECT_EQ(displayed(), -1);

    run(Animate::create(animation));
    manager->update(0.0f);
    manager->update(0.35f);
    EXPECT_EQ(displayed(), 3);
    manager->update(0.1f); // done: the manager stops it
    EXPECT_FALSE(running());
    EXPECT_EQ(displayed(), -1);
}

// An action run again on a sprite that shows another frame restores that frame: the frame the action
// keeps is rewritten at each start while the action alone holds it, and made anew while the autorelease
// pool still holds it too.
TEST_F(AnimateTest, ARunAgainRestoresTheFrameShownAtItsStart) {
    Animation* animation = animationOf(0.1f, 1);
    animation->setRestoreFrame(true);
    Animate* animate = Animate::create(animation);
    animate->retain();
    for (const bool drained : {false, true, true}) {
        SCOPED_TRACE(drained);
        const int before = displayed();
        run(animate);
        manager->update(0.0f);
        manager->update(0.15f);
        EXPECT_EQ(displayed(), 1);
        manager->removeAction(animate);
        animate->stop();
        EXPECT_EQ(displayed(), before);
        if (drained) {
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
        sprite->setSpriteFrame(frames[before == 2 ? 3 : 2]); // shown when it starts next
    }
    animate->release();
}

TEST_F(AnimateTest, FramesWithUserInfoSendOneEventEachTimeShown) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<int> received;
    dispatcher->addCustomEventListener(Animate::kFrameDisplayedEventName, [&](EventCustom* event) {
        auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->target, sprite);
        ASSERT_NE(info->userInfo, nullptr);
        received.push_back(info->userInfo->at("n").asInt());
    });

    const std::vector<ValueMap> infos = {{}, {{"n", Value(1)}}, {}, {{"n", Value(3)}}};
    run(Animate::create(animationOf(0.1f, 2, {}, infos)));
    manager->update(0.0f);
    EXPECT_TRUE(received.empty());
    manager->update(0.1f);
    EXPECT_EQ(received, (std::vector<int>{1}));
    manager->update(0.1f);
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(received, (std::vector<int>{1, 3}));
    manager->update(1.0f); // skipping to the end shows frames 1 to 3 of the second pass
    EXPECT_EQ(received, (std::vector<int>{1, 3, 1, 3}));

    // A listener that stops the animation ends its update: the later frames are not set.
    Animate* stoppable = Animate::create(animationOf(0.1f, 1, {}, infos));
    dispatcher->addCustomEventListener(Animate::kFrameDisplayedEventName, [&](EventCustom*) {
        if (stoppable->getTarget()) {
            stoppable->stop();
        }
    });
    run(stoppable);
    const std::size_t before = sprite->shown.size();
    manager->update(0.0f);
    manager->update(1.0f);
    EXPECT_EQ(shownSince(before), (std::vector<int>{0, 1}));
    EXPECT_FALSE(running());
}

TEST_F(AnimateTest, ReverseAndClone) {
    Animation* animation = animationOf(0.1f, 1);
    animation->setRestoreFrame(true);
    Animate* animate = Animate::create(animation);

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), animation->getFrames().at(0));
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    EXPECT_TRUE(copy->getAnimation()->getRestoreFrame());

    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 0.4f);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreFrame());
    EXPECT_NE(reversed->getAnimation()->getFrames().at(0), animation->getFrames().at(3)); // cloned frames
    run(reversed);
    std::vector<int> order;
    manager->update(0.0f);
    order.push_back(displayed());
    for (int i = 0; i < 3; ++i) {
        manager->update(0.1f);
        order.push_back(displayed());
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(AnimateTest, DegenerateAnimationsAndTargets) {
    EXPECT_EQ(Animate::create(nullptr), nullptr);

    Animate* empty = Animate::create(Animation::create());
    EXPECT_EQ(empty->getDuration(), FLT_EPSILON);
    run(empty);
    manager->update(0.0f);
    manager->update(0.1f);
    EXPECT_TRUE(sprite->shown.empty());
    EXPECT_EQ(displayed(), -1);

    // No delay per unit: the splits stay finite, so the frames still come one per split.
    run(Animate::create(animationOf(0.0f, 1)));
    manager->update(0.0f);
    EXPECT_EQ(shownSince(0), (std::vector<int>{0}));
    manager->update(0.1f);
    EXPECT_EQ(shownSince(0), (std::vector<int>{0, 1, 2, 3}));

    // A node that is not a sprite is left alone.
    Node* node = Scene::create();
    Animate* onNode = Animate::create(animationOf(0.1f, 1));
    onNode->retain();
    onNode->startWithTarget(node);
    onNode->update(0.5f);
    onNode->stop();
    onNode->release();
}

} // namespace
} // namespace gale
