// One steady frame of a run on the game stage in a 540 x 960 window: the game's update (figure,
// background, scenery, rope objects, display), the scene's visit and the draw on the headless context.
// The figure is held upright on a course of coins and gusts, so it walks for ever; with "rush" it
// rushes every 6 s. Each map theme brings its own scenery. "course" 1 lays the objects where the
// packaged course's random-mode patterns have them, and 2 plays the densest course the course archive's
// check takes: 24 objects within 500 units, 16 of them at one spot, in every 1,500; both with coins and
// gusts only (a ball or box would end the run). Every heap allocation is counted;
// "quiet_frame_allocs" adds up those of frames that place no rope object, make no scenery piece (a
// piece from the pool is fine), change no label and leave the figure in its state (a new state sets
// a skeleton animation, whose track entry the skeleton runtime allocates), and is to stay 0. The budget for a frame is 1 ms
// of CPU.
#include "GameServices.h"
#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "play/Game.h"
#include "play/GameObjectManager.h"
#include "play/Hud.h"
#include "play/Strell.h"
#include "play/scenery/CloudManager.h"
#include "model/CourseArchive.h"
#include "model/CoursePatterns.h"
#include "model/MapManager.h"
#include "support/GameClock.h"
#include "support/GameRandom.h"
#include "support/LayoutUtil.h"

#include "audio/SimpleAudioEngine.h"
#include "audio/SoundBackend.h"
#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/SettingsStorage.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "game/support/MemorySettings.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "BriefRun.h"
#include "CountingNew.h"
#include "support/SceneServices.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace gale;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// A character of each map theme 0..6.
constexpr int kCharacterOfTheme[] = {1, 7, 11, 9, 8, 15, 17};
// Frames from one rush start to the next (the rush lasts 180).
constexpr int kRushPeriod = 360;

// Settings kept in memory: the stage needs a store, the benchmark no file.
using game::test::MemorySettings;

// Sound that goes nowhere: the benchmark measures the frame, not a sound device.
class SilentSound final : public galesound::SoundBackend {
public:
    void preloadBackgroundMusic(const std::string&) override {}
    void playBackgroundMusic(const std::string&, bool) override {}
    void stopBackgroundMusic() override {}
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    void rewindBackgroundMusic() override {}
    bool willPlayBackgroundMusic() const override { return false; }
    bool isBackgroundMusicPlaying() const override { return false; }
    float backgroundMusicVolume() const override { return 1; }
    void setBackgroundMusicVolume(float) override {}
    float effectsVolume() const override { return 1; }
    void setEffectsVolume(float) override {}
    std::uint32_t playEffect(const std::string&, bool, float, float, float) override { return 1; }
    void pauseEffect(std::uint32_t) override {}
    void pauseAllEffects() override {}
    void resumeEffect(std::uint32_t) override {}
    void resumeAllEffects() override {}
    void stopEffect(std::uint32_t) override {}
    void stopAllEffects() override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
};

// Patterns handed out in turn.
class CourseCycle {
public:
    void add(PatternConfig pattern) { _patterns.push_back(std::move(pattern)); }
    bool empty() const { return _patterns.empty(); }
    const PatternConfig* next() { return &_patterns[_drawn++ % _patterns.size()]; }

private:
    std::vector<PatternConfig> _patterns;
    std::size_t _drawn = 0;
};

// A course of coins on both sides and gusts of every level from both sides, a pattern every 400 px.
CourseCycle coinsAndGusts() {
    CourseCycle course;
    for (int i = 0; i < 6; ++i) {
        PatternConfig pattern;
        pattern.offset = 100;
        pattern.objects.push_back({kGameObjectCoin, 0, i % 2 == 0});
        pattern.objects.push_back({kGameObjectCoin, 60, i % 2 != 0});
        pattern.objects.push_back({static_cast<kGameObjectType>(i % 3), 200, i % 2 == 0});
        pattern.length = 400;
        course.add(pattern);
    }
    return course;
}

// The patterns of a list as the course archive's check reads them, level by level, balls and boxes
// turned into coins; empty when the check drops any of them.
CourseCycle courseOf(const std::string& text) {
    CoursePatterns patterns;
    bool dropped = false;
    detail::setLogObserver([&dropped](std::string_view line) {
        dropped = dropped || line.find(" dropped: ") != std::string_view::npos;
    });
    const bool parsed = patterns.parse(text) && patterns.isUsable();
    detail::setLogObserver({});
    CourseCycle course;
    if (!parsed || dropped) {
        return course;
    }
    for (const LevelConfig& level : patterns.levels()) {
        for (PatternConfig pattern : level.patterns) {
            for (ObjectConfig& object : pattern.objects) {
                if (object.type >= kGameObjectElectricBall && object.type <= kGameObjectMovingBox) {
                    object.type = kGameObjectCoin;
                }
            }
            course.add(std::move(pattern));
        }
    }
    return course;
}

// The random-mode list of the packaged course archive.
CourseCycle packagedCourse() {
    std::string archive;
    std::string text;
    if (!readWholeFile(GALE_RESOURCE_DIR "/maps.dat", archive) || !readCourseEntry(archive, "all.json", text)) {
        return {};
    }
    return courseOf(text);
}

