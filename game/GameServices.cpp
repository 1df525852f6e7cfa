#include "GameServices.h"

#include "support/GameUtil.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"

#include "core/Log.h"
#include "core/Services.h"

#include <new>

namespace GameServices {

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
    gale::Service<SoundManager>::destroy();
    gale::Service<SettingsStore>::destroy();
}

} // namespace GameServices
