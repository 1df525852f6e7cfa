/*
 * Makes the sea craft: a whale that surfaces with a random pause, a plain boat, a rocking ship,
 * and viking and pirate ships that enter on the right. Each init builds its animation without
 * running it; begin() runs the animation and then reset() places the piece. A piece made ahead
 * therefore neither animates nor draws random numbers until it is begun. Every craft drifts left
 * at 10 to 39 units per second.
 */
#include "play/scenery/SeaCraft.h"

#include "support/GameRandom.h"
#include "support/GameUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"

#include <limits>
#include <random>

namespace {

constexpr float kPauseBase = 1.5f; // s, plus up to 0.9 s drawn per whale

// The whale, the boat and the ship enter anywhere but the far left and drift left.
void placeDrifting(gale::Sprite& piece, GameRandom& random, float& speedX) {
    // x lands in 200..799, then drift in -10..-39. Each reset makes these two draws in this order.
    piece.setPositionX(static_cast<float>(random.rand() % 600 + 200));
    speedX = static_cast<float>(-10 - random.rand() % 30);
}

// The big ships enter on the right.
void placeOnTheRight(gale::Sprite& piece, GameRandom& random, float& speedX) {
    // Both ends are inclusive and the draw comes from the engine rather than rand(), so x lies in
    // 600..750.
    piece.setPositionX(static_cast<float>(std::uniform_int_distribution<int>(600, 750)(random.engine())));
    speedX = static_cast<float>(-10 - random.rand() % 30);
}

} // namespace

Whale* Whale::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Whale(host), [](Whale* whale) { return whale->init(); }, placed);
}

bool Whale::init() {
    if (!initWithFrame(kDecorWhale, "whale_day_1.png")) {
        return false;
    }
    gale::Animate* surface = GameUtil::createAnimate("whale_day_%d.png", 1, 4, kFrameTime);
    gale::DelayTime* wait = gale::DelayTime::create(kPauseBase);
    // If the animation or delay cannot be made, the whale is still made but without the surfacing
    // loop, and begin() then skips running it.
    if (surface != nullptr && wait != nullptr) {
        _surfaceTime = surface->getDuration();
        _wait = wait;
        _cycle = gale::Sequence::create(surface, wait);
        if (_cycle != nullptr) {
            _surfacing = gale::RepeatForever::create(static_cast<gale::ActionInterval*>(_cycle.get()));
        }
    }
    return true;
}

void Whale::begin() {
    // Drawn before reset() so the whale's own number comes first, even when there is no loop to
    // run. With rand() % 10 = 7 the pause is 2.2 s; the range is 1.5..2.4 s.
    _pause = kPauseBase + static_cast<float>(random().rand() % 10) / 10;
    if (_surfacing != nullptr) {
        _wait->setDuration(_pause);
        // The sequence's length is set to the surfacing time plus the new pause. It then spans the
        // longer wait rather than the 1.5 s it was built with.
        _cycle->setDuration(_surfaceTime + _pause);
        runAction(_surfacing.get());
    }
    reset();
}

void Whale::reset() { placeDrifting(*this, random(), _speedX); }

Boat* Boat::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Boat(host), [](Boat* boat) { return boat->init(); }, placed);
}

bool Boat::init() {
    if (!initWithFrame(kDecorBoat, "boat.png")) {
        return false;
    }
    return true;
}

void Boat::reset() { placeDrifting(*this, random(), _speedX); }

Ship* Ship::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) Ship(host), [](Ship* ship) { return ship->init(); }, placed);
}

bool Ship::init() {
    if (!initWithFrame(kDecorShip, "ship_1.png")) {
        return false;
    }
    if (gale::Animation* rocking = GameUtil::createAnimation("ship_%d.png", 1, 3, kFrameTime)) {
        // The maximum loop count keeps the rocking going for the ship's life. The rocking only
        // starts when begin() runs the action.
        rocking->setLoops(std::numeric_limits<unsigned int>::max());
        _rocking = gale::Animate::create(rocking);
    }
    return true;
}

void Ship::begin() {
    if (_rocking != nullptr) {
        runAction(_rocking.get());
    }
    reset();
}

void Ship::reset() { placeDrifting(*this, random(), _speedX); }

VikingShip* VikingShip::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) VikingShip(host), [](VikingShip* ship) { return ship->init(); }, placed);
}

bool VikingShip::init() {
    if (!initWithFrame(kDecorVikingShip, "viking_ship.png")) {
        return false;
    }
    return true;
}

void VikingShip::reset() { placeOnTheRight(*this, random(), _speedX); }

PirateShip* PirateShip::create(RunHost& host, bool placed) {
    return finishCreate(new (std::nothrow) PirateShip(host), [](PirateShip* ship) { return ship->init(); }, placed);
}

bool PirateShip::init() {
    if (!initWithFrame(kDecorPirateShip, "pirate_ship.png")) {
        return false;
    }
    return true;
}

void PirateShip::reset() { placeOnTheRight(*this, random(), _speedX); }
