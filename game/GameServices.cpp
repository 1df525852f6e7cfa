#include "GameServices.h"

#include "model/AdPacer.h"
#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "model/ThemeManager.h"
#include "model/MapManager.h"
#include "save/SecureStore.h"
#include "flow/GameFlow.h"

#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"

#include <new>

namespace {

// The game's places, in construction order; the director's reset ends them newest first, before the
// sound and settings they use. The stage comes first: the screens the services below open go
// through its flow.
constexpr gale::Services::Place kGamePlaces[] = {
    {"GameStage", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"GameContext", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"FlowHost", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"SettingsStore", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"SoundManager", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"MapManager", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"SecureStore", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"CoinWallet", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"ThemeManager", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"TextTable", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"GiftTimer", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"AdPacer", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
    {"CrossPromoScheduler", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
};
static_assert(gale::Services::allOfLayer(kGamePlaces, gale::Services::Layer::GAME),
              "the game places only its own services");

// The course's settings: "map_build" and the refused build in the settings store it is handed, the
// server address from the device settings.
class StoredCourseSettings final : public CourseSettings {
public:
    int getMapBuild(int fallback) override { return readInt(SettingsStore::kMapBuild, fallback); }
    void setMapBuild(int build) override { writeInt(SettingsStore::kMapBuild, build); }
    int getRefusedMapBuild(int fallback) override { return readInt(SettingsStore::kMapRefusedBuild, fallback); }
    void setRefusedMapBuild(int build) override { writeInt(SettingsStore::kMapRefusedBuild, build); }
    std::string getMapsServer() override { return gale::bridge::PlatformBridge::courseServer(); }

    SettingsStore* store = nullptr; // not owned: the settings service, which goes before the stage

private:
    int readInt(const char* key, int fallback) const {
        return store != nullptr ? store->getIntWithDefault(key, fallback) : fallback;
    }
    void writeInt(const char* key, int value) {
        if (store != nullptr) {
            store->setInt(key, value);
        }
    }
};

// What the stage owns while the game's services live: the context they were started with (lent to
// the "GameContext" slot), the course's settings and the flow (its host lent to the "FlowHost" slot).
// It goes last of the game's services, after everything made with it.
struct GameStage {
    explicit GameStage(const GameContext& started) : context(started) {}

    GameContext context;
    StoredCourseSettings course;
    GameFlow flow;
};

} // namespace

namespace GameServices {

const GameContext& context() { return GameContext::current(); }

void placeServices() { gale::Services::place(kGamePlaces); }

bool start(const GameContext& context) {
    placeServices();
    if (context.clock == nullptr || context.random == nullptr || context.settings == nullptr ||
        context.audio == nullptr) {
        gale::log("GameServices: the game needs a clock, a random source, settings and audio");
        return false;
    }
    // The stage first: the screens the services below open go through its flow.
    auto* stage = new (std::nothrow) GameStage(context);
    gale::Service<GameStage>::install("GameStage", stage);
    if (stage != nullptr) {
        gale::Service<GameContext>::borrow("GameContext", &stage->context);
        gale::Service<FlowHost>::borrow("FlowHost", &stage->flow.host());
    }
    auto* settings = new (std::nothrow) SettingsStore(*context.settings);
    gale::Service<SettingsStore>::install("SettingsStore", settings);
    auto* sound =
        settings != nullptr ? new (std::nothrow) SoundManager(*settings, *context.audio, *context.random) : nullptr;
    gale::Service<SoundManager>::install("SoundManager", sound);
    if (stage == nullptr || settings == nullptr || sound == nullptr) {
        gale::log("GameServices: out of memory");
        end();
        return false;
    }
    gale::FileUtils* files = gale::FileUtils::getInstance();
    // The course: the downloaded archive in the writable folder first, then the packaged one.
    MapManager::Setup course;
    course.clock = context.clock;
    course.random = context.random;
    stage->course.store = settings;
    course.settings = &stage->course;
    course.download = gale::bridge::PlatformBridge::downloadFile;
    if (files != nullptr) {
        const std::string writable = files->getWritablePath();
        course.writablePath = writable.empty() ? "" : writable + "maps.dat";
        course.packagedPath = files->fullPathForFilename("maps.dat");
    }
    gale::Service<MapManager>::install("MapManager", new (std::nothrow) MapManager(std::move(course)));
    // Progress: the save store (written off the frame), the wallet and the catalogue over it, the texts.
    const std::string folder = files != nullptr ? files->getWritablePath() : std::string();
    // A snapshot's write (on the main thread, so none is under way) killed midway left its temporary file.
    if (!folder.empty()) {
        if (const int stale = gale::removeStaleTemporaryFiles(folder + GameUtil::kShareImageName); stale > 0) {
            gale::log("GameServices: removed %d temporary file(s) left by an interrupted write", stale);
        }
    }
    auto* store =
        new (std::nothrow) SecureStore(folder, context.secureKey.empty() ? SecureStore::kShippedKey : context.secureKey,
                                       *context.clock, SecureStore::Writes::IN_BACKGROUND);
    gale::Service<SecureStore>::install("SecureStore", store);
    if (store != nullptr) {
        gale::Service<CoinWallet>::install("CoinWallet", new (std::nothrow) CoinWallet(*store));
        gale::Service<ThemeManager>::install("ThemeManager",
                                             new (std::nothrow) ThemeManager(*store, context.random->engine()));
    }
    const bool chinese = context.language == 1;
    gale::Service<TextTable>::install(
        "TextTable", new (std::nothrow) TextTable([chinese] { return chinese; }, context.random->engine()));
    TextTable* texts = TextTable::getInstance();
    // The services below open screens through the flow, which outlives them (the stage goes last).
    FlowHost& flow = stage->flow.host();
    if (store != nullptr && texts != nullptr) {
        GiftTimer::Screens screens;
        screens.offerGift = [&flow] { flow.openGiftOffer(); };
        screens.showTips = [&flow] { flow.showGiftTips(true); };
        gale::Service<GiftTimer>::install(
            "GiftTimer", new (std::nothrow) GiftTimer(*store, *context.clock, *context.random, *texts, screens));
    }
    // The rewarded video's reward: the gift animation over whatever scene runs.
    gale::Service<AdPacer>::install(
        "AdPacer", new (std::nothrow) AdPacer(*settings, *context.clock, [&flow](int coins) { flow.openGift(coins); }));
    gale::Service<CrossPromoScheduler>::install(
        "CrossPromoScheduler", new (std::nothrow) CrossPromoScheduler(*settings, *context.clock,
                                                                      [&flow](int kind) { flow.showCrossPromotion(kind); }));
    if (store == nullptr || CoinWallet::getInstance() == nullptr || ThemeManager::getInstance() == nullptr ||
        texts == nullptr || GiftTimer::getInstance() == nullptr || AdPacer::getInstance() == nullptr ||
        CrossPromoScheduler::getInstance() == nullptr) {
        gale::log("GameServices: out of memory");
        end();
        return false;
    }
    settings->setMusicListener([sound](bool on) {
        if (on) {
            sound->playBackgroundMusic();
        } else {
            sound->stopBackgroundMusic();
        }
    });
    return true;
}

void end() {
    gale::Service<CrossPromoScheduler>::destroy();
    gale::Service<AdPacer>::destroy();
    gale::Service<GiftTimer>::destroy();
    gale::Service<TextTable>::destroy();
    gale::Service<ThemeManager>::destroy();
    gale::Service<CoinWallet>::destroy();
    gale::Service<SecureStore>::destroy(); // drains its writer
    gale::Service<MapManager>::destroy();
    gale::Service<SoundManager>::destroy();
    gale::Service<SettingsStore>::destroy();
    gale::Service<FlowHost>::destroy();
    gale::Service<GameContext>::destroy();
    gale::Service<GameStage>::destroy();
}

} // namespace GameServices
