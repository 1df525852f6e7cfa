// One steady frame of a run on the game stage in a 540 x 960 window: the game's update (figure,
// background, rope objects, display), the scene's visit and the draw on the headless context. The
// figure is held upright on a course of coins and gusts, so it walks for ever. Every heap allocation
// is counted; "quiet_frame_allocs" adds up those of frames that place no rope object and change no
// label, and is to stay 0. The budget for a frame is 1 ms of CPU.
#include "GameServices.h"
#include "model/CoinWallet.h"
#include "play/Game.h"
#include "play/GameObjectManager.h"
#include "play/Hud.h"
#include "play/Strell.h"
#include "save/MapManager.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"
#include "support/LayoutUtil.h"

#include "game/support/RecordingAudio.h"

#include "core/FileUtils.h"
#include "core/Services.h"
#include "core/SettingsStorage.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "CountingNew.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace gale;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Settings kept in memory: the stage needs a store, the benchmark no file.
class MemorySettings final : public SettingsStorage {
public:
    bool readBool(const char* key, bool fallback) override { return readInt(key, fallback ? 1 : 0) != 0; }
    int readInt(const char* key, int fallback) override {
        const auto it = _values.find(key);
        return it != _values.end() ? std::atoi(it->second.c_str()) : fallback;
    }
    std::int64_t readInt64(const char* key, std::int64_t fallback) override {
        return readInt(key, static_cast<int>(fallback));
    }
    std::string readString(const char* key, const std::string& fallback) override {
        const auto it = _values.find(key);
        return it != _values.end() ? it->second : fallback;
    }
    void writeBool(const char* key, bool value) override { writeInt(key, value ? 1 : 0); }
    void writeInt(const char* key, int value) override { _values[key] = std::to_string(value); }
    void writeInt64(const char* key, std::int64_t value) override { _values[key] = std::to_string(value); }
    void writeString(const char* key, const std::string& value) override { _values[key] = value; }
    bool save() override { return true; }

private:
    std::map<std::string, std::string> _values;
};

// A course of coins on both sides and gusts of every level from both sides, a pattern every 400 px.
class CoinsAndGusts {
public:
    CoinsAndGusts() {
        for (int i = 0; i < 6; ++i) {
            PatternConfig pattern;
            pattern.offset = 100;
            pattern.objects.push_back({kGameObjectCoin, 0, i % 2 == 0});
            pattern.objects.push_back({kGameObjectCoin, 60, i % 2 != 0});
            pattern.objects.push_back({static_cast<kGameObjectType>(i % 3), 200, i % 2 == 0});
            pattern.length = 400;
            _patterns.push_back(pattern);
        }
    }
    const PatternConfig* next() { return &_patterns[_drawn++ % _patterns.size()]; }

private:
    std::vector<PatternConfig> _patterns;
    std::size_t _drawn = 0;
};

void BM_RunFrame(benchmark::State& state) {
    bench::BenchSurface surface(state, kWidth, kHeight);
    if (!surface.ok()) {
        return;
    }
    char folder[] = "/tmp/gale-runbench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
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
        game::test::RecordingAudio audio;
        GameContext context{&clock, &random, &settings, &audio, 0};
        GameServices::start(context);
        // The stage's course has no archive, so the game's own manager places nothing; the benchmark's
        // manager places coins and gusts on the same run.
        MapManager::Setup noCourse;
        noCourse.clock = &clock;
        noCourse.random = &random;
        noCourse.packagedPath = std::string(folder) + "/none.dat";
        Service<MapManager>::install("MapManager", new MapManager(noCourse));
        CoinsAndGusts course;

        Scene* scene = Scene::create();
        Game* game = Game::create(0, false, true);
        scene->addChild(game);
        director->runWithScene(scene);
        test::FrameDriver driver;
        driver.step();
        game->startPlay();
        Strell* strell = game->getStrell();
        std::int64_t quietAllocs = 0;
        std::int64_t quietFrames = 0;
        std::int64_t frames = 0;
        GameObjectManager* own = GameObjectManager::create(*game, [&course] { return course.next(); });
        for (int i = 0; i < 600; ++i) { // past the entry drop and the start scenery, pools filled
            strell->setRotation(0);
            own->update(1.0f / 60);
            driver.step();
        }
        for (auto _ : state) {
            strell->setRotation(0); // the perfect player
            const std::size_t obtained = own->getObtainedCount();
            const int coins = CoinWallet::getInstance()->getCoins();
            const int metres = static_cast<int>(strell->getDistance() / 100);
            const long before = gAllocations.load();
            own->update(1.0f / 60);
            driver.step();
            glFinish();
            const long allocs = gAllocations.load() - before;

            ++frames;
            if (own->getObtainedCount() == obtained && CoinWallet::getInstance()->getCoins() == coins &&
                static_cast<int>(strell->getDistance() / 100) == metres) {
                quietAllocs += allocs;
                ++quietFrames;
            }
        }
        state.counters["quiet_frame_allocs"] = static_cast<double>(quietAllocs);
        state.counters["quiet_frames"] = static_cast<double>(quietFrames);
        state.counters["walking"] = strell->getState() == Strell::WALKING ? 1 : 0;
        own->release();
        state.SetItemsProcessed(frames);
        test::purgeDirector();
        GameServices::end();
        view->release();
        FileUtils::destroyInstance();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
