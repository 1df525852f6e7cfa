#include "model/CoinWallet.h"

#include "save/SecureStore.h"

#include "core/Services.h"

#include <algorithm>
#include <cstdint>
#include <limits>

CoinWallet::CoinWallet(SecureStore& store) : _store(store), _coins(store.getInt(SecureStore::kCoinsKey, 0)) {}

CoinWallet* CoinWallet::getInstance() {
    return gale::Service<CoinWallet>::get();
}

int CoinWallet::add(int delta) {
    // Held to int's range: a count never wraps round to a negative one.
    const std::int64_t sum = std::int64_t(_coins) + delta;
    _coins = static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    _store.setInt(SecureStore::kCoinsKey, _coins);
    return _coins;
}
