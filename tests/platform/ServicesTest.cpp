// The service list over a whole run: launch, a frame, the director's end and the application's end
// tear the services down in the list's order and leave none alive; the makers, slots and places
// the application relies on.
#include "core/Services.h"

#include "core/AsyncTaskPool.h"
#include "core/FileUtils.h"
#include "platform/linux/Application.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/GaleAccelerometerDispatcher.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/linux/UserDefault.h"
#include "platform/views/PlatformViews.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/sprites/Animation.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"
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
        PlatformViews views; // the skeleton's and the widgets' makers, as a program has them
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
        EXPECT_EQ(gone, (std::vector<std::string>{"FNTConfigurationCache", "FreeType", "AnimationCache",
                                                  "SpriteFrameCache", "GLProgramCache",
                                                  "GLProgramStateCache", "FileUtils", "AsyncTaskPool",
                                                  "UserDefault", "GaleDirectorCaller", "LogSink", "Configuration",
                                                  "Director"}));
        gone.clear();
    }
    // The application's end: the rest in reverse construction order, the autorelease pools last.
    EXPECT_EQ(gone, (std::vector<std::string>{"Application", "GaleAccelerometerDispatcher", "WebViewFactory",
                                              "MoviePlayerFactory", "SkeletonTextureHooks", "IMEDispatcher",
                                              "ObjectFactory", "DeviceBackend", "ScriptEngineManager",
                                              "AutoreleasePoolManager"}));
    EXPECT_TRUE(Services::liveNames().empty());
    Services::setLeaveObserver({});
    GaleEAGLView::setSurfaceKind(GaleEAGLView::SurfaceKind::WINDOW);
    FileUtilsApple::setDataDirectory("");
}

// Nothing makes a service on demand: one asked for before its owner made it is not made, and a
// debug build stops there.
TEST(ServicesTest, AServiceAskedForBeforeItsOwnerMadeItIsNotMadeOnDemand) {
    struct Case {
        const char* name;
        void (*ask)();
    };
    const Case cases[] = {
        {"FileUtils", [] { FileUtils::getInstance(); }},
        {"SpriteFrameCache", [] { SpriteFrameCache::getInstance(); }},
        {"UserDefault", [] { UserDefault::getInstance(); }},
        {"Director", [] { Director::getInstance(); }},
        {"AutoreleasePoolManager", [] { AutoreleasePoolManager::getInstance(); }},
        {"GLProgramCache", [] { GLProgramCache::getInstance(); }},
        {"FNTConfigurationCache", [] { FNTConfigurationCache::getInstance(); }},
        {"FreeType", [] { FreeTypeLibrary::getInstance(); }},
        {"GaleAccelerometerDispatcher", [] { GaleAccelerometerDispatcher::sharedAccelerometerDispather(); }},
    };
    AutoreleasePoolManager::destroyInstance(); // the suite's start-up made the pools
    for (const Case& c : cases) {
        ASSERT_FALSE(Services::isLive(c.name)) << c.name;
#ifdef NDEBUG
        c.ask();
#else
        EXPECT_DEATH(c.ask(), "") << c.name;
#endif
        EXPECT_FALSE(Services::isLive(c.name)) << c.name;
    }
}

// A service the list has no place for still goes, with the application and newest first, so nothing
// outlives the program's end.
struct Unplaced {};
struct AlsoUnplaced {};

TEST(ServicesTest, AServiceWithoutAPlaceGoesWithTheApplicationNewestFirst) {
    AutoreleasePoolManager::destroyInstance(); // the suite's start-up made the pools
    std::vector<std::string> gone;
    Services::setLeaveObserver([&gone](const std::string& name) { gone.push_back(name); });
    Service<Unplaced>::getOrMake("Unplaced", [] { return new Unplaced(); });
    Service<AlsoUnplaced>::getOrMake("AlsoUnplaced", [] { return new AlsoUnplaced(); });
    ScriptEngineManager::makeInstance();
    Services::destroyStage(Services::Stage::DIRECTOR_RESET); // not theirs
    EXPECT_TRUE(gone.empty());
    Services::destroyStage(Services::Stage::APPLICATION);
    EXPECT_EQ(gone, (std::vector<std::string>{"AlsoUnplaced", "Unplaced", "ScriptEngineManager"}));
    EXPECT_EQ(Service<Unplaced>::get(), nullptr);
    EXPECT_EQ(Services::unplacedNames(), (std::vector<std::string>{"Unplaced", "AlsoUnplaced"}));
    Services::setLeaveObserver({});
}

