/*
 * Builds and steps the electric ball. create loads its frame and makes the crackle loop once, and
 * reset places it on the rope and runs that loop. Each frame, update scrolls the ball with the
 * figure. It electrocutes a walking figure whose foot lies inside the contact area, and marks the
 * ball finished once it is above the screen. A shock stops every action, so the ball keeps its
 * discharged frame until reset runs the crackle again.
 */
#include "play/ElectricBall.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/ActionInterval.h"
#include "scene/sprites/Animate.h"

#include <new>

namespace {
constexpr float kContactInset = 40.0f;
constexpr float kCrackleFrameTime = 0.1f;
} // namespace

ElectricBall* ElectricBall::create(RunHost& host, bool placed) {
    auto* ball = new (std::nothrow) ElectricBall(kGameObjectElectricBall, host);
    // A failed init deletes the object at once, because it has not been autoreleased yet.
    if (ball == nullptr || !ball->init()) {
        delete ball;
        return nullptr;
    }
    // An unplaced ball keeps only its init state, with no position and no crackle, until reset is
    // called.
    if (placed) {
        ball->reset();
    }
    ball->autorelease();
    return ball;
}

bool ElectricBall::init() {
    if (!initWithSpriteFrameName("elec_ball_1.png")) {
        return false;
    }
    _type = kGameObjectElectricBall;
    // Made with the ball, so that placing it again (in the middle of a run) allocates nothing.
    if (gale::Animate* crackle = GameUtil::createAnimate("elec_ball_%d.png", 1, 3, kCrackleFrameTime)) {
        _crackle = gale::RepeatForever::create(crackle);
    }
    return true;
}

void ElectricBall::reset() {
    _finished = false;
    setSpriteFrame("elec_ball_1.png");
    setPosition(LayoutUtil::visibleCenter().x, 0);
    if (_crackle != nullptr) {
        stopAction(_crackle.get()); // a ball placed again while it still crackles starts afresh
        runAction(_crackle.get());
    }
}

void ElectricBall::update(float dt) {
    Strell* strell = _host.getStrell();
    if (strell == nullptr) {
        return;
    }
    // Scroll speed is zero unless the figure is in a moving state, so the ball stands still while
    // the figure does.
    setPositionY(getPositionY() + scrollSpeed() * dt);
    // Only a WALKING figure is hit, so a jumping or rushing one passes over the ball; the early
    // return skips this frame's finish test.
    if (getContactArea().containsPoint(strell->getFootPosition()) && strell->getState() == Strell::WALKING) {
        strell->electrocute();
        shock();
        return;
    }
    if (isAboveScreen()) {
        _finished = true;
    }
}

gale::Rect ElectricBall::getContactArea() const {
    const gale::Size& size = getContentSize();
    const gale::Vec2& at = getPosition();
    // Example: a 120 by 100 frame at (360, 500) gives an 80 by 60 rect from (320, 470), with the
    // inset split evenly on each side.
    return {at.x - (size.width - kContactInset) / 2, at.y - (size.height - kContactInset) / 2,
            size.width - kContactInset, size.height - kContactInset};
}

void ElectricBall::shock() {
    burst("particle/elec_smoke.plist", getPosition() + gale::Vec2(0, 40));
    // Stopping all actions also stops the crackle loop, which would otherwise replace the
    // discharged frame on its next tick.
    stopAllActions();
    setSpriteFrame("elec_ball_4.png");
}
