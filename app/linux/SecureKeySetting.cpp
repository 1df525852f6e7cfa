#include "app/linux/SecureKeySetting.h"

#include "save/SecureStore.h"

#include "platform/linux/UserDefault.h"

std::string secureKeyFromSettings() {
    gale::UserDefault* settings = gale::UserDefault::getInstance();
    const std::string key =
        settings ? settings->getStringForKey(SecureStore::kKeySetting, SecureStore::kShippedKey) : std::string();
    // An empty setting cannot be a key: the shipped one stands.
    return key.empty() ? std::string(SecureStore::kShippedKey) : key;
}
