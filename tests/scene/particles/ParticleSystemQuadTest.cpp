// Quad particles on the headless GL context: property lists loaded and drawn, broken and hostile
// ones refused, quad geometry and colour, and batching.
#include "scene/particles/ParticleSystemQuad.h"

#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace gale {
namespace {

using test::Rgba;

class ParticleSystemQuadTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // A 64 x 64 view, with black as the clear colour, so any pixel no particle covers reads
        // black.
        _director = test::startDirectorWithGLView(Size(64, 64));
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            test::purgeDirector();
        }
        test::GLTest::TearDown();
    }
    // Particle property lists are looked up under a particles/ folder of the test data.
    static std::string fixture(const std::string& name) { return test::fixturePath("particles/" + name); }
    /// The pixel at (x, y) in scene points (origin at the lower left).
    Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }
    /// A loaded system reduced to still particles at (x, y).
    static ParticleSystemQuad* still(const std::string& file, float x, float y) {
        // Speed and start radius are set to 0 so particles stay at the emitter's position.
        // EXPECT_NE does not stop the test, so a null is returned for the caller to assert on.
        ParticleSystemQuad* system = ParticleSystemQuad::create(fixture(file));
        EXPECT_NE(system, nullptr) << file;
        if (system) {
            system->setSpeed(0);
            system->setStartRadius(0);
            system->setPosition(x, y);
        }
        return system;
    }

    test::FrameDriver _driver{0.25f};
    Director* _director = nullptr;
};

// Channels within 2, including alpha.
bool near(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 &&
           std::abs(a.a - b.a) <= 2;
}

TEST_F(ParticleSystemQuadTest, FixtureListsLoadAndDrawTheirOwnTextures) {
    Scene* scene = Scene::create();
    ParticleSystemQuad* gzipped = still("gravity_gzip.plist", 8, 8);
    ParticleSystemQuad* zlibbed = still("radius_zlib.plist", 24, 8);
    ParticleSystemQuad* file = still("texture_file.plist", 40, 8);
    ParticleSystemQuad* none = still("no_texture.plist", 56, 8);
    ASSERT_TRUE(gzipped && zlibbed && file && none);
    EXPECT_EQ(zlibbed->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(gzipped->getEmissionRate(), 10.0f); // 20 particles over a 2 s life
    // Two embedded images without a texture name still get a texture each.
    EXPECT_NE(gzipped->getTexture(), zlibbed->getTexture());
    // A list without an image has no texture; its particles draw white, as the probe below
    // expects.
    EXPECT_EQ(none->getTexture(), nullptr);
    for (ParticleSystemQuad* s : {gzipped, zlibbed, file, none}) {
        scene->addChild(s);
    }
    _director->runWithScene(scene);
    // Three frames let the systems emit before the pixels are read.
    _driver.step(3);

    struct Probe {
        const char* name;
        int x, y;
        Rgba want;
    };
    const Probe probes[] = {{"gzip red", 8, 8, {255, 0, 0, 255}},
                            {"zlib green", 24, 8, {0, 255, 0, 255}},
                            {"file blue", 40, 8, {0, 0, 255, 255}},
                            {"no texture white", 56, 8, {255, 255, 255, 255}},
                            {"between", 16, 8, {0, 0, 0, 255}}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_PRED2(near, at(p.x, p.y), p.want) << ::testing::PrintToString(at(p.x, p.y));
    }
    // Four textures: four draws.
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 4);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(ParticleSystemQuadTest, BrokenAndHostileListsFailCleanly) {
    // Each list must make create return nullptr, including one whose file does not exist.
    for (const char* name : {"emitter_type_2.plist", "max_negative.plist", "max_huge.plist", "bad_base64.plist",
                             "bad_inflate.plist", "not_an_image.plist", "inflation_bomb.plist", "empty_dict.plist",
                             "not_xml.plist", "missing.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ParticleSystemQuad::create(fixture(name)), nullptr);
    }
}

TEST_F(ParticleSystemQuadTest, NamedConfigurationsReadWholeNumbersAndFlip) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(fixture("config_named.plist"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getConfigName(), "named");
    EXPECT_EQ(system->getStartRadius(), 12.0f);
    EXPECT_EQ(system->getEndRadius(), 3.0f);
    EXPECT_EQ(system->getRotatePerSecond(), 45.0f);
    // A source factor of 1, which is GL_ONE.
    EXPECT_EQ(system->getBlendFunc().src, 1u);
    EXPECT_EQ(system->getYFlip(), -1);
    EXPECT_EQ(system->getPosition(), Vec2(32, 32));
    // The description reports the total particle count read from the list, here 20.
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 20>");
}

TEST_F(ParticleSystemQuadTest, OneParticleOfSizeTenDrawsATenByTenSquare) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_NE(system, nullptr);
    system->setLife(100);
    system->setStartSize(10);
    // End size equal to start keeps the particle at 10 for its whole life.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(Color4F(1, 0.5f, 0, 1));
    system->setEndColor(Color4F(1, 0.5f, 0, 1));
    system->setEmissionRate(10);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setPosition(20, 30);
    Scene* scene = Scene::create();
    scene->addChild(system);
    _director->runWithScene(scene);
    _driver.step(2);
    // One live particle: the index counts particles in use, and the capacity is 1.
    ASSERT_EQ(system->getParticleIndex(), 1);

    // Green 0.5 x 255 = 127.5 is drawn as 127.
    const Rgba orange{255, 127, 0, 255};
    const Rgba black{0, 0, 0, 255};
    // A size-10 particle centred at (20, 30) covers x 15..24 and y 25..34.
    for (int x = 15; x < 25; ++x) {
        for (int y = 25; y < 35; ++y) {
            ASSERT_PRED2(near, at(x, y), orange) << x << "," << y;
        }
    }
    // One pixel past each edge: left 14, right 25, below 24, above 35.
    for (auto [x, y] : {std::pair{14, 30}, {25, 30}, {20, 24}, {20, 35}}) {
        EXPECT_PRED2(near, at(x, y), black) << x << "," << y;
    }
}

TEST_F(ParticleSystemQuadTest, QuadCornersRotateClockwiseAndColoursTruncateWithinBytes) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_NE(system, nullptr);
    Particle p;
    p.size = 10;
    p.color = Color4F(1, 0.25f, 0, 0.5f);
    // The quad is centred on the given position with half the size on each side: (100, 50) +/- 5
    // gives (95, 45) to (105, 55).
    system->updateQuadWithParticle(&p, Vec2(100, 50));
    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_EQ(q.bl.vertices, Vec3(95, 45, 0));
    EXPECT_EQ(q.tr.vertices, Vec3(105, 55, 0));
    // Colours are truncated when scaled to bytes: 0.25 x 255 = 63.75 becomes 63, and 0.5 x 255 =
    // 127.5 becomes 127.
    EXPECT_EQ(q.tl.colors, Color4B(255, 63, 0, 127));

    // Turned 90 degrees clockwise about the centre: the bottom-left corner goes to the top-left.
    p.rotation = 90;
    // With opacity modifying RGB, each colour channel is multiplied by alpha: green 0.25 x 0.5 x
    // 255 = 31.875 becomes 31.
    system->setOpacityModifyRGB(true);
    system->updateQuadWithParticle(&p, Vec2(100, 50));
    // EXPECT_NEAR, because the rotated corners come from sine and cosine and need not land
    // exactly.
    EXPECT_NEAR(q.bl.vertices.x, 95, 1e-4);
    EXPECT_NEAR(q.bl.vertices.y, 55, 1e-4);
    EXPECT_NEAR(q.tr.vertices.x, 105, 1e-4);
    EXPECT_NEAR(q.tr.vertices.y, 45, 1e-4);
    EXPECT_EQ(q.br.colors, Color4B(127, 31, 0, 127)); // red 1 at alpha 0.5 is 127.5, truncated

    // Colours that drifted outside 0..1 (or became NaN) are held to the byte's range.
    p.color = Color4F(1.2f, -0.3f, 0.5f, std::nanf(""));
    system->setOpacityModifyRGB(false);
    system->updateQuadWithParticle(&p, Vec2(0, 0));
    // Clamped: 1.2 becomes 255, -0.3 becomes 0, 0.5 becomes 127 and a NaN alpha becomes 0. Opacity
    // no longer scales RGB here.
    EXPECT_EQ(q.bl.colors, Color4B(255, 0, 127, 0));
}

