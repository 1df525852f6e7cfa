// The particle simulation without GL: emission, both emitter modes against their closed forms,
// the position types, capacity changes and removal when finished.
#include "scene/particles/ParticleSystem.h"

#include "core/Ref.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gale {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Records the display position of every quad written, in order.
class ProbeSystem : public ParticleSystem {
public:
    // Builds a system the caller owns through one reference. initWithTotalParticles sizes the
    // particle array. A life of 100 keeps particles alive in every test that does not set its own.
    // An end size equal to the start size keeps sizes fixed, so only positions change between
    // frames.
    static ProbeSystem* make(int capacity) {
        auto* system = new ProbeSystem();
        EXPECT_TRUE(system->initWithTotalParticles(capacity));
        system->setLife(100);
        system->setEndSize(START_SIZE_EQUAL_TO_END_SIZE);
        return system;
    }
    // Records instead of drawing. Each call appends the display position and the particle's size,
    // so a test can read what update wrote and in which order.
    void updateQuadWithParticle(Particle* particle, const Vec2& newPosition) override {
        written.push_back(newPosition);
        sizes.push_back(particle->size);
    }
    // Writes the protected flip factor directly. The closed forms below multiply the expected y by
    // it, so -1 mirrors the y of a particle's motion.
    void setYFlip(int flip) { _yFlip = flip; }
    std::vector<Vec2> written;
    std::vector<float> sizes;
};

// Releases the held reference when the scope ends, including when an ASSERT leaves a test or a
// loop iteration early. Each system and parent made with a reference is therefore given back
// exactly once.
struct Releaser {
    Ref* ref;
    ~Releaser() { ref->release(); }
};

// Each case runs one particle for 120 frames of 1/60 s. In the thrown case the step sum is
// 120*121/2 = 7260, so x = 120*cos30°*50/60 + 2*7260/3600 ≈ 86.60 + 4.03 = 90.63 and y = 50 -
// 40*7260/3600 ≈ 50 - 80.67 = -30.67. The flipped case expects y = +30.67.
TEST(ParticleSystemTest, GravityModeFollowsTheClosedForm) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        const char* name;
        float angle, speed;
        Vec2 gravity;
        int yFlip;
    };
    const Case cases[] = {
        {"straight up", 90, 30, Vec2(0, 0), 1},
        {"thrown with gravity", 30, 50, Vec2(2, -40), 1},
        {"thrown, flipped", 30, 50, Vec2(2, -40), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSystem* system = ProbeSystem::make(1);
        Releaser keep{system};
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        system->setAngle(c.angle);
        system->setSpeed(c.speed);
        system->setGravity(c.gravity);
        system->setYFlip(c.yFlip);
        ASSERT_TRUE(system->addParticle());
        const int n = 120;
        for (int i = 0; i < n; ++i) {
            system->update(dt);
        }
        // Velocity first, then position, each step: x_n = n*v0*dt + g*dt^2*n(n+1)/2.
        const double a = c.angle * kPi / 180.0;
        // Step k adds k*g*dt^2 because velocity is updated before position, which is why the sum
        // 1+2+…+n appears.
        const double steps = n * (n + 1) / 2.0;
        const double x = n * std::cos(a) * c.speed * dt + c.gravity.x * dt * dt * steps;
        const double y = (n * std::sin(a) * c.speed * dt + c.gravity.y * dt * dt * steps) * c.yFlip;
        const Particle& p = system->getParticles()[0];
        EXPECT_NEAR(p.position.x, x, 1e-4);
        EXPECT_NEAR(p.position.y, y, 1e-4);
        // Exact equality: in GROUPED mode the last quad is written at the particle's own stored
        // position, with no emitter offset added.
        EXPECT_EQ(system->written.back().x, p.position.x);
    }
}

// The particle is born at the origin with no speed or gravity set here, so its offset from the
// centre has no direction. The exact comparison fails on any drift or on NaN, so large radial and
// tangential accelerations must leave it in place for all ten steps.
TEST(ParticleSystemTest, AParticleAtTheCentreFeelsNoRadialOrTangentialAcceleration) {
    ProbeSystem* system = ProbeSystem::make(1);
    Releaser keep{system};
    system->setRadialAccel(500);
    system->setTangentialAccel(300);
    ASSERT_TRUE(system->addParticle());
    for (int i = 0; i < 10; ++i) {
        system->update(0.1f);
    }
    EXPECT_EQ(system->getParticles()[0].position, Vec2(0, 0));
}

