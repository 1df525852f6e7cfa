/*
 * Checks how a node works with the director's scheduler and action manager and how it holds its GL
 * program state. Each test uses a scene run by the director and advanced by a FrameDriver in 0.1 s
 * frames. Actions and timers registered on a node outside the running scene wait until it is
 * added. Removing the node without cleanup pauses them, and removing it with cleanup stops them
 * for good. Ticker logs the dt of each update call and counts each call of its timer selector.
 */
#include "scene/Node.h"

#include "Recording.h"
#include "core/Scheduler.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionManager.h"
#include "support/FrameDriver.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::RecordingNode;
using test::RecordingScene;
using test::SceneFixture;

// A node that counts its per-frame updates and its timed callback.
class Ticker : public Node {
public:
    // The node is autoreleased, so the current pool frees it unless a parent or the test retains
    // it.
    static Ticker* create() {
        auto* node = new Ticker();
        node->autorelease();
        return node;
    }
    // The dt is logged before Node::update runs.
    void update(float dt) override {
        updates.push_back(dt);
        Node::update(dt);
    }
    void tick(float) { ++ticks; }

    std::vector<float> updates;
    int ticks = 0;
};

// The member function is cast to the scheduler's selector type so that schedule, scheduleOnce and
// unschedule can take it.
const SEL_SCHEDULE kTick = static_cast<SEL_SCHEDULE>(&Ticker::tick);

class NodeHooksTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        scene = RecordingScene::create("scene", nullptr);
        Director::getInstance()->runWithScene(scene);
        // One frame is stepped right after runWithScene, so every test starts after the scene's
        // first frame.
        driver.step();
    }

    // Each step advances 0.1 s.
    test::FrameDriver driver{0.1f};
    RecordingScene* scene = nullptr;
};

