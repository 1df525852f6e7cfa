// The widget classes are reachable by name in a program linked from the static libraries, once the
// application object exists: nothing relies on a static record the linker could drop.
#include "platform/linux/Application.h"

#include "core/Ref.h"
#include "core/FileUtils.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/ObjectFactory.h"
#include "support/TestSupport.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

TEST(ApplicationWidgetsTest, LayoutResolvesThroughTheObjectFactory) {
    test::TempDir data;
    FileUtilsApple::setDataDirectory(data.file("data"));
    {
        struct App : Application {
            bool applicationDidFinishLaunching() override { return true; }
            void applicationDidEnterBackground() override {}
            void applicationWillEnterForeground() override {}
        } app;
        ASSERT_TRUE(ObjectFactory::getInstance()->isRegistered("Layout"));
        Ref* made = ObjectFactory::getInstance()->createObject("Layout");
        auto* layout = dynamic_cast<ui::Layout*>(made);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getDescription(), "Layout");
    }
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    FileUtils::destroyInstance();
    FileUtilsApple::setDataDirectory("");
}

} // namespace
} // namespace gale
