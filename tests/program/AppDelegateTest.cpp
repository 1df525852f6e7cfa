// The application delegate on the headless GL context: a view of a phone's size is set on the director
// before the launch, as the platform layer does.
#include "app/linux/AppDelegate.h"

#include "app/linux/AdStandInLayer.h"
#include "bridge/CourseDownload.h"
#include "bridge/DeviceServices.h"
#include "app/linux/RootViewController.h"

#include "dialogs/SettingLayer.h"
#include "play/Game.h"
#include "model/MapManager.h"
#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/UserDefault.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundBackend.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"
#include "bridge/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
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
        gale::UserDefault::makeInstance(); // the settings store the launch makes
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
    ASSERT_NE(Game::current(), nullptr);
}

TEST_F(AppDelegateTest, AViewWithoutASizeFailsTheLaunch) {
    EXPECT_FALSE(launch(0, 0));
    EXPECT_EQ(Game::current(), nullptr);
}

TEST_F(AppDelegateTest, TheBackgroundPausesARunAndTheSound) {
    ASSERT_TRUE(launch(640, 1136));
    Game* game = Game::current();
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
    Game* game = Game::current();
    ASSERT_NE(game, nullptr);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_FALSE(game->isPaused());
    EXPECT_FALSE(SettingLayer::isShown());
}

// The course update check at launch, against a course server on 127.0.0.1: the request comes with the
// launch, a good archive is in place for the next run with its build, and a refused reply changes
// nothing.
class CourseUpdateAtLaunchTest : public AppDelegateTest {
protected:
    /// Launches with `body` served as build 9 and runs frames until the reply has been handled.
    void launchServing(const std::string& body) {
        server = std::make_unique<gale::bridge::LoopbackServer>(
            "HTTP/1.1 200 OK\r\nx-build: 9\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
        gale::bridge::DeviceSettings settings;
        settings.mapsServer = server->url().substr(0, server->url().find('/', 7));
        services = std::make_unique<gale::bridge::DeviceServices>(data.path().string() + "/", settings, nullptr,
                                                                  nullptr, gale::Director::getInstance()->getScheduler());
        gale::bridge::DeviceServices::install(services.get());
        ASSERT_TRUE(launch(540, 960));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((server->requests() == 0 || gale::bridge::downloadsInFlight() > 0) &&
               std::chrono::steady_clock::now() < limit) {
            driver.step();
        }
        ASSERT_EQ(server->requests(), 1);
        ASSERT_EQ(gale::bridge::downloadsInFlight(), 0);
    }
    void TearDown() override {
        gale::bridge::stopDownloads();
        AppDelegateTest::TearDown();
        gale::bridge::DeviceServices::install(nullptr);
        services.reset();
        server.reset();
    }

    const std::string good = gale::test::readFile(std::string(GALE_RESOURCE_DIR) + "/maps.dat");
    std::unique_ptr<gale::bridge::LoopbackServer> server;
    std::unique_ptr<gale::bridge::DeviceServices> services;
};

TEST_F(CourseUpdateAtLaunchTest, AGoodArchiveIsInPlaceForTheNextRun) {
    ASSERT_FALSE(good.empty());
    launchServing(good);
    MapManager* maps = MapManager::getInstance();
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(gale::test::readFile(data.file("maps.dat")), good);
    EXPECT_EQ(maps->getMapsPath(), data.file("maps.dat"));
    const std::string next = maps->updateUrl();
    EXPECT_EQ(next.substr(next.rfind('&')), "&b=9"); // the next launch asks for a build after it
}

TEST_F(CourseUpdateAtLaunchTest, ARefusedBuildIsKeptOutAndNotAskedForAgain) {
    launchServing(good.substr(0, good.size() / 2)); // cut short
    MapManager* maps = MapManager::getInstance();
    ASSERT_NE(maps, nullptr);
    EXPECT_FALSE(std::filesystem::exists(data.file("maps.dat")));
    // The next launch asks for builds after the refused one, so the server does not send it again.
    const std::string next = maps->updateUrl();
    EXPECT_EQ(next.substr(next.rfind('&')), "&b=9");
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
