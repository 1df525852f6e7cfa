/*
 * Tests the Configuration singleton: the keys and defaults it holds before any GPU facts are
 * gathered, how recordGPUInfo turns extension text and limits into stored values and support
 * probes, and that getInfo lists every key. Each test works on the one process-wide instance, so
 * TearDown destroys it and the next getInstance or makeInstance starts fresh. gatheredWith fills a
 * fixed set of facts, varying only the extension text, and records them into a newly made
 * instance.
 */
#include "renderer/Configuration.h"

#include "renderer/internal/GPUFacts.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // Destroying the singleton after each test keeps values gathered in one test from reaching the
    // next, which expects defaults.
    void TearDown() override { Configuration::destroyInstance(); }

    // Every limit is fixed (4096, 16, 4) so tests can check they are stored as given; only the
    // extension text varies. The instance belongs to the singleton and goes away through
    // destroyInstance.
    static Configuration* gatheredWith(const char* extensions) {
        detail::GPUFacts facts;
        facts.vendor = "Vendor";
        facts.renderer = "Renderer";
        facts.version = "OpenGL ES 2.0";
        facts.extensions = extensions;
        facts.maxTextureSize = 4096;
        facts.maxTextureUnits = 16;
        facts.maxSamples = 4;
        Configuration* configuration = Configuration::makeInstance();
        detail::recordGPUInfo(*configuration, facts);
        return configuration;
    }
};

TEST_F(ConfigurationTest, InitKeysAndDefaultsWithoutSettingsFile) {
    Configuration* c = Configuration::getInstance();
    EXPECT_EQ(c->getValue("gale.version").asString(), "gale 1.0");
    EXPECT_FALSE(c->getValue("gale.compiled_with_profiler").asBool());
    EXPECT_TRUE(c->getValue("gale.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(c->getValue("gale.build_type").asString(), "RELEASE");
    // The second argument is a fallback value; either way this lookup must yield 60.
    EXPECT_EQ(c->getValue("gale.fps", Value(60)).asInt(), 60);
    // A key that was never set reads as a null Value rather than failing.
    EXPECT_TRUE(c->getValue("no.such.key").isNull());
}

// Before recordGPUInfo runs, support flags read false and limits read 0, yet each light maximum
// already reads 1.
TEST_F(ConfigurationTest, BeforeGatheringEverythingReadsFalse) {
    Configuration* c = Configuration::getInstance();
    EXPECT_FALSE(c->supportsNPOT());
    EXPECT_FALSE(c->supportsShareableVAO());
    EXPECT_EQ(c->getMaxTextureSize(), 0);
    EXPECT_FALSE(c->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(c->getMaxDirectionalLights(), 1);
    EXPECT_EQ(c->getMaxPointLights(), 1);
    EXPECT_EQ(c->getMaxSpotLights(), 1);
}

TEST_F(ConfigurationTest, ExtensionProbesFromExtensionText) {
    struct Case {
        const char* name;
        const char* extensions;
        bool etc1, s3tc, atitc, pvrtc, bgra, discard, vao;
    };
    // A null extension pointer must behave like empty text. BGRA8888 follows the IMG-named
    // extension in the last row, not the EXT one in the Mesa-like row, and ATITC follows the AMD
    // ATC extension.
    const Case cases[] = {
        {"no extension text", nullptr, false, false, false, false, false, false, false},
        {"empty text", "", false, false, false, false, false, false, false},
        {"OES vertex array object by substring", "GL_OES_vertex_array_object", false, false, false, false, false, false,
         true},
        {"Mesa-like list",
         "GL_EXT_texture_format_BGRA8888 GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_s3tc "
         "GL_EXT_discard_framebuffer GL_OES_vertex_array_object",
         true, true, false, false, false, true, true},
        {"device-like list",
         "GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888 GL_AMD_compressed_ATC_texture",
         false, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gatheredWith makes a new instance on each pass, which is why the loop body ends by
        // destroying it before the next case.
        Configuration* conf = gatheredWith(c.extensions);
        // The gl.supports_* keys store what the extension text reports, apart from the supports*()
        // answers checked further down.
        EXPECT_EQ(conf->getValue("gl.supports_ETC1").asBool(), c.etc1);
        EXPECT_EQ(conf->getValue("gl.supports_S3TC").asBool(), c.s3tc);
        EXPECT_EQ(conf->getValue("gl.supports_ATITC").asBool(), c.atitc);
        EXPECT_EQ(conf->getValue("gl.supports_PVRTC").asBool(), c.pvrtc);
        EXPECT_EQ(conf->supportsPVRTC(), c.pvrtc);
        EXPECT_EQ(conf->supportsBGRA8888(), c.bgra);
        EXPECT_EQ(conf->supportsDiscardFramebuffer(), c.discard);
        EXPECT_EQ(conf->supportsShareableVAO(), c.vao);
        EXPECT_EQ(conf->getValue("gl.supports_vertex_array_object").asBool(), c.vao);
        // ETC1, S3TC and ATC data are decoded in software on this platform whatever GL reports.
        EXPECT_FALSE(conf->supportsETC());
        EXPECT_FALSE(conf->supportsS3TC());
        EXPECT_FALSE(conf->supportsATITC());
        // NPOT reads true once facts are gathered, even with no extension text, while it read
        // false before gathering.
        EXPECT_TRUE(conf->supportsNPOT());
        Configuration::destroyInstance();
    }
}

TEST_F(ConfigurationTest, GatheringStoresLimitsAndInfoListsEveryKey) {
    Configuration* c = gatheredWith("GL_OES_vertex_array_object");
    EXPECT_EQ(c->getMaxTextureSize(), 4096);
    EXPECT_EQ(c->getMaxTextureUnits(), 16);
    EXPECT_EQ(c->getMaxSamplesAllowed(), 4);
    EXPECT_EQ(c->getValue("gl.max_texture_size").asInt(), 4096);
    EXPECT_EQ(c->getValue("gl.renderer").asString(), "Renderer");

    // The info text is only searched for each key name, not for values or order.
    const std::string info = c->getInfo();
    const char* keys[] = {"gale.version", "gale.compiled_with_profiler", "gale.compiled_with_gl_state_cache",
                          "gale.build_type", "gl.vendor", "gl.renderer", "gl.version", "gl.max_texture_size",
                          "gl.max_texture_units", "gl.max_samples_allowed", "gl.supports_ETC1", "gl.supports_S3TC",
                          "gl.supports_ATITC", "gl.supports_PVRTC", "gl.supports_NPOT", "gl.supports_BGRA8888",
                          "gl.supports_discard_framebuffer", "gl.supports_vertex_array_object"};
    for (const char* key : keys) {
        EXPECT_NE(info.find(key), std::string::npos) << key;
    }
}

// Calling destroyInstance with no live instance, twice here and once more in TearDown, must not
// crash.
TEST_F(ConfigurationTest, DestroyWithoutInstanceIsSafe) {
    Configuration::destroyInstance();
    Configuration::destroyInstance();
}

} // namespace
} // namespace gale
