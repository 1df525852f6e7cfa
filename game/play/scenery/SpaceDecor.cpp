/*
 * Gives the space theme's planets, meteors and rockets their looks, their endless actions and
 * their motion. Each create call passes an init lambda to finishCreate; init checks the type,
 * picks the frame and builds any endless action once. begin runs that action and then calls reset,
 * so a piece back from the pool only gets a new place, rotation and speed from reset. Meteors and
 * rockets move themselves each update, adding the course scroll to their own y speed.
 */
#include "play/scenery/SpaceDecor.h"

#include "support/GameRandom.h"
#include "support/GameUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr float kPlanetHeightFactor = 1.6f; // the largest scale it breathes to
constexpr float kBreathScale = 1.6f;
constexpr float kBreathTime = 2.0f; // s each way
constexpr float kTurn = 20.0f;      // degrees per turn
constexpr float kTurnTime = 4.0f;   // s
constexpr float kMeteorStartX = 900.0f;

// Both bounds are inclusive, and draws come from the run's shared engine, so placement follows the
// run's random sequence.
int uniform(GameRandom& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random.engine()); }

// Converts degrees to radians before std::tan.
double tanDegrees(int degrees) { return std::tan(degrees * std::numbers::pi / 180.0); }

} // namespace

Planet* Planet::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Planet(host), [type](Planet* planet) { return planet->initWithType(type); }, placed);
}

bool Planet::initWithType(kDecorObjectType type) {
    static constexpr const char* kFrames[] = {"planet_b_1.png", "planet_b_2.png", "planet_b_3.png", "planet_b_4.png",
                                              "planet_b_5.png"};
    // The type check runs first, so the frame index is computed only for a type DecorTable counts
    // as a big planet.
    if (!DecorTable::isBigPlanet(type) || !initWithFrame(type, kFrames[type - kDecorBigPlanet1])) {
        return false;
    }
    setScale(kScale);
    // Breathing and turning side by side, for ever; started at the first placement only, never again
    // on reuse.
    gale::ScaleTo* grow = gale::ScaleTo::create(kBreathTime, kBreathScale);
    gale::ScaleTo* shrink = gale::ScaleTo::create(kBreathTime, kScale);
    gale::RotateBy* turn = gale::RotateBy::create(kTurnTime, kTurn);
    // If any of the three actions could not be made, _breathing stays null and begin only resets
    // the planet.
    if (grow != nullptr && shrink != nullptr && turn != nullptr) {
        _breathing = gale::RepeatForever::create(gale::Spawn::create(gale::Sequence::create(grow, shrink), turn));
    }
    return true;
}

void Planet::begin() {
    if (_breathing != nullptr) {
        runAction(_breathing.get());
    }
    reset();
}

// rand() % 600 + 100 puts the planet at an x from 100 to 699.
void Planet::reset() { setPositionX(static_cast<float>(random().rand() % 600 + 100)); }

float Planet::getHeight() const {
    // The content height is scaled by the largest breathing scale, so a content height of 100
    // gives 160.
    return static_cast<float>(static_cast<double>(getContentSize().height) * kPlanetHeightFactor);
}

Meteor* Meteor::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Meteor(host), [type](Meteor* meteor) { return meteor->initWithType(type); }, placed);
}

bool Meteor::initWithType(kDecorObjectType type) {
    if (type != kDecorMeteor1 && type != kDecorMeteor2) {
        return false;
    }
    if (!initWithFrame(type, type == kDecorMeteor1 ? "meteor_1.png" : "meteor_2.png")) {
        return false;
    }
    return true;
}

void Meteor::reset() {
    // Falls in from the right, down at the angle it is turned by.
    const int angle = uniform(random(), 15, 30);
    setRotation(static_cast<float>(angle));
    _speedX = -static_cast<float>(uniform(random(), 300, 400));
    _speedY = static_cast<float>(-_speedX * tanDegrees(angle));
    setPositionX(kMeteorStartX);
}

void Meteor::update(float dt) {
    // Scroll speed is added only to y, so the course scroll moves the meteor vertically while x
    // changes only by its own speed.
    setPosition(getPositionX() + _speedX * dt, getPositionY() + (_speedY + scrollSpeed()) * dt);
}

Rocket* Rocket::create(kDecorObjectType type, RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Rocket(host), [type](Rocket* rocket) { return rocket->initWithType(type); }, placed);
}

bool Rocket::initWithType(kDecorObjectType type) {
    if (type != kDecorRocketR && type != kDecorRocketZ) {
        return false;
    }
    const bool r = type == kDecorRocketR;
    if (!initWithFrame(type, r ? "r_1.png" : "z_1.png")) {
        return false;
    }
    // The flame, for ever; started at the first placement only, never again on reuse.
    if (gale::Animation* flame = GameUtil::createAnimation(r ? "r_%d.png" : "z_%d.png", 1, 2, kFrameTime)) {
        // The loop count is the largest unsigned value, so the flame keeps cycling for as long as
        // the piece lives.
        flame->setLoops(std::numeric_limits<unsigned int>::max());
        _flame = gale::Animate::create(flame);
    }
    return true;
}

void Rocket::begin() {
    if (_flame != nullptr) {
        runAction(_flame.get());
    }
    reset();
}

void Rocket::reset() {
    // The x speed is the y speed times tan of this angle. For angle -30 and y speed 400, x speed ≈
    // -231, so the rocket drifts left while it climbs.
    const int angle = uniform(random(), -30, 30);
    setRotation(static_cast<float>(angle));
    _speedY = static_cast<float>(uniform(random(), 300, 400));
    _speedX = static_cast<float>(_speedY * tanDegrees(angle));
    // The start x is from 300 to 600, inclusive.
    setPositionX(static_cast<float>(uniform(random(), 300, 600)));
}

void Rocket::update(float dt) {
    setPosition(getPositionX() + _speedX * dt, getPositionY() + (_speedY + scrollSpeed()) * dt);
}