// After 30 steps of 0.05 s the angle is 20 + 30*90*0.05 = 155°. In the shrinking case the radius
// is 50 + 1.5*(10-50)/4 = 35, giving x = -cos155°*35 ≈ 31.72 and y = -sin155°*35 ≈ -14.79. An end
// radius of -1 keeps the radius at 50.
TEST(ParticleSystemTest, RadiusModeFollowsTheClosedForm) {
    const float dt = 0.05f;
    struct Case {
        const char* name;
        float endRadius;
        int yFlip;
    };
    const Case cases[] = {{"shrinking", 10, 1}, {"constant radius", -1, 1}, {"shrinking, flipped", 10, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeSystem* system = ProbeSystem::make(1);
        Releaser keep{system};
        system->setEmitterMode(ParticleSystem::Mode::RADIUS);
        // The life of 4 is the span over which the radius moves from 50 to the end radius, which
        // is why the expected radius divides by 4.
        system->setLife(4);
        system->setAngle(20);
        system->setStartRadius(50);
        system->setEndRadius(c.endRadius);
        system->setRotatePerSecond(90);
        system->setYFlip(c.yFlip);
        ASSERT_TRUE(system->addParticle());
        const int n = 30;
        for (int i = 0; i < n; ++i) {
            system->update(dt);
        }
        const double angle = (20 + n * 90 * dt) * kPi / 180.0;
        const double radius = c.endRadius == -1 ? 50.0 : 50.0 + n * dt * (c.endRadius - 50.0) / 4.0;
        const Particle& p = system->getParticles()[0];
        EXPECT_NEAR(p.position.x, -std::cos(angle) * radius, 1e-4);
        EXPECT_NEAR(p.position.y, -std::sin(angle) * radius * c.yFlip, 1e-4);
    }
}

TEST(ParticleSystemTest, EmissionFollowsRateLeftoversCapacityAndDuration) {
    // Rate 10, dt 0.25: 0.25 > 0.1 and 0.15 > 0.1 add two, 0.05 is left.
    ProbeSystem* system = ProbeSystem::make(100);
    Releaser keep{system};
    system->setEmissionRate(10);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 2);
    // The unspent 0.05 s stays in the counter instead of being dropped.
    EXPECT_NEAR(system->getEmitCounter(), 0.05f, 1e-6);
    // The particle index matches the live count here and again after a death in a later test.
    EXPECT_EQ(system->getParticleIndex(), 2);

    // At capacity no emission time builds up, so nothing bursts out when particles die.
    ProbeSystem* full = ProbeSystem::make(2);
    Releaser keepFull{full};
    full->setEmissionRate(10);
    full->setDuration(ParticleSystem::DURATION_INFINITY);
    full->setLife(0.3f);
    // 0.25 s at rate 10 emits two particles, which fills capacity 2 exactly.
    full->update(0.25f);
    EXPECT_EQ(full->getParticleCount(), 2);
    full->update(1.0f); // both die; the counter was not fed while full
    EXPECT_EQ(full->getParticleCount(), 0);
    full->update(0.0f);
    EXPECT_EQ(full->getParticleCount(), 0);

    // Duration 1 with dt 0.6: the second update stops the emitter at elapsed 1.
    ProbeSystem* timed = ProbeSystem::make(100);
    Releaser keepTimed{timed};
    timed->setEmissionRate(10);
    timed->setDuration(1);
    timed->update(0.6f);
    EXPECT_TRUE(timed->isActive());
    // This update would reach 1.2 s, past the duration. Elapsed is held at the duration, not 1.2,
    // and the counter is reset to 0.
    timed->update(0.6f);
    EXPECT_FALSE(timed->isActive());
    EXPECT_EQ(timed->getElapsed(), 1.0f);
    EXPECT_EQ(timed->getEmitCounter(), 0.0f);
}

// Three particles fill capacity 3. The first lives 1 s with no speed; the other two live 5 s at
// speed 10. After 2 s only two quads are written, and slot 0 holds a survivor with 5 - 2 = 3 s
// left.
TEST(ParticleSystemTest, DeadParticlesAreReplacedByTheLastAndSizesKeepWithEndSizeMinusOne) {
    ProbeSystem* system = ProbeSystem::make(3);
    Releaser keep{system};
    system->setStartSize(8);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setLife(1);
    ASSERT_TRUE(system->addParticle());
    system->setLife(5);
    system->setSpeed(10);
    ASSERT_TRUE(system->addParticle());
    ASSERT_TRUE(system->addParticle());
    EXPECT_FALSE(system->addParticle());
    system->update(2.0f); // the first dies; the last takes its place and is advanced in the same pass
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_EQ(system->getParticleIndex(), 2);
    EXPECT_EQ(system->written.size(), 2u);
    EXPECT_NEAR(system->getParticles()[0].timeToLive, 3.0f, 1e-6);
    // Start size 8, with the end size set equal to the start in make, means no size change over
    // life, so every recorded size stays 8.
    for (float size : system->sizes) {
        EXPECT_EQ(size, 8.0f);
    }
    // No time: nothing moves, every live quad is written again.
    const Vec2 before = system->getParticles()[0].position;
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticles()[0].position, before);
    EXPECT_EQ(system->written.size(), 4u);
}

