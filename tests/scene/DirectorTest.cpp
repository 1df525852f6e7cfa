#include "scene/Director.h"

#include "Recording.h"
#include "core/Scheduler.h"
#include "renderer/RenderPass.h"
#include "renderer/Texture2D.h"
#include "scene/ActionInterval.h"
#include "scene/ApplicationProtocol.h"
#include "support/FrameDriver.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace gale {
namespace {

using test::FrameDriver;
using test::RecordingScene;
using test::SceneFixture;
using test::Trace;

class TestApplication : public ApplicationProtocol {
public:
    // As in a program, the director goes before the application ends the services of its stage.
    ~TestApplication() override {
        if (Director* director = Service<Director>::get()) {
            director->end();
            director->mainLoop();
        }
    }
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(double interval) override { intervals.push_back(interval); }
    std::vector<double> intervals;
};

class DirectorTest : public SceneFixture {
protected:
    RecordingScene* scene(const std::string& label) { return RecordingScene::create(label, &trace); }
    // What was recorded since the last look, then cleared.
    Trace take() { return std::exchange(trace, {}); }
    // What one frame adds to the calls made since the last look.
    Trace frame() {
        driver.step();
        return take();
    }
    // The director, made again when the test has purged it (as a program starting over would).
    Director* director() { return test::makeDirector(); }

    FrameDriver driver{0.5f};
};

TEST_F(DirectorTest, TextureDefaultsComeFromTheConfiguration) {
    // With no "gale.texture.*" keys set, the documented defaults apply when a director starts.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    Director::getInstance()->end();
    Director::getInstance()->mainLoop(); // purged: the next director starts
    director();
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA8888);
}

TEST_F(DirectorTest, FirstSceneIsEnteredBeforeItsFirstFrameIsDrawn) {
    director()->runWithScene(scene("A"));
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(frame(), (Trace{"A:enter", "A:finish", "A:draw"}));
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_EQ(frame(), (Trace{"A:draw"}));
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.5f);
}

TEST_F(DirectorTest, SceneStackTransitions) {
    RecordingScene* a = scene("A");
    director()->runWithScene(a);
    frame();

    // Push: A is exited but not cleaned up.
    director()->pushScene(scene("B"));
    EXPECT_EQ(frame(), (Trace{"A:exitStart", "A:exit", "B:enter", "B:finish", "B:draw"}));
    EXPECT_EQ(director()->getSceneCount(), 2);

    // Pop: B is exited, cleaned up and destroyed; A comes back.
    director()->popScene();
    EXPECT_EQ(frame(), (Trace{"B:exitStart", "B:exit", "B:cleanup", "B:dtor", "A:enter", "A:finish", "A:draw"}));

    // Replace: A goes for good.
    director()->replaceScene(scene("C"));
    EXPECT_EQ(frame(), (Trace{"A:exitStart", "A:exit", "A:cleanup", "A:dtor", "C:enter", "C:finish", "C:draw"}));
    EXPECT_EQ(director()->getSceneCount(), 1);

    // Replace twice in a frame: the first pending scene is cleaned up without an exit.
    RecordingScene* e = scene("E");
    director()->replaceScene(scene("D"));
    director()->replaceScene(e);
    director()->replaceScene(e); // already pending: nothing
    EXPECT_EQ(frame(), (Trace{"D:cleanup", "C:exitStart", "C:exit", "C:cleanup", "C:dtor", "E:enter", "E:finish",
                              "E:draw", "D:dtor"}));
    EXPECT_EQ(director()->getRunningScene(), e);
    EXPECT_EQ(director()->getSceneCount(), 1);
}

TEST_F(DirectorTest, ReplacingAPushedSceneKeepsTheSceneBeneath) {
    RecordingScene* a = scene("A");
    director()->runWithScene(a);
    frame();
    director()->getScheduler()->scheduleUpdate(a, 0, false);
    frame();

    director()->pushScene(scene("B"));
    director()->replaceScene(scene("C"));
    EXPECT_EQ(frame(), (Trace{"B:cleanup", "A:update", "A:exitStart", "A:exit", "C:enter", "C:finish", "C:draw",
                              "B:dtor"}));
    EXPECT_EQ(director()->getSceneCount(), 2);

    // Back to A, whose per-frame update was kept.
    director()->popScene();
    frame();
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_EQ(frame(), (Trace{"A:update", "A:draw"}));
}

