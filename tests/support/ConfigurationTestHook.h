// ConfigurationTestHook - stores a configuration value, as a settings file would, for tests of the
// keys the engine reads at start-up.
#pragma once

#include "renderer/Configuration.h"

#include <string>

namespace gale::test {

class ConfigurationTestHook {
public:
    static void setValue(const std::string& key, const Value& value) {
        Configuration::makeInstance()->_valueDict[key] = value;
    }
};

} // namespace gale::test