// The launch makes layer by layer, whatever order the layers contributed in.
TEST(ServicesTest, MakersRunInConstructionOrder) {
    std::vector<std::string> made;
    Services::contribute(Services::Layer::BRIDGE, [&made] { made.push_back("bridge"); });
    Services::contribute(Services::Layer::CORE, [&made] { made.push_back("core"); });
    Services::contribute(Services::Layer::GAME, [&made] { made.push_back("game"); });
    Services::contribute(Services::Layer::UI, [&made] { made.push_back("ui"); });
    Services::contribute(Services::Layer::CORE, [&made] { made.push_back("core, second"); });
    Services::makeAll();
    EXPECT_EQ(made, (std::vector<std::string>{"core", "core, second", "ui", "bridge", "game"}));
    made.clear();
    Services::makeAll(); // once only
    EXPECT_TRUE(made.empty());
}

// A layer above the engine brings its own places: they end before the engine's in the director's
// reset (the newer of two first), keep the first place a name was given, and join the construction
// order by layer.
struct HighFirst {};
struct HighSecond {};

TEST(ServicesTest, AContributedLayersPlacesEndBeforeTheEnginesNewestFirst) {
    static constexpr Services::Place kHigh[] = {
        {"HighFirst", Services::Layer::GAME, Services::Stage::DIRECTOR_RESET},
        {"HighSecond", Services::Layer::GAME, Services::Stage::DIRECTOR_RESET},
        {"FileUtils", Services::Layer::GAME, Services::Stage::APPLICATION}, // the engine's, kept
    };
    static_assert(Services::allOfLayer(kHigh, Services::Layer::GAME));
    EXPECT_FALSE(Services::layerOf("HighFirst"));
    Services::place(kHigh);
    Services::place(kHigh); // again: nothing changes
    EXPECT_EQ(Services::layerOf("HighSecond"), Services::Layer::GAME);
    EXPECT_EQ(Services::layerOf("FileUtils"), Services::Layer::CORE);
    const std::vector<std::string> reset = Services::teardownOrder(Services::Stage::DIRECTOR_RESET);
    ASSERT_GE(reset.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(reset.begin(), reset.begin() + 3),
              (std::vector<std::string>{"HighSecond", "HighFirst", "PlatformAudioEngine"}));
    const std::vector<std::string> made = Services::constructionOrder();
    EXPECT_EQ(std::vector<std::string>(made.end() - 2, made.end()), (std::vector<std::string>{"HighFirst", "HighSecond"}));

    std::vector<std::string> gone;
    Services::setLeaveObserver([&gone](const std::string& name) { gone.push_back(name); });
    Service<HighFirst>::install("HighFirst", new HighFirst());
    Service<HighSecond>::install("HighSecond", new HighSecond());
    Services::destroyStage(Services::Stage::DIRECTOR_RESET);
    EXPECT_EQ(gone, (std::vector<std::string>{"HighSecond", "HighFirst"}));
    EXPECT_TRUE(Services::unplacedNames().empty());
    Services::setLeaveObserver({});
}

// A borrowed instance is only forgotten when its slot ends or is replaced; an owned one is freed.
struct Counted {
    explicit Counted(int& destroyed) : _destroyed(destroyed) {}
    ~Counted() { ++_destroyed; }
    int& _destroyed;
};

TEST(ServicesTest, ABorrowedInstanceIsForgottenAndAnOwnedOneFreed) {
    int destroyed = 0;
    Counted borrowed(destroyed);
    Service<Counted>::borrow("DeviceBackend", &borrowed); // any placed name
    EXPECT_TRUE(Service<Counted>::isBorrowed());
    Service<Counted>::install("DeviceBackend", new Counted(destroyed)); // replaces the borrowed one
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(Service<Counted>::isBorrowed());
    Service<Counted>::borrow("DeviceBackend", &borrowed); // replaces, and frees, the owned one
    EXPECT_EQ(destroyed, 1);
    Services::destroyStage(Services::Stage::APPLICATION);
    EXPECT_EQ(Service<Counted>::get(), nullptr);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace gale
