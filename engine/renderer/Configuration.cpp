#include "renderer/Configuration.h"

#include "core/Services.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>

namespace gale {

namespace {
constexpr GLenum kGLMaxSamples = 0x8D57;

const char* textOrEmpty(const GLubyte* text) { return text ? reinterpret_cast<const char*>(text) : ""; }
} // namespace

Configuration::Configuration() { _valueDict.max_load_factor(1.0f); }

Configuration* Configuration::getInstance() {
    return Service<Configuration>::getOrMake("Configuration", [] {
        auto* configuration = new Configuration();
        configuration->init();
        return configuration;
    });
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
    detail::GPUFacts facts;
    facts.vendor = textOrEmpty(glGetString(GL_VENDOR));
    facts.renderer = textOrEmpty(glGetString(GL_RENDERER));
    facts.version = textOrEmpty(glGetString(GL_VERSION));
    facts.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
    glGetIntegerv(kGLMaxSamples, &facts.maxSamples);
    // A driver without multisampling flags GL_MAX_SAMPLES as an invalid enum; the error must not
    // surface in an unrelated later check.
    glGetError();
    detail::recordGPUInfo(*this, facts);
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return !_glExtensions.empty() && _glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

namespace detail {

void recordGPUInfo(Configuration& c, const GPUFacts& facts) {
    ValueMap& dict = c._valueDict;
    dict["gl.vendor"] = Value(facts.vendor);
    dict["gl.renderer"] = Value(facts.renderer);
    dict["gl.version"] = Value(facts.version);
    c._glExtensions = facts.extensions ? facts.extensions : "";

    c._maxTextureSize = facts.maxTextureSize;
    dict["gl.max_texture_size"] = Value(c._maxTextureSize);
    c._maxTextureUnits = facts.maxTextureUnits;
    dict["gl.max_texture_units"] = Value(c._maxTextureUnits);
    c._maxSamplesAllowed = facts.maxSamples;
    dict["gl.max_samples_allowed"] = Value(c._maxSamplesAllowed);

    c._supportsETC1 = c.checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    dict["gl.supports_ETC1"] = Value(c._supportsETC1);
    c._supportsS3TC = c.checkForGLExtension("GL_EXT_texture_compression_s3tc");
    dict["gl.supports_S3TC"] = Value(c._supportsS3TC);
    c._supportsATITC = c.checkForGLExtension("GL_AMD_compressed_ATC_texture");
    dict["gl.supports_ATITC"] = Value(c._supportsATITC);
    c._supportsPVRTC = c.checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    dict["gl.supports_PVRTC"] = Value(c._supportsPVRTC);
    c._supportsNPOT = true;
    dict["gl.supports_NPOT"] = Value(c._supportsNPOT);
    c._supportsBGRA8888 = c.checkForGLExtension("GL_IMG_texture_format_BGRA888");
    dict["gl.supports_BGRA8888"] = Value(c._supportsBGRA8888);
    c._supportsDiscardFramebuffer = c.checkForGLExtension("GL_EXT_discard_framebuffer");
    dict["gl.supports_discard_framebuffer"] = Value(c._supportsDiscardFramebuffer);
    c._supportsShareableVAO = c.checkForGLExtension("vertex_array_object");
    dict["gl.supports_vertex_array_object"] = Value(c._supportsShareableVAO);
    c._supportsMapBuffer = c.checkForGLExtension("GL_OES_mapbuffer");
}

} // namespace detail

} // namespace gale
