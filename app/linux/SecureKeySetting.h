// SecureKeySetting - the save file's cipher key as the program hands it to the save store: the
// settings store's "secureKey" when it holds text, else the key the game ships with.
#pragma once

#include <string>

/// The cipher key for SecureStore; reads the settings store (made on first use).
std::string secureKeyFromSettings();
