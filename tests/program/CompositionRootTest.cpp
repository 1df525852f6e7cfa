// The composition root over a whole run of the program's application: the launch makes the layers'
// services, frames run, the director's purge and the application's end take every one of them in
// their order, and nothing is left in the list. ASan's leak check at the process's end covers what
// the slots held.
#include "app/linux/AppDelegate.h"

#include "GameServices.h"

#include "audio/GSAudioManager.h"
#include "bridge/DeviceServices.h"

#include "core/FileUtils.h"
#include "core/Services.h"
#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/FrameLoop.h"
#include "platform/views/PlatformViews.h"
#include "renderer/Image.h"
#include "renderer/ImagePrefetch.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace gale {
namespace {

class RecordingDelegate : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override {
        // The title's pictures were started with the renderer's services, before this hook. Taking
        // one here only makes the launch decode it again.
        Image* image = nullptr;
        ImagePrefetch* prefetch = ImagePrefetch::installed();
        pictureStartedBeforeTheHook =
            prefetch != nullptr && prefetch->take(FileUtils::getInstance()->fullPathForFilename("splash.png"), image);
        if (image != nullptr) {
            image->release();
        }
        const bool launched = AppDelegate::applicationDidFinishLaunching();
        liveAtLaunch = Services::liveNames();
        audioManagerAtLaunch = GSAudioManager::sharedManagerState() != 0;
        return launched;
    }
    std::vector<std::string> liveAtLaunch;
    bool pictureStartedBeforeTheHook = false;
    bool audioManagerAtLaunch = true;
};

TEST(CompositionRootTest, ARunMakesTheServicesAtItsLaunchAndEndsEveryOneInOrder) {
    test::TempDir data;
    FileUtilsApple::setResourceRoot(GALE_RESOURCE_DIR); // the title's pictures, as the program finds them
    FileUtilsApple::setDataDirectory(data.path().string());
    std::vector<std::string> gone;
    std::vector<std::string> liveAtLaunch;
    bool pictureStarted = false;
    bool audioManagerAtLaunch = true;
    FrameLoop::Result result = FrameLoop::Result::NO_SURFACE;
    {
        PlatformViews views; // as the program makes them, before its application
        RecordingDelegate app;
        FrameLoop::Settings settings;
        settings.headless = true;
        settings.frames = 3;
        settings.width = 64;
        settings.height = 96;
        Services::setLeaveObserver([&gone](const std::string& name) { gone.push_back(name); });
        result = FrameLoop::run(app, settings);
        liveAtLaunch = app.liveAtLaunch;
        pictureStarted = app.pictureStartedBeforeTheHook;
        audioManagerAtLaunch = app.audioManagerAtLaunch;
    }
    Services::setLeaveObserver({});
    FileUtilsApple::setDataDirectory("");
    FileUtilsApple::setResourceRoot("");
    if (result == FrameLoop::Result::NO_SURFACE) {
        if (test::requireGL()) {
            FAIL() << "no headless GL";
        }
        GTEST_SKIP() << "no headless GL";
    }
    ASSERT_EQ(result, FrameLoop::Result::ENDED);

    const std::set<std::string> live(liveAtLaunch.begin(), liveAtLaunch.end());
    for (const char* name : {"AutoreleasePoolManager", "ScriptEngineManager", "LogSink", "FileUtils", "DeviceBackend",
                             "Configuration", "GLProgramCache", "GLProgramStateCache", "Application", "ObjectFactory",
                             "Director", "IMEDispatcher", "AnimationCache", "SpriteFrameCache", "FNTConfigurationCache",
                             "FreeType", "SkeletonTextureHooks", "MoviePlayerFactory", "WebViewFactory",
                             "UserDefault", "GaleAccelerometerDispatcher", "GaleDirectorCaller",
                             "DeviceServices", "PlatformAudioEngine", "SimpleAudioEngine", "SettingsStore",
                             "SoundManager", "MapManager", "SecureStore", "CoinWallet", "ThemeManager", "TextTable",
                             "GiftTimer", "AdPacer", "CrossPromoScheduler"}) {
        EXPECT_TRUE(live.count(name)) << name << " is not made at the launch";
    }
    EXPECT_TRUE(Services::unplacedNames().empty());
    EXPECT_TRUE(pictureStarted);
    // The audio owner is made, but nothing before the first frame needs its manager: the sound
    // libraries and the device wait for the music, which starts with the second frame.
    EXPECT_FALSE(audioManagerAtLaunch);

    // The director's purge (its reset, then the GL view's end takes the display link) and its
    // destructor, then the application's end in reverse construction order.
    EXPECT_EQ(gone, (std::vector<std::string>{
                        "CrossPromoScheduler", "AdPacer", "GiftTimer", "TextTable", "ThemeManager", "CoinWallet",
                        "SecureStore", "MapManager", "SoundManager",
                        "SettingsStore", "FlowHost", "GameContext", "GameStage", "PlatformAudioEngine", "FNTConfigurationCache", "FreeType", "AnimationCache", "SpriteFrameCache", "GLProgramCache",
                        "GLProgramStateCache", "FileUtils",
                        "UserDefault", "GaleDirectorCaller", "LogSink", "Configuration", "Director", "Application",
                        "DeviceServices", "GaleAccelerometerDispatcher", "WebViewFactory", "MoviePlayerFactory", "SkeletonTextureHooks",
                        "SimpleAudioEngine", "IMEDispatcher", "ObjectFactory", "DeviceBackend", "ScriptEngineManager",
                        "AutoreleasePoolManager"}));
    EXPECT_TRUE(Services::liveNames().empty());
}

// Every name a slot is entered under in the sources has a place in the order: a new service without
// one fails here rather than only logging at run time.
TEST(CompositionRootTest, EveryServiceNameInTheSourcesHasAPlace) {
    const std::regex entered(R"re((?:install|borrow|getOrMake|enter)\(\s*"([A-Za-z]+)")re");
    const std::regex constant(R"re(kServiceName\s*=\s*"([A-Za-z]+)")re");
    std::set<std::string> names;
    // The layers above the engine bring their own places.
    bridge::placeServices();
    GameServices::placeServices();
    for (const char* folder : {"engine", "app", "bridge", "game"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(GALE_SOURCE_DIR) / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
                continue;
            }
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const std::regex* pattern : {&entered, &constant}) {
                for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern); it != std::sregex_iterator();
                     ++it) {
                    names.insert((*it)[1]);
                }
            }
        }
    }
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        EXPECT_TRUE(Services::layerOf(name.c_str())) << "[" << name << "] has no place in the order";
    }
}

} // namespace
} // namespace gale
