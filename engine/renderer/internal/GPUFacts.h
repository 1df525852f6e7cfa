// GPUFacts - the raw facts `Configuration::gatherGPUInfo` reads from GL, so that the capability
// parsing can be fed from a table in tests. Internal to the renderer.
#pragma once

namespace gale {
class Configuration;
}

namespace gale::detail {

struct GPUFacts {
    const char* vendor = nullptr;     // may be null
    const char* renderer = nullptr;   // may be null
    const char* version = nullptr;    // may be null
    const char* extensions = nullptr; // may be null: every extension then reads absent
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    int maxSamples = 0;
};

/// Stores the facts in the configuration's fields and "gl.*" keys, as gathering from GL does.
void recordGPUInfo(Configuration& configuration, const GPUFacts& facts);

} // namespace gale::detail
