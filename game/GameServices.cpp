#include "GameServices.h"

#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "save/MapManager.h"
#include "save/SecureStore.h"

#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"

#include "PlatformBridge.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"

#include <new>

namespace {

GameContext s_context;

// The course's settings: "map_build" in the settings store, the server address from the device
// settings.
class StoredCourseSettings final : public CourseSettings {
public:
    int getMapBuild(int fallback) override {
        SettingsStore* settings = SettingsStore::getInstance();
        return settings != nullptr ? settings->getIntWithDefault(SettingsStore::kMapBuild, fallback) : fallback;
    }
    void setMapBuild(int build) override {
        if (SettingsStore* settings = SettingsStore::getInstance()) {
            settings->setInt(SettingsStore::kMapBuild, build);
        }
    }
    std::string getMapsServer() override { return gale::bridge::PlatformBridge::courseServer(); }
};

StoredCourseSettings s_courseSettings;

} // namespace

namespace GameServices {

const GameContext& context() {
    return s_context;
}

bool start(const GameContext& context) {
    if (context.clock == nullptr || context.random == nullptr || context.settings == nullptr ||
        context.audio == nullptr) {
        gale::log("GameServices: the game needs a clock, a random source, settings and audio");
        return false;
    }
    GameUtil::setLanguage(context.language);
    auto* settings = new (std::nothrow) SettingsStore(*context.settings);
    gale::Service<SettingsStore>::install("SettingsStore", settings);
    auto* sound = settings != nullptr ? new (std::nothrow) SoundManager(*settings, *context.audio, *context.random)
                                      : nullptr;
    gale::Service<SoundManager>::install("SoundManager", sound);
    if (settings == nullptr || sound == nullptr) {
        gale::log("GameServices: out of memory");
        end();
        return false;
    }
    // The player's progress: the save store in the writable folder (written in the background), the
    // coin wallet and the character catalogue over it.
    gale::FileUtils* files = gale::FileUtils::getInstance();
    const std::string writable = files != nullptr ? files->getWritablePath() : std::string();
    auto* store = new (std::nothrow) SecureStore(
        writable, settings->getString(SecureStore::kKeySetting, SecureStore::kShippedKey), *context.clock,
        SecureStore::Writes::IN_BACKGROUND);
    gale::Service<SecureStore>::install("SecureStore", store);
    auto* wallet = store != nullptr ? new (std::nothrow) CoinWallet(*store) : nullptr;
    gale::Service<CoinWallet>::install("CoinWallet", wallet);
    auto* themes = store != nullptr ? new (std::nothrow) ThemeManager(*store, context.random->engine()) : nullptr;
    gale::Service<ThemeManager>::install("ThemeManager", themes);
    if (store == nullptr || wallet == nullptr || themes == nullptr) {
        gale::log("GameServices: out of memory");
        end();
        return false;
    }
    // The course: the downloaded archive in the writable folder first, then the packaged one.
    MapManager::Setup course;
    course.clock = context.clock;
    course.random = context.random;
    course.settings = &s_courseSettings;
    course.download = gale::bridge::PlatformBridge::downloadFile;
    if (files != nullptr) {
        course.writablePath = writable.empty() ? "" : writable + "maps.dat";
        course.packagedPath = files->fullPathForFilename("maps.dat");
    }
    gale::Service<MapManager>::install("MapManager", new (std::nothrow) MapManager(std::move(course)));
    s_context = context;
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
    s_context = GameContext{};
    gale::Service<MapManager>::destroy();
    gale::Service<ThemeManager>::destroy();
    gale::Service<CoinWallet>::destroy();
    gale::Service<SecureStore>::destroy();
    gale::Service<SoundManager>::destroy();
    gale::Service<SettingsStore>::destroy();
}

} // namespace GameServices
