/*
 * Keeps a process-wide key/value store of the engine's build facts and GPU facts, reached through
 * the Service registry. makeInstance creates the store and writes the build keys once.
 * gatherGPUInfo then reads the GL strings and limits into a GPUFacts and hands it to
 * recordGPUInfo. recordGPUInfo uses two tables of pointers to members to fill both the capability
 * fields and the "gl.*" keys. Extension checks are plain substring searches of the stored
 * extensions text, so they answer false until gathering has run.
 */
#include "renderer/Configuration.h"

#include "core/Services.h"
#include "renderer/internal/GLFunctions.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>

namespace gale {

namespace {
constexpr GLenum kGLMaxSamples = 0x8D57;

// glGetString can return null; this turns null into an empty text before it reaches a std::string.
const char* textOrEmpty(const GLubyte* text) { return text ? reinterpret_cast<const char*>(text) : ""; }
} // namespace

Configuration::Configuration() { _valueDict.max_load_factor(1.0f); }

Configuration* Configuration::getInstance() { return Service<Configuration>::made("Configuration"); }

// Only the first call creates, initialises and installs the store. Later calls return the
// installed instance unchanged, so init runs once.
Configuration* Configuration::makeInstance() {
    if (!Service<Configuration>::get()) {
        auto* configuration = new Configuration();
        configuration->init();
        Service<Configuration>::install("Configuration", configuration);
    }
    return Service<Configuration>::get();
}

void Configuration::destroyInstance() { Service<Configuration>::destroy(); }

bool Configuration::init() {
    _valueDict["gale.version"] = Value(galeVersion());
    _valueDict["gale.compiled_with_profiler"] = Value(false);
    _valueDict["gale.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["gale.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo() {
    const detail::GLFunctions& gl = detail::gl();
    detail::GPUFacts facts;
    facts.vendor = textOrEmpty(gl.getString(GL_VENDOR));
    facts.renderer = textOrEmpty(gl.getString(GL_RENDERER));
    facts.version = textOrEmpty(gl.getString(GL_VERSION));
    // Left as GL returns it, null included; recordGPUInfo turns a null into an empty string.
    facts.extensions = reinterpret_cast<const char*>(gl.getString(GL_EXTENSIONS));
    gl.getIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    gl.getIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
    gl.getIntegerv(kGLMaxSamples, &facts.maxSamples);
    // A driver without multisampling flags GL_MAX_SAMPLES as an invalid enum; the error must not
    // surface in an unrelated later check.
    gl.getError();
    detail::recordGPUInfo(*this, facts);
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // A substring match, so "vertex_array_object" also matches a longer name such as
    // "GL_OES_vertex_array_object".
    return !_glExtensions.empty() && _glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto found = _valueDict.find(key);
    // When the key is missing, the returned reference is to defaultValue itself, so that argument
    // must outlive the caller's use of the result.
    return found != _valueDict.end() ? found->second : defaultValue;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

namespace detail {

void recordGPUInfo(Configuration& c, const GPUFacts& facts) {
    ValueMap& dict = c._valueDict;
    dict["gl.vendor"] = Value(facts.vendor);
    dict["gl.renderer"] = Value(facts.renderer);
    dict["gl.version"] = Value(facts.version);
    // Set first because the capability loop below reads it through checkForGLExtension.
    c._glExtensions = facts.extensions ? facts.extensions : "";

    // Each limit and capability goes to its field and, where it has one, its "gl.*" key.
    struct Limit {
        int GPUFacts::*fact;
        int Configuration::*field;
        const char* key;
    };
    static constexpr Limit kLimits[] = {
        {&GPUFacts::maxTextureSize, &Configuration::_maxTextureSize, "gl.max_texture_size"},
        {&GPUFacts::maxTextureUnits, &Configuration::_maxTextureUnits, "gl.max_texture_units"},
        {&GPUFacts::maxSamples, &Configuration::_maxSamplesAllowed, "gl.max_samples_allowed"},
    };
    // Each row copies the fact into its field, then writes the key from that field. A
    // maxTextureSize of 4096 sets both _maxTextureSize and "gl.max_texture_size" to 4096.
    for (const Limit& limit : kLimits) {
        c.*limit.field = facts.*limit.fact;
        dict[limit.key] = Value(c.*limit.field);
    }

    struct Capability {
        const char* extension; // null: always supported
        bool Configuration::*field;
        const char* key; // null: no key
    };
    static constexpr Capability kCapabilities[] = {
        {"GL_OES_compressed_ETC1_RGB8_texture", &Configuration::_supportsETC1, "gl.supports_ETC1"},
        {"GL_EXT_texture_compression_s3tc", &Configuration::_supportsS3TC, "gl.supports_S3TC"},
        {"GL_AMD_compressed_ATC_texture", &Configuration::_supportsATITC, "gl.supports_ATITC"},
        {"GL_IMG_texture_compression_pvrtc", &Configuration::_supportsPVRTC, "gl.supports_PVRTC"},
        {nullptr, &Configuration::_supportsNPOT, "gl.supports_NPOT"},
        {"GL_IMG_texture_format_BGRA888", &Configuration::_supportsBGRA8888, "gl.supports_BGRA8888"},
        {"GL_EXT_discard_framebuffer", &Configuration::_supportsDiscardFramebuffer,
         "gl.supports_discard_framebuffer"},
        {"vertex_array_object", &Configuration::_supportsShareableVAO, "gl.supports_vertex_array_object"},
        {"GL_OES_mapbuffer", &Configuration::_supportsMapBuffer, nullptr},
    };
    for (const Capability& capability : kCapabilities) {
        // A null extension means supported whatever the driver reports, so _supportsNPOT is always
        // true after gathering.
        c.*capability.field = !capability.extension || c.checkForGLExtension(capability.extension);
        // A row without a key, like GL_OES_mapbuffer, sets only its field.
        if (capability.key) {
            dict[capability.key] = Value(c.*capability.field);
        }
    }
}

} // namespace detail

} // namespace gale