TEST_F(ParticleSystemQuadTest, SystemsSharingATextureDrawInOneCallAndFinishedOnesQueueNothing) {
    Scene* scene = Scene::create();
    Texture2D* texture = nullptr;
    for (int i = 0; i < 10; ++i) {
        // Ten copies of one list, 6 points apart on row 40. All of them use the same texture, as
        // checked below.
        ParticleSystemQuad* system = still("gravity_gzip.plist", 6.0f * i, 40);
        ASSERT_NE(system, nullptr);
        system->setTotalParticles(150);
        system->setLife(0.6f);
        // A 0.5 duration and a 0.6 life make every emitter stop and every particle die within a
        // few frames.
        system->setDuration(0.5f);
        EXPECT_TRUE(texture == nullptr || system->getTexture() == texture);
        texture = system->getTexture();
        scene->addChild(system);
    }
    _director->runWithScene(scene);
    _driver.step(2);
    // The ten systems share one texture and are drawn in a single batch.
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_GT(_director->getRenderer()->getDrawnVertices(), 0);
    _driver.step(4); // the emitters stopped and every particle died
    EXPECT_EQ(_director->getRenderer()->getDrawnVertices(), 0);
}

TEST_F(ParticleSystemQuadTest, GrowingTheCapacityRebuildsAndShrinkingOnlyResets) {
    ParticleSystemQuad* system = ParticleSystemQuad::create(fixture("gravity_gzip.plist"));
    ASSERT_NE(system, nullptr);
    // Growing from 20 to 100 rebuilds the buffers. The emission rate is recomputed as total /
    // life: 100 / 2 = 50.
    system->setTotalParticles(100);
    EXPECT_EQ(system->getTotalParticles(), 100);
    EXPECT_EQ(system->getEmissionRate(), 50.0f);
    // Every new quad samples the whole texture.
    EXPECT_EQ(system->getQuads()[99].tr.texCoords.u, 1.0f);
    EXPECT_EQ(system->getQuads()[99].bl.texCoords.v, 1.0f);
    // Shrinking to 10 is accepted.
    system->setTotalParticles(10);
    EXPECT_EQ(system->getTotalParticles(), 10);
    // A count above kMaxParticles is refused and the earlier total of 10 stays.
    system->setTotalParticles(ParticleSystem::kMaxParticles + 1);
    EXPECT_EQ(system->getTotalParticles(), 10);
}

} // namespace
} // namespace gale