// The densest course the check takes: patterns exactly as long as their kMaxObjectsPerStretch objects
// need (500 units), the objects at one spot at a pattern's end or start, so that one pattern's end and
// the next's start put 16 at one spot and any 500 units hold 24 (the most the check lets through):
// coins on both sides ending level 0, gusts of every level from both sides starting levels 1 and 2.
CourseCycle densestCourse() {
    std::string coins;
    std::string gusts;
    for (int i = 0; i < kMaxObjectsPerStretch; ++i) {
        const std::string side = i % 2 == 0 ? "true" : "false";
        const std::string comma = i > 0 ? "," : "";
        coins += comma + R"({"t":7,"offset":0,"l":)" + side + "}";
        gusts += comma + R"({"t":)" + std::to_string(i % 3) + R"(,"offset":0,"l":)" + side + "}";
    }
    const std::string length = std::to_string(static_cast<int>(kDensityStretch));
    std::string list = "[";
    const auto add = [&list](int lvl, const std::string& offset, const std::string& tail, const std::string& objects) {
        list.append(lvl > 0 ? "," : "").append(R"({"lvl":)").append(std::to_string(lvl));
        list.append(R"(,"weight":1,"name":"dense","offset":)").append(offset).append(R"(,"tail":)").append(tail);
        list.append(R"(,"objects":[)").append(objects).append("]}");
    };
    add(0, length, "0", coins);
    add(1, "0", length, gusts);
    add(2, "0", length, gusts);
    return courseOf(list + "]");
}

void BM_RunFrame(benchmark::State& state) {
    const auto mapTheme = static_cast<int>(state.range(0));
    const bool rushes = state.range(1) != 0;
    const std::int64_t courseKind = state.range(2);
    CourseCycle course = courseKind == 0 ? coinsAndGusts() : courseKind == 1 ? packagedCourse() : densestCourse();
    if (course.empty()) {
        state.SkipWithError("the course was not read whole");
        return;
    }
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
        SilentSound silent;
        galesound::SimpleAudioEngine* audio = galesound::SimpleAudioEngine::getInstance();
        audio->setBackend(&silent);
        GameContext context{&clock, &random, &settings, audio, 0, {}};
        GameServices::start(context);
        // The stage's course has no archive, so the game's own manager places nothing; the benchmark's
        // manager places coins and gusts on the same run.
        MapManager::Setup noCourse;
        noCourse.clock = &clock;
        noCourse.random = &random;
        noCourse.packagedPath = std::string(folder) + "/none.dat";
        Service<MapManager>::install("MapManager", new MapManager(noCourse));
        ThemeManager::getInstance()->setCurrentTheme(kCharacterOfTheme[mapTheme]);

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
        std::size_t mostObjects = 0;
        CloudManager* scenery = game->getCloudManager();
        GameObjectManager* own = GameObjectManager::create(*game, [&course] { return course.next(); });
        int frame = 0;
        // The perfect player, and a rush every kRushPeriod frames when asked for.
        const auto play = [&] {
            strell->setRotation(0);
            if (rushes && ++frame % kRushPeriod == 0 && strell->getState() == Strell::WALKING) {
                game->startRush();
            }
            own->setRush(strell->getState() == Strell::RUSHING);
        };
        // Past the entry drop and the start scenery, the pools filled (several rushes with them); a
        // second in a brief run.
        const int warmUp = bench::repetitions(6 * kRushPeriod, 60);
        for (int i = 0; i < warmUp; ++i) {
            play();
            own->update(1.0f / 60);
            driver.step();
        }
        for (auto _ : state) {
            const std::size_t obtained = own->getObtainedCount();
            const std::size_t made = scenery->getMadeCount();
            const int coins = CoinWallet::getInstance()->getCoins();
            const int metres = static_cast<int>(strell->getDistance() / 100);
            const int figureState = strell->getState();
            // The frame's own allocations: those of the main thread (the save writer works beside it).
            const long before = gThreadAllocations;
            play();
            own->update(1.0f / 60);
            driver.step();
            glFinish();
            const long allocs = gThreadAllocations - before;

            ++frames;
            mostObjects = std::max(mostObjects, own->getActive().size());
            if (own->getObtainedCount() == obtained && scenery->getMadeCount() == made &&
                CoinWallet::getInstance()->getCoins() == coins && strell->getState() == figureState &&
                static_cast<int>(strell->getDistance() / 100) == metres) {
                quietAllocs += allocs;
                ++quietFrames;
            }
        }
        state.counters["quiet_frame_allocs"] = static_cast<double>(quietAllocs);
        state.counters["quiet_frames"] = static_cast<double>(quietFrames);
        state.counters["walking"] = strell->getState() == Strell::WALKING || strell->getState() == Strell::RUSHING ? 1 : 0;
        state.counters["scenery_pieces"] = static_cast<double>(scenery->getActive().size());
        state.counters["objects_most"] = static_cast<double>(mostObjects);
        own->release();
        state.SetItemsProcessed(frames);
        test::purgeDirector();
        GameServices::end();
        audio->setBackend(nullptr);
        view->release();
        FileUtils::destroyInstance();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
// The plain run of theme 0, then every map theme with rushes (the first two in a brief run); then
// theme 0 on the packaged course's layout and on the densest course, without and with rushes.
void runFrameArgs(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"theme", "rush", "course"})->Args({0, 0, 0});
    for (int theme = 0; theme < bench::repetitions(7, 2); ++theme) {
        benchmark->Args({theme, 1, 0});
    }
    for (int courseKind = 1; courseKind <= 2; ++courseKind) {
        benchmark->Args({0, 0, courseKind});
        benchmark->Args({0, 1, courseKind});
    }
}
BENCHMARK(BM_RunFrame)->Apply(runFrameArgs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