// The drop to 4 removes none of the six live particles. Adds fail, and 0.5 s at rate 100 emits
// nothing, so the count stays 6.
TEST(ParticleSystemTest, LoweringTheTotalBelowTheLiveCountStopsAdding) {
    ProbeSystem* system = ProbeSystem::make(10);
    Releaser keep{system};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(system->addParticle());
    }
    system->setTotalParticles(4);
    EXPECT_FALSE(system->addParticle());
    system->setEmissionRate(100);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 6);
    system->setTotalParticles(50); // never past the array
    // The request for 50 is clamped to the 10 slots that make(10) allocated.
    EXPECT_EQ(system->getTotalParticles(), 10);
}

// The parent's offset of (5, 7) never reaches the written position: y stays 0 in every mode. FREE
// and RELATIVE leave the particle where it was born, so after the emitter moves from 10 to 20 it
// is drawn 10 back. GROUPED carries it with the emitter.
TEST(ParticleSystemTest, PositionTypesDecideWhetherParticlesFollowTheEmitter) {
    struct Case {
        ParticleSystem::PositionType type;
        float shownX; // display x of a particle born at 0 after the emitter moved by 10
    };
    const Case cases[] = {{ParticleSystem::PositionType::FREE, -10},
                          {ParticleSystem::PositionType::RELATIVE, -10},
                          {ParticleSystem::PositionType::GROUPED, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Scene::create();
        // The retain pairs with the release done by the Releaser on the next line.
        parent->retain();
        Releaser keepParent{parent};
        parent->setPosition(5, 7);
        ProbeSystem* system = ProbeSystem::make(1);
        Releaser keep{system};
        parent->addChild(system);
        system->setPosition(10, 0);
        system->setPositionType(c.type);
        ASSERT_TRUE(system->addParticle());
        system->setPosition(20, 0);
        // A zero-length update only redraws, so the shown x depends on the position type alone.
        system->update(0.0f);
        EXPECT_NEAR(system->written.back().x, c.shownX, 1e-4);
        EXPECT_NEAR(system->written.back().y, 0, 1e-4);
    }
}

TEST(ParticleSystemTest, AutoRemoveWaitsForTheEmitterToStopAndTheLastParticleToDie) {
    Node* parent = Scene::create();
        parent->retain();
    Releaser keepParent{parent};
    ProbeSystem* system = ProbeSystem::make(5);
    parent->addChild(system, 0, 7);
    system->release(); // the parent holds the only reference
    system->setAutoRemoveOnFinish(true);
    system->setLife(1.5f);
    system->setEmissionRate(1);
    system->setDuration(2.5f);

    // With life 1.5, rate 1 and duration 2.5, the counter passes 1 here and one particle is born.
    // It dies during the next 0.4 s, before the leftover 0.2 plus 0.4 reaches 1 again. The emitter
    // is still active, so the system stays attached.
    system->update(1.2f); // one particle
    EXPECT_EQ(system->getParticleCount(), 1);
    system->update(0.4f); // it dies before the next emission: a sparse emitter stays
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), parent);
    system->update(0.5f);
    system->update(1.0f); // the emitter stops with one particle left
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 1);
    EXPECT_EQ(system->getParent(), parent);
    system->update(1.0f); // the last one dies
    // Removed, yet still alive until the frame's pool is cleared (ASan would see a use after free).
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    // The removed system is updated once more before the pool is cleared, and clearing the pool is
    // what frees it.
    system->update(0.1f);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // Without a parent the finished system only stops updating.
    ProbeSystem* orphan = ProbeSystem::make(1);
    Releaser keepOrphan{orphan};
    orphan->setAutoRemoveOnFinish(true);
    // With no parent to remove it from, the finished system keeps the single reference from make,
    // which the Releaser gives back.
    orphan->stopSystem();
    orphan->update(0.1f);
    EXPECT_EQ(orphan->getReferenceCount(), 1u);
}

// Each refused count leaves the earlier capacity of 3 in place and its array still usable, so a
// failed re-init does not tear down a working system.
TEST(ParticleSystemTest, CapacityOutsideTheAllowedRangeIsRefused) {
    for (int count : {-5, ParticleSystem::kMaxParticles + 1, 100000}) {
        SCOPED_TRACE(count);
        ProbeSystem* system = ProbeSystem::make(3);
        Releaser keep{system};
        EXPECT_FALSE(system->initWithTotalParticles(count));
        EXPECT_EQ(system->getTotalParticles(), 3);
        EXPECT_TRUE(system->addParticle());
    }
}

} // namespace
} // namespace gale
