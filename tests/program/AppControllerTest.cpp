// The application controller's launch on a recording platform: the fourteen steps in order, the
// version branches, and the launches that fail (no surface, a launch hook answering false).
#include "app/linux/AppController.h"

#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"
#include "app/linux/RootViewController.h"

#include "platform/linux/Application.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using gale::bridge::DeviceServices;
using gale::bridge::DeviceSettings;

namespace {

class QuietApp : public gale::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    int backgrounds = 0;
    int foregrounds = 0;
};

// Records the platform's steps; each answer can be set to fail.
class RecordingPlatform : public LaunchPlatform {
public:
    void convertContextAttrs(gale::Application&) override { steps.push_back("convertAttrs"); }
    void makeWindow() override { steps.push_back("window"); }
    // Answering `surface` lets a test stop the launch here: false makes the controller fail with
    // NO_SURFACE, record "surface" as its last launch step and make no view controller.
    bool makeSurface() override {
        steps.push_back("surface");
        return surface;
    }
    void showWindow() override { steps.push_back("show"); }
    bool installGLView() override {
        steps.push_back("glView");
        return true;
    }
    // Answering `hook` stands in for the launch hook: false makes the controller fail with
    // LAUNCH_HOOK after recording "run".
    bool runApplication(gale::Application&) override {
        steps.push_back("run");
        return hook;
    }
    bool isWindowed() const override { return false; }

    // Each override pushes exactly one name, so this list is the platform calls in the order the
    // controller made them.
    std::vector<std::string> steps;
    bool surface = true;
    bool hook = true;
};

class AppControllerTest : public ::testing::Test {
protected:
    // Each test gets its own services over a fresh temporary data directory, with default settings
    // and three null arguments, so serviceCalls() holds only that test's calls.
    void SetUp() override {
        _services = std::make_unique<DeviceServices>(_data.path().string(), DeviceSettings{}, nullptr, nullptr, nullptr);
    }

    gale::test::TempDir _data;
    QuietApp _app;
    RecordingPlatform _platform;
    std::unique_ptr<DeviceServices> _services;
};

// The controller's fourteen launch steps and the platform's six calls are checked separately,
// because some launch steps (such as "analytics" or "messaging") make no platform call.
TEST_F(AppControllerTest, TheLaunchRunsItsFourteenStepsInOrder) {
    AppController controller(_app, _platform, *_services);
    ASSERT_TRUE(controller.didFinishLaunching());
    EXPECT_EQ(controller.launchSteps(),
              (std::vector<std::string>{"registerNotifications", "cancelAllLocalNotifications", "analytics", "socialLogin",
                                        "messaging", "glContextAttrs", "window", "surface", "rootViewController",
                                        "viewPlacement", "makeKeyAndVisible", "glView", "run", "launched"}));
    EXPECT_EQ(_platform.steps, (std::vector<std::string>{"convertAttrs", "window", "surface", "show", "glView", "run"}));
    // With no system version given, notifications are registered through "userSettings 7", as in
    // the "8.0" and "10.3" cases further down.
    EXPECT_EQ(_services->serviceCalls(),
              (std::vector<std::string>{"notifications.userSettings 7", "notifications.remote", "analytics.start",
                                        "analytics.crashReports", "analytics.refresh", "socialLogin.init",
                                        "messaging.register"}));
    // The root view controller authenticated the player and set up the advertisements.
    ASSERT_NE(controller.viewController(), nullptr);
    EXPECT_EQ(controller.viewController()->calls().front(), "leaderboard.authenticate");
    EXPECT_EQ(controller.viewPlacement(), "rootViewController");
    EXPECT_EQ(controller.failure(), AppController::Failure::NONE);
}

// Each case is also checked with its operands swapped, so the result must flip sign: "10.3"
// against "8.0" gives 1, and "8.0" against "10.3" gives -1. That order holds only if parts compare
// as numbers, since the character "1" sorts before "8". A missing part counts as zero: "8" equals
// "8.0.0", and "" equals "0".
TEST_F(AppControllerTest, VersionsCompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    constexpr Case kCases[] = {{"8.0", "8.0", 0}, {"10.3", "8.0", 1}, {"7.1", "8.0", -1}, {"5.1", "6.0", -1},
                               {"8", "8.0.0", 0}, {"13.0", "6.0", 1}, {"8.0.1", "8.0", 1}, {"", "0", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected);
    }
}

