// The service list over a whole run: launch, a frame, the director's end and the application's end
// tear the services down in the list's order and leave none alive.
#include "core/Services.h"

#include "core/AsyncTaskPool.h"
#include "platform/linux/Application.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/linux/UserDefault.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/Animation.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gale {
namespace {

class SceneApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(ServicesTest, TheDirectorsEndThenTheApplicationsTearEveryServiceDownInOrder) {
    test::TempDir data;
    FileUtilsApple::setDataDirectory(data.path().string());
    GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::OFFSCREEN);
    std::vector<std::string> gone;
    {
        auto app = std::make_unique<SceneApp>(); // installs the platform's file utilities
        GaleEAGLView* view = GaleEAGLView::viewWithFrame(Rect(0, 0, 64, 96), kEAGLColorFormatRGBA8, 0, false, false, 0);
        if (!view) {
            GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
            if (test::requireGL()) {
                FAIL() << "no headless GL";
            }
            GTEST_SKIP() << "no headless GL";
        }
        view->addToWindow(); // the screen holds it until the GL view's end
        GLViewImpl* glview = GLViewImpl::createWithEAGLView(view);
        view->makeContextCurrent();
        Director::getInstance()->setOpenGLView(glview);
        ASSERT_EQ(app->run(), 0);
        // Every other service in use, as a game has them.
        AnimationCache::getInstance();
        SpriteFrameCache::getInstance();
        GLProgramCache::getInstance();
        GLProgramStateCache::getInstance();
        AsyncTaskPool::getInstance();
        UserDefault::getInstance()->setIntegerForKey("runs", 1);
        ScriptEngineManager::getInstance();
        Director::getInstance()->mainLoop(); // one frame

        Services::setLeaveObserver([&gone](const std::string& name) { gone.push_back(name); });
        Director::getInstance()->end();
        Director::getInstance()->mainLoop(); // the purge
        EXPECT_EQ(gone, (std::vector<std::string>{"AnimationCache", "SpriteFrameCache", "GLProgramCache",
                                                  "GLProgramStateCache", "FileUtils", "AsyncTaskPool",
                                                  "UserDefault", "Configuration", "Director"}));
        EXPECT_EQ(Services::liveNames(), (std::vector<std::string>{"AutoreleasePoolManager", "ScriptEngineManager"}));
        gone.clear();
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"ScriptEngineManager", "AutoreleasePoolManager"}));
    EXPECT_TRUE(Services::liveNames().empty());
    Services::setLeaveObserver({});
    GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
    FileUtilsApple::setDataDirectory("");
}

// A service the list has no place for still goes, with the application and newest first, so nothing
// outlives the program's end.
struct Unplaced {};
struct AlsoUnplaced {};

TEST(ServicesTest, AServiceWithoutAPlaceGoesWithTheApplicationNewestFirst) {
    std::vector<std::string> gone;
    Services::setLeaveObserver([&gone](const std::string& name) { gone.push_back(name); });
    Service<Unplaced>::getOrMake("Unplaced", [] { return new Unplaced(); });
    Service<AlsoUnplaced>::getOrMake("AlsoUnplaced", [] { return new AlsoUnplaced(); });
    ScriptEngineManager::getInstance();
    Services::destroyStage(Services::Stage::DIRECTOR_RESET); // not theirs
    EXPECT_TRUE(gone.empty());
    Services::destroyStage(Services::Stage::APPLICATION);
    EXPECT_EQ(gone, (std::vector<std::string>{"AlsoUnplaced", "Unplaced", "ScriptEngineManager"}));
    EXPECT_EQ(Service<Unplaced>::get(), nullptr);
    Services::setLeaveObserver({});
}

} // namespace
} // namespace gale