TEST_F(DirectorTest, PushAndPopInOneFrameLeaveTheRunningSceneAlone) {
    RecordingScene* a = scene("A");
    director()->runWithScene(a);
    frame();
    director()->pushScene(scene("B"));
    director()->popScene();
    EXPECT_EQ(frame(), (Trace{"A:draw", "B:dtor"}));
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

TEST_F(DirectorTest, ReplaceBeforeTheFirstFrameTakesThePendingPlace) {
    director()->runWithScene(scene("A"));
    director()->replaceScene(scene("C"));
    EXPECT_EQ(director()->getSceneCount(), 1);
    EXPECT_EQ(frame(), (Trace{"A:cleanup", "C:enter", "C:finish", "C:draw", "A:dtor"}));

    // Replace with nothing pending and nothing running behaves as runWithScene.
    director()->end();
    driver.step();
    take();
    TestApplication application;
    director()->replaceScene(scene("R"));
    EXPECT_EQ(application.intervals, (std::vector<double>{1.0 / 60}));
    EXPECT_EQ(frame(), (Trace{"R:enter", "R:finish", "R:draw"}));
}

TEST_F(DirectorTest, PopOfTheLastSceneEndsBeforeAnyFurtherDrawing) {
    director()->runWithScene(scene("A"));
    frame();
    director()->popScene();
    EXPECT_EQ(frame(), (Trace{"A:exit", "A:cleanup", "A:dtor"}));
    EXPECT_EQ(director()->getRunningScene(), nullptr); // a fresh director
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    director()->popScene(); // empty stack: nothing
    EXPECT_EQ(frame(), Trace{});
}

TEST_F(DirectorTest, DeltaTimeStartsAtZeroAndNeverGoesNegative) {
    director()->runWithScene(scene("A"));
    driver.step();
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    driver.stepBy(0.25f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.25f);
    driver.stepBy(-1.0f);
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    driver.stepBy(0.0f);
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
    driver.stepBy(0.125f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.125f);
}

TEST_F(DirectorTest, StoppedAnimationSkipsDrawingAndThePoolClear) {
    director()->runWithScene(scene("A"));
    frame();
    director()->stopAnimation();
    RecordingScene* orphan = scene("orphan"); // autoreleased, owned by nobody
    EXPECT_EQ(frame(), Trace{});
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_TRUE(AutoreleasePoolManager::getInstance()->isObjectInPools(orphan));

    director()->startAnimation();
    EXPECT_EQ(frame(), (Trace{"A:draw", "orphan:dtor"}));
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, AnimationIntervalReachesTheApplication) {
    TestApplication application;
    ASSERT_EQ(ApplicationProtocol::getInstance(), &application);
    director()->runWithScene(scene("A"));
    frame();
    director()->setAnimationInterval(1.0 / 30);
    director()->stopAnimation();
    director()->setAnimationInterval(1.0 / 20); // stopped: stored only
    EXPECT_EQ(application.intervals, (std::vector<double>{1.0 / 60, 1.0 / 30}));
    director()->startAnimation();
    EXPECT_EQ(application.intervals.back(), 1.0 / 20);

    // Paused: 4 frames a second without scheduler updates; resume restores the interval.
    director()->getScheduler()->scheduleUpdate(director()->getRunningScene(), 0, false);
    director()->pause();
    EXPECT_EQ(application.intervals.back(), 0.25);
    EXPECT_EQ(frame(), (Trace{"A:draw"}));
    director()->resume();
    EXPECT_EQ(application.intervals.back(), 1.0 / 20);
    EXPECT_EQ(frame(), (Trace{"A:update", "A:draw"}));
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, EndTearsDownInOrderAndANewDirectorFollows) {
    RecordingScene* a = scene("A");
    director()->runWithScene(a);
    frame();
    director()->pushScene(scene("B"));
    frame();
    // The scheduler is emptied before the running scene leaves.
    bool updatesGoneAtExit = false;
    director()->getScheduler()->scheduleUpdate(director()->getRunningScene(), 0, false);
    director()->getRunningScene()->setOnExitCallback([&] {
        trace.push_back("B:updates?");
        updatesGoneAtExit = true;
    });
    Director* old = director();
    old->end();
    EXPECT_EQ(frame(), (Trace{"B:exit", "B:updates?", "B:cleanup", "A:dtor", "B:dtor"}));
    EXPECT_TRUE(updatesGoneAtExit);

    Director* fresh = director();
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getSceneCount(), 0);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(fresh->getProjection(), Director::Projection::_3D);
}

