// Configuration - the engine's process-wide settings store and its record of what the GPU can do. The
// store holds the engine's build facts and, once `gatherGPUInfo` has run with a GL context current,
// every GPU fact as a "gl.*" key. No settings file is read. Depends on core only.
#pragma once

#include "core/Ref.h"
#include "core/Value.h"

#include <string>

namespace gale {

class Configuration;
namespace test {
class ConfigurationTestHook;
}
namespace detail {
struct GPUFacts;
void recordGPUInfo(Configuration& configuration, const GPUFacts& facts);
} // namespace detail

class Configuration : public Ref {
public:
    /// The singleton, made at start-up by makeInstance.
    static Configuration* getInstance();
    /// Makes and initialises the singleton unless it is made; the live one. Main thread only.
    static Configuration* makeInstance();
    /// Releases the singleton; safe when it was never made.
    static void destroyInstance();

    /// Writes the engine's build keys; always true.
    bool init();
    /// Reads the GL facts into the capability fields and the "gl.*" keys. Needs a current GL context.
    void gatherGPUInfo();
    /// Whether the name occurs anywhere in the extensions text; false before gathering.
    bool checkForGLExtension(const std::string& searchName) const;

    /// The stored value, else the default.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    /// The description of the whole store.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    /// Always false: ETC1 data is decoded in software (the GL fact stays in "gl.supports_ETC1").
    bool supportsETC() const { return false; }
    /// Always false on Linux: DXT data is decoded in software (the GL fact stays in "gl.supports_S3TC").
    bool supportsS3TC() const { return false; }
    /// Always false on Linux: ATC data is decoded in software (the GL fact stays in "gl.supports_ATITC").
    bool supportsATITC() const { return false; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    /// GL_OES_mapbuffer, probed apart from vertex array objects (a driver may have one without the other).
    bool supportsMapBuffer() const { return _supportsMapBuffer; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxDirectionalLights() const { return _maxDirectionalLights; }
    int getMaxPointLights() const { return _maxPointLights; }
    int getMaxSpotLights() const { return _maxSpotLights; }

private:
    friend class test::ConfigurationTestHook;
    template <class>
    friend class Service;
    friend void detail::recordGPUInfo(Configuration& configuration, const detail::GPUFacts& facts);
    Configuration();
    ~Configuration() override = default;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;  // the GL fact; supportsS3TC() reports false on Linux
    bool _supportsATITC = false; // the GL fact; supportsATITC() reports false on Linux
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsMapBuffer = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    std::string _glExtensions; // a copy of the GL text; empty when GL gave none
    int _maxDirectionalLights = 1;
    int _maxPointLights = 1;
    int _maxSpotLights = 1;
    ValueMap _valueDict;
};

} // namespace gale
