/*
 * Keeps the one installed provider and asks it for the platform's store on every call; with no
 * provider installed, answers null.
 */
#include "core/SettingsStorage.h"

namespace gale {

namespace {
SettingsStorage::Provider s_provider = nullptr;
} // namespace

SettingsStorage* SettingsStorage::getInstalled() {
    return s_provider != nullptr ? s_provider() : nullptr;
}

void SettingsStorage::setProvider(Provider provider) {
    s_provider = provider;
}

} // namespace gale