TEST_F(DirectorTest, EndFreesNodesWhoseActionsArePausedBeneathTheRunningScene) {
    // A node keeps the action manager alive and the manager keeps the node while it has actions:
    // the end must break that loop for nodes no longer in the running scene.
    RecordingScene* a = scene("A");
    a->addChild(test::RecordingNode::create("child", &trace));
    a->getChildren().front()->runAction(DelayTime::create(100.0f));
    director()->runWithScene(a);
    frame();
    director()->pushScene(scene("B"));
    frame();
    director()->end();
    const Trace ending = frame();
    EXPECT_NE(std::find(ending.begin(), ending.end(), "child:dtor"), ending.end());
}

TEST_F(DirectorTest, MatrixStacks) {
    Director* d = director();
    Mat4 t;
    t.translate(1, 2, 3);
    Mat4 s;
    s.m[0] = 2;
    d->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    d->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, t);
    d->multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, s);
    EXPECT_EQ(d->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), t * s);
    EXPECT_EQ(d->makeRenderPass().viewProjection, t * s); // what the renderer is handed
    EXPECT_EQ(d->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), Mat4());
    d->loadMatrix(MatrixStackType::MATRIX_STACK_TEXTURE, s);
    EXPECT_EQ(d->getTextureMatrix(), s);
    d->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(d->getTextureMatrix(), Mat4());

    d->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    EXPECT_EQ(d->getProjectionMatrix(), Mat4());
    d->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION); // the last one stays
    d->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, t);
    EXPECT_EQ(d->getProjectionMatrix(), t);
    d->loadMatrix(static_cast<MatrixStackType>(7), s); // unknown kind: ignored
    EXPECT_EQ(d->getMatrix(static_cast<MatrixStackType>(7)), Mat4()); // reads the model-view top

    d->initMatrixStack();
    EXPECT_EQ(d->getProjectionMatrix(), Mat4());
}

TEST_F(DirectorTest, ModelViewTopFromAVisitIsCopiedOnlyWhenChanged) {
    Director* d = director();
    const auto mv = MatrixStackType::MATRIX_STACK_MODELVIEW;
    Mat4 node;
    node.translate(5, 6, 0);
    const Mat4 original = node;
    Mat4 s;
    s.m[0] = 2;

    d->pushModelViewMatrix(node);
    EXPECT_EQ(&d->getModelViewMatrix(), &node); // referred to, not copied
    d->pushMatrix(mv);
    d->multiplyMatrix(mv, s);
    EXPECT_EQ(d->getModelViewMatrix(), original * s);
    EXPECT_EQ(node, original); // the node's own matrix is never written
    d->popMatrix(mv);
    EXPECT_EQ(d->getMatrix(mv), original);
    d->loadIdentityMatrix(mv);
    EXPECT_EQ(d->getModelViewMatrix(), Mat4());
    EXPECT_EQ(node, original);
    d->popModelViewMatrix();
    EXPECT_EQ(d->getModelViewMatrix(), Mat4());

    // Deeper than any visit so far, then back: each level reads its own matrix.
    std::vector<Mat4> levels(40);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i].translate(static_cast<float>(i), 0, 0);
        d->pushModelViewMatrix(levels[i]);
    }
    for (std::size_t i = levels.size(); i-- > 0;) {
        EXPECT_EQ(&d->getModelViewMatrix(), &levels[i]);
        d->popModelViewMatrix();
    }
    d->popModelViewMatrix(); // the last one stays
    EXPECT_EQ(d->getModelViewMatrix(), Mat4());
}

} // namespace
} // namespace gale
