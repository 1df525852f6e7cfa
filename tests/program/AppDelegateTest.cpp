// The application delegate on the headless GL context: a view of a phone's size is set on the director
// before the launch, as the platform layer does.
#include "app/linux/AppDelegate.h"

#include "app/linux/AdStandInLayer.h"
#include "bridge/DeviceServices.h"
#include "app/linux/RootViewController.h"

#include "dialogs/SettingLayer.h"
#include "play/Game.h"
#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundBackend.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class AppDelegateTest : public gale::test::GLTest {
protected:
    AppDelegateTest() : GLTest(64, 64) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        gale::FileUtilsApple::setResourceRoot(GALE_RESOURCE_DIR);
        gale::FileUtilsApple::setDataDirectory(data.path().string() + "/");
        app = std::make_unique<AppDelegate>();
        gale::test::startDirectorWithGLView(gale::Size(64, 64));
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gale::test::purgeDirector();
            app.reset();
            if (view != nullptr) {
                view->release();
            }
            gale::FileUtils::destroyInstance();
            gale::FileUtilsApple::setDataDirectory("");
            gale::FileUtilsApple::setResourceRoot("");
        }
        GLTest::TearDown();
    }

    /// Launches on a view of `width` x `height` pixels; the first frame is drawn.
    bool launch(float width, float height) {
        view = new gale::test::EndingGLView(width, height);
        gale::Director::getInstance()->setOpenGLView(view);
        const bool launched = app->applicationDidFinishLaunching();
        if (launched) {
            driver.step();
        }
        return launched;
    }

    gale::test::TempDir data;
    gale::test::RecordingSoundBackend sound;
    gale::test::FrameDriver driver;
    std::unique_ptr<AppDelegate> app;
    gale::test::FakeGLView* view = nullptr;
};

TEST_F(AppDelegateTest, TheDesignIs800WideAtTheScreensAspectRatio) {
    ASSERT_TRUE(launch(640, 1136));
    const gale::Size visible = gale::Director::getInstance()->getVisibleSize();
    EXPECT_FLOAT_EQ(visible.width, 800);
    EXPECT_FLOAT_EQ(visible.height, 1420);
    ASSERT_NE(Game::current.get(), nullptr);
}

TEST_F(AppDelegateTest, AViewWithoutASizeFailsTheLaunch) {
    EXPECT_FALSE(launch(0, 0));
    EXPECT_EQ(Game::current.get(), nullptr);
}

TEST_F(AppDelegateTest, TheBackgroundPausesARunAndTheSound) {
    ASSERT_TRUE(launch(640, 1136));
    Game* game = Game::current.get();
    ASSERT_NE(game, nullptr);
    game->startPlay();
    sound.clear();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(game->isPaused()); // the settings panel is open on return
    EXPECT_TRUE(SettingLayer::isShown());
    ASSERT_EQ(sound.calls().size(), 4u);
    EXPECT_EQ(sound.calls()[0].op, "pauseBackgroundMusic");
    EXPECT_EQ(sound.calls()[1].op, "pauseAllEffects");
    EXPECT_EQ(sound.calls()[2].op, "resumeBackgroundMusic");
    EXPECT_EQ(sound.calls()[3].op, "resumeAllEffects");
}

TEST_F(AppDelegateTest, TheBackgroundLeavesTheTitleScreenAsItWas) {
    ASSERT_TRUE(launch(768, 1024));
    Game* game = Game::current.get();
    ASSERT_NE(game, nullptr);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_FALSE(game->isPaused());
    EXPECT_FALSE(SettingLayer::isShown());
}

} // namespace

// The root view controller's test advertisement over the launched game: a full-window layer that takes
// the touches until a tap closes it, after which the rewarded video is reported completed and closed.
TEST_F(AppDelegateTest, ATestAdvertisementCoversTheGameUntilATapClosesIt) {
    ASSERT_TRUE(launch(540, 960));
    gale::bridge::DeviceSettings settings;
    settings.adsMode = "test";
    gale::bridge::DeviceServices services(data.path().string(), settings, nullptr, nullptr, nullptr);
    RootViewController controller(services, *app);
    ASSERT_TRUE(controller.canShowRewardAd());
    controller.showRewardAd();
    driver.step();
    gale::Scene* scene = gale::Director::getInstance()->getRunningScene();
    auto adLayer = [scene]() -> AdStandInLayer* {
        for (gale::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<AdStandInLayer*>(child)) {
                return layer;
            }
        }
        return nullptr;
    };
    ASSERT_NE(adLayer(), nullptr);
    controller.showRewardAd(); // one at a time
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.closed"), 0);

    const intptr_t id = 1;
    const float x = 270;
    const float y = 480;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    driver.step();
    EXPECT_EQ(adLayer(), nullptr);
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.completed"), 1);
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.closed"), 1);
}
