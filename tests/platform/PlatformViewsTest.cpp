// The widget classes are reachable by name in a program linked from the static libraries once the
// platform's views are made: nothing relies on a static record the linker could drop. The launch
// makes the view factories and the skeleton's texture hooks; the application's end takes them.
#include "platform/views/PlatformViews.h"

#include "core/FileUtils.h"
#include "core/Ref.h"
#include "core/Services.h"
#include "platform/linux/Application.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/ObjectFactory.h"
#include "support/TestSupport.h"
#include "ui/Layout.h"
#include "ui/wrappers/MoviePlayer.h"
#include "ui/wrappers/WebView.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

TEST(PlatformViewsTest, WidgetsResolveByNameAndTheViewFactoriesComeAndGo) {
    test::TempDir data;
    FileUtilsApple::setDataDirectory(data.file("data"));
    {
        PlatformViews views;
        struct App : Application {
            bool applicationDidFinishLaunching() override { return true; }
            void applicationDidEnterBackground() override {}
            void applicationWillEnterForeground() override {}
        } app;
        Services::makeAll(); // as the launch does
        ASSERT_TRUE(ObjectFactory::getInstance()->isRegistered("Layout"));
        Ref* made = ObjectFactory::getInstance()->createObject("Layout");
        auto* layout = dynamic_cast<ui::Layout*>(made);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getDescription(), "Layout");
        EXPECT_NE(ui::MoviePlayerFactory::getInstance(), nullptr);
        EXPECT_NE(ui::WebViewFactory::getInstance(), nullptr);
        EXPECT_TRUE(Services::isLive("SkeletonTextureHooks"));
    }
    EXPECT_EQ(ui::MoviePlayerFactory::getInstance(), nullptr);
    EXPECT_EQ(ui::WebViewFactory::getInstance(), nullptr);
    AutoreleasePoolManager::makeInstance(); // the application's end took the pools with it
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    FileUtils::destroyInstance();
    FileUtilsApple::setDataDirectory("");
}

} // namespace
} // namespace gale
