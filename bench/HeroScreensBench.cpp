// Opening the character chooser and starting a draw of the prize machine, on the game stage in a
// 540 x 960 window, each with its own pictures read cold and its first frame drawn. The chooser opens
// over a game scene, which has read the chooser's sprite sheet ("theme.plist", 2048 x 2048) at its
// start, so the chooser reads its full-screen images; a draw reads the machine's skeleton, atlas and
// page. The budget for each is 50 ms. A third run reads the sheet cold as well, for comparison.
#include "GameServices.h"
#include "host/FlowHost.h"
#include "model/CoinWallet.h"
#include "screens/DollLayer.h"
#include "screens/ThemeChooser.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"
#include "support/LayoutUtil.h"

#include "audio/SimpleAudioEngine.h"
#include "core/FileUtils.h"
#include "core/SettingsStorage.h"
#include "renderer/TextureCache.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/menu/MenuItem.h"
#include "game/support/MemorySettings.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/RecordingSoundBackend.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "support/SceneServices.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace gale;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Settings kept in memory: the stage needs a store, the benchmark no file.
using game::test::MemorySettings;

// Forgets the pictures so that the next opening reads them again.
void forget(std::initializer_list<const char*> sheets, std::initializer_list<const char*> images) {
    for (const char* sheet : sheets) {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    }
    for (const char* image : images) {
        Director::getInstance()->getTextureCache()->removeTextureForKey(
            FileUtils::getInstance()->fullPathForFilename(image));
    }
}

ThemeChooser* runningChooser() {
    for (Node* child : Director::getInstance()->getRunningScene()->getChildren()) {
        if (auto* chooser = dynamic_cast<ThemeChooser*>(child)) {
            return chooser;
        }
    }
    return nullptr;
}

// The game stage over a running empty scene with the title's sheets; `body` runs the benchmark.
void onStage(benchmark::State& state, const std::function<void(test::FrameDriver&)>& body) {
    bench::BenchSurface surface(state, kWidth, kHeight);
    if (!surface.ok()) {
        return;
    }
    char folder[] = "/tmp/gale-herobench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        test::makeSceneServices();
        FileUtils::getInstance()->setSearchPaths({GALE_RESOURCE_DIR "/"});
        FileUtils::getInstance()->setWritablePath(std::string(folder) + "/");
        Director* director = test::startDirectorWithGLView(Size(kWidth, kHeight));
        auto* view = new test::EndingGLView(kWidth, kHeight);
        const Size design = LayoutUtil::designSizeForFrame(view->getFrameSize());
        view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::NO_BORDER);
        director->setOpenGLView(view);
        ManualClock clock{1'700'000'000};
        GameRandom random(7);
        MemorySettings settings;
        test::RecordingSoundBackend sound;
        galesound::SimpleAudioEngine* audio = galesound::SimpleAudioEngine::getInstance();
        audio->setBackend(&sound);
        GameContext context{&clock, &random, &settings, audio, 0, {}};
        if (GameServices::start(context)) {
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile("splash.plist");
            director->runWithScene(Scene::create());
            test::FrameDriver driver;
            driver.step();
            body(driver);
        } else {
            state.SkipWithError("no game stage");
        }
        test::purgeDirector();
        GameServices::end();
        audio->setBackend(nullptr);
        view->release();
        FileUtils::destroyInstance();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// state.range(0): 1 when the sprite sheet is read cold too.
void BM_OpenChooser(benchmark::State& state) {
    onStage(state, [&state](test::FrameDriver& driver) {
        Director* director = Director::getInstance();
        const bool coldSheet = state.range(0) != 0;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("theme.plist"); // as the game scene does
        int pages = 0;
        for (auto _ : state) {
            director->pushScene(ThemeChooser::createScene());
            driver.step();
            glFinish();
            state.PauseTiming();
            if (ThemeChooser* chooser = runningChooser()) {
                pages = chooser->getPageCount();
            }
            director->popScene();
            driver.step();
            forget({}, {"theme_bg.png", "select_shadow.png"});
            if (coldSheet) {
                forget({"theme.plist"}, {"theme.png"});
            }
            state.ResumeTiming();
        }
        state.counters["pages"] = pages;
        state.SetItemsProcessed(state.iterations());
    });
}
BENCHMARK(BM_OpenChooser)->ArgName("cold_sheet")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StartDraw(benchmark::State& state) {
    onStage(state, [&state](test::FrameDriver& driver) {
        Director* director = Director::getInstance();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("theme.plist");
        director->pushScene(ThemeChooser::createScene());
        driver.step();
        ThemeChooser* chooser = runningChooser();
        if (chooser == nullptr) {
            state.SkipWithError("no chooser");
            return;
        }
        int drawing = 0;
        for (auto _ : state) {
            state.PauseTiming();
            CoinWallet::getInstance()->add(CoinWallet::kPrizePrice);
            state.ResumeTiming();
            DollLayer* machine = DollLayer::showOn(chooser, FlowHost::get(), [chooser] { chooser->refresh(); });
            if (machine == nullptr || machine->getPlayButton() == nullptr) {
                state.SkipWithError("no prize machine");
                return;
            }
            machine->getPlayButton()->activate();
            driver.step();
            glFinish();
            state.PauseTiming();
            drawing += machine->getNumberOfRunningActions() > 0 ? 1 : 0;
            machine->removeFromParentAndCleanup(true);
            chooser->refresh();
            driver.step();
            forget({}, {"doll_skel.png", "doll_lights_top.png", "doll_lights_bottom.png"});
            state.ResumeTiming();
        }
        state.counters["drawing"] = benchmark::Counter(static_cast<double>(drawing) / static_cast<double>(state.iterations()));
        state.SetItemsProcessed(state.iterations());
    });
}
BENCHMARK(BM_StartDraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