TEST_F(AppControllerTest, TheSystemVersionChoosesTheRegistrationAndTheViewPlacement) {
    struct Case {
        const char* version;
        const char* firstCall;
        const char* placement;
    };
    // Versions below "8.0" (here "7.1", "6.0" and "5.1") register through remoteTypes. Of these
    // cases, only "5.1" places the view as a subview; "6.0" still uses the root view controller.
    constexpr Case kCases[] = {{"8.0", "notifications.userSettings 7", "rootViewController"},
                               {"10.3", "notifications.userSettings 7", "rootViewController"},
                               {"7.1", "notifications.remoteTypes 7", "rootViewController"},
                               {"6.0", "notifications.remoteTypes 7", "rootViewController"},
                               {"5.1", "notifications.remoteTypes 7", "subview"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        // Fresh services for each case keep front() on this launch's first call; the fixture's
        // _services would still hold the calls of earlier cases.
        DeviceServices services(_data.path().string(), DeviceSettings{}, nullptr, nullptr, nullptr);
        AppController controller(_app, _platform, services, c.version);
        ASSERT_TRUE(controller.didFinishLaunching());
        EXPECT_EQ(services.serviceCalls().front(), c.firstCall);
        EXPECT_EQ(controller.viewPlacement(), c.placement);
    }
}

TEST_F(AppControllerTest, ALaunchWithoutASurfaceOrWithAFailingHookAnswersFalse) {
    {
        // These two blocks share the fixture's _platform, so each block sets the answers it
        // depends on.
        _platform.surface = false;
        AppController controller(_app, _platform, *_services);
        EXPECT_FALSE(controller.didFinishLaunching());
        EXPECT_EQ(controller.failure(), AppController::Failure::NO_SURFACE);
        EXPECT_EQ(controller.launchSteps().back(), "surface");
        EXPECT_EQ(controller.viewController(), nullptr);
    }
    {
        // The surface answer is put back to true; otherwise this launch would stop at "surface"
        // again and never reach the failing hook.
        _platform.surface = true;
        _platform.hook = false;
        AppController controller(_app, _platform, *_services);
        EXPECT_FALSE(controller.didFinishLaunching());
        EXPECT_EQ(controller.failure(), AppController::Failure::LAUNCH_HOOK);
        EXPECT_EQ(controller.launchSteps().back(), "run");
    }
}

TEST_F(AppControllerTest, BecomingActiveClearsTheBadgeEachTimeAndTransitionsReachTheApplication) {
    AppController controller(_app, _platform, *_services);
    _services->setApplicationBadge(3);
    controller.applicationDidBecomeActive();
    EXPECT_EQ(_services->applicationBadge(), 0);
    // The badge is set to 0 even when it is already 0, so the log holds "badge 0" once for each
    // activation.
    controller.applicationDidBecomeActive(); // already 0: set again
    EXPECT_EQ(std::count(_services->serviceCalls().begin(), _services->serviceCalls().end(), "badge 0"), 2);
    controller.applicationDidEnterBackground();
    controller.applicationWillEnterForeground();
    EXPECT_EQ(_app.backgrounds, 1);
    EXPECT_EQ(_app.foregrounds, 1);
}

// Both services are asked in turn, social login first and then messaging, and the answer is false
// only because both declined.
TEST_F(AppControllerTest, AUrlBothServicesDeclineAnswersNoAfterBothWereAsked) {
    AppController controller(_app, _platform, *_services);
    EXPECT_FALSE(controller.handleOpenURL("tarrowind://x"));
    EXPECT_EQ(_services->serviceCalls(),
              (std::vector<std::string>{"socialLogin.handleOpenUrl", "messaging.handleOpenUrl"}));
}

} // namespace