TEST_F(NodeHooksTest, ActionsOnADetachedNodeWaitUntilItIsEntered) {
    RecordingNode* node = RecordingNode::create("node", nullptr);
    int fired = 0;
    // The callback fires only after the 0.15 s delay has passed in frames where the node is
    // running.
    Action* action = node->runAction(Sequence::create(DelayTime::create(0.15f), CallFunc::create([&] { ++fired; })));
    action->setTag(3);
    node->runAction(DelayTime::create(10.0f))->setTag(4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    EXPECT_EQ(node->getActionByTag(3), action);
    // Five frames pass while the node is detached, and its actions do not advance.
    driver.step(5);
    EXPECT_EQ(fired, 0);

    scene->addChild(node);
    // Three running frames cover more than 0.15 s. The finished sequence is then removed, which
    // leaves only the tag-4 delay.
    driver.step(3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // Stopping by tag, by pointer and all.
    node->runAction(DelayTime::create(10.0f))->setTag(5);
    node->stopActionByTag(4);
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    // Stopping by pointer removes the tag-5 delay; the tag-4 delay was already stopped by tag.
    node->stopAction(node->getActionByTag(5));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(DelayTime::create(10.0f));
    node->runAction(DelayTime::create(10.0f));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(NodeHooksTest, UpdatesAndTimersPauseOnExitResumeOnEnterAndStopOnCleanup) {
    Ticker* node = Ticker::create();
    // The extra retain keeps the node alive while it is out of the scene between removeChild and
    // addChild.
    node->retain();
    node->scheduleUpdate();
    // An interval of zero runs the timer on every frame.
    node->schedule(kTick, 0.0f);
    driver.step(3);
    EXPECT_TRUE(node->updates.empty()) << "a detached node starts paused";

    scene->addChild(node);
    driver.step(2);
    EXPECT_EQ(node->updates.size(), 2u);
    const int ticksWhenRunning = node->ticks;
    EXPECT_GT(ticksWhenRunning, 0);

    // Removing without cleanup only pauses: no updates and no ticks for three frames.
    scene->removeChild(node, false);
    driver.step(3);
    EXPECT_EQ(node->updates.size(), 2u);
    EXPECT_EQ(node->ticks, ticksWhenRunning);

    scene->addChild(node);
    driver.step(2);
    EXPECT_EQ(node->updates.size(), 4u);
    EXPECT_GT(node->ticks, ticksWhenRunning);

    // Removing with cleanup unschedules both the update and the timer, so adding the node again
    // does not bring them back.
    scene->removeChild(node, true);
    scene->addChild(node);
    const int ticksAtCleanup = node->ticks;
    driver.step(3);
    EXPECT_EQ(node->updates.size(), 4u);
    EXPECT_EQ(node->ticks, ticksAtCleanup);
    node->release();
}

TEST_F(NodeHooksTest, ScheduleOnceUnscheduleAndUnscheduleUpdate) {
    Ticker* node = Ticker::create();
    scene->addChild(node);
    // Fires once, 0.25 s after scheduling, across ten 0.1 s frames.
    node->scheduleOnce(kTick, 0.25f);
    node->scheduleUpdateWithPriority(-1);
    driver.step(10);
    EXPECT_EQ(node->ticks, 1);
    EXPECT_EQ(node->updates.size(), 10u);

    node->unscheduleUpdate();
    // The arguments are the interval, the repeat count and the delay; the timer is then
    // unscheduled after two frames.
    node->schedule(kTick, 0.0f, 100, 0.0f);
    driver.step(2);
    node->unschedule(kTick);
    const int ticks = node->ticks;
    driver.step(2);
    EXPECT_EQ(node->ticks, ticks);
    EXPECT_EQ(node->updates.size(), 10u);
}

TEST_F(NodeHooksTest, ANodeDestroyedWithTimersLeavesNoCallbackBehind) {
    Ticker* node = Ticker::create();
    scene->addChild(node);
    node->scheduleUpdate();
    node->schedule(kTick, 0.0f);
    driver.step();
    // Removed without cleanup and owned by nobody: it dies with its update and timer registered,
    // paused. A new object at the same address would resume them; resuming the old key stands in.
    void* address = node;
    scene->removeChild(node, false);
    Director::getInstance()->getScheduler()->resumeTarget(address);
    driver.step(3); // would call into the freed node
    // The test passes when the three frames above complete.
    SUCCEED();
}

TEST_F(NodeHooksTest, ChangingManagersMovesNothingAndDropsTheOldRegistrations) {
    Ticker* node = Ticker::create();
    scene->addChild(node);
    node->scheduleUpdate();
    node->runAction(DelayTime::create(10.0f));

    auto* scheduler = new Scheduler();
    auto* manager = new ActionManager();
    // Switching schedulers does not carry the node's registered update over, and switching
    // managers drops the running delay from the director's manager.
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    // A null scheduler is ignored; the node keeps the one set before.
    node->setScheduler(nullptr);
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node), 0u);
    driver.step(2);
    // No updates arrive, because the new scheduler is advanced only by its own update call below.
    EXPECT_TRUE(node->updates.empty());

    node->scheduleUpdate();
    node->runAction(DelayTime::create(10.0f));
    // A single 0.5 s update of the new scheduler produces exactly one node update.
    scheduler->update(0.5f);
    EXPECT_EQ(node->updates.size(), 1u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // The node still holds both; it goes before them.
    scene->removeAllChildren();
    scheduler->release();
    manager->release();
}

TEST_F(NodeHooksTest, ANodeRetainsItsProgramState) {
    RecordingNode* node = RecordingNode::create("node", nullptr);
    EXPECT_EQ(node->getGLProgram(), nullptr);

    auto* state = new GLProgramState();
    node->setGLProgramState(state);
    // Setting the same state twice retains it once, so its count is the creator's reference plus
    // the node's.
    node->setGLProgramState(state);
    EXPECT_EQ(state->getReferenceCount(), 2u);

    // A program switches to its shared state, once; the old state is let go.
    auto* program = new GLProgram();
    // Setting a program replaces the node's state with a shared one and releases the old state
    // back to 1.
    node->setGLProgram(program);
    GLProgramState* shared = node->getGLProgramState();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(node->getGLProgram(), program);
    EXPECT_EQ(state->getReferenceCount(), 1u);
    // Setting the same program again keeps the same shared state, and that state's count does not
    // grow.
    node->setGLProgram(program);
    EXPECT_EQ(node->getGLProgramState(), shared);
    EXPECT_EQ(shared->getReferenceCount(), 2u);

    // Switching back to the first state retains it again; the node then leaves the scene, and the
    // frame's pool frees it.
    node->setGLProgramState(state);
    scene->addChild(node);
    scene->removeChild(node);
    driver.step(); // the node dies with the frame's pool
    EXPECT_EQ(state->getReferenceCount(), 1u);
    state->release();
    // The state cache is destroyed before the program is released.
    GLProgramStateCache::destroyInstance();
    program->release();
}

} // namespace
} // namespace gale
