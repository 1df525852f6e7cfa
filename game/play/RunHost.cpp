/*
 * Forwards the figure's and the run parts' requests to the sound, theme and wallet singletons or
 * to the game's display, each with a fallback when that service is absent.
 */
#include "play/RunHost.h"

#include "model/CoinWallet.h"
#include "model/ThemeManager.h"
#include "play/Hud.h"
#include "support/SoundManager.h"

void RunHost::playEffect(int soundId) {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(soundId);
    }
}

int RunHost::getMapThemeType() const {
    const ThemeManager* themes = ThemeManager::getInstance();
    return themes != nullptr ? themes->getCurrentMapThemeType() : 0;
}

// Goes through the display when there is one, so the shown count follows; otherwise the coins go
// straight into the wallet, unseen.
void RunHost::addCoins(int count) {
    if (_hud != nullptr) {
        _hud->addCoins(count);
    } else if (CoinWallet* wallet = CoinWallet::getInstance()) {
        wallet->add(count);
    }
}

GameRandom& RunHost::getRandom() {
    if (_random != nullptr) {
        return *_random;
    }
    if (!_ownRandom) {
        _ownRandom.emplace(); // seeded from the engine's stream, as a source made without a seed is
    }
    return *_ownRandom;
}
