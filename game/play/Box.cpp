/*
 * Implements the obstacle boxes hung beside the rope. create builds and initialises a box; with
 * placed it also calls reset, which puts the box at its side's edge offset, half its height below
 * y 0, and restarts a yellow box's blinking. Each frame, update calls scrollStep. scrollStep
 * knocks the figure off when the near pole end lies inside the box, otherwise moves the box up by
 * the scroll speed plus its own speed, and finishes it above the screen. A yellow box also turns
 * its pupil toward the pole, and MovingBox reverses its own speed every kRunLength.
 */
#include "play/Box.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Animate.h"

#include <cmath>
#include <new>

namespace {
constexpr float kEyeY = 34.0f;
constexpr float kEyeShift = 10.0f;  // eye off the centre, away from the rope
constexpr float kPupilLift = 9.0f;
constexpr float kPupilRadius = 9.0f;
constexpr float kBlinkFrameTime = 0.07f;
constexpr double kRandRange = 2147483648.0; // 2^31
constexpr int kIceThemes[] = {3, 4};
} // namespace

// Any type other than red or yellow fails initWithType, so the box is deleted and null returned.
Box* Box::create(kGameObjectType type, RunHost& host, bool placed) {
    auto* box = new (std::nothrow) Box(type, host);
    if (box == nullptr || !box->initWithType(type)) {
        delete box;
        return nullptr;
    }
    if (placed) {
        box->reset();
    }
    box->autorelease();
    return box;
}

bool Box::initWithType(kGameObjectType type) {
    const bool yellow = type == kGameObjectYellowBox;
    // The type is checked first, so a wrong type loads no frame.
    if ((type != kGameObjectRedBox && !yellow) || !initWithSpriteFrameName(yellow ? "box_yellow.png" : "box_red.png")) {
        return false;
    }
    _type = type;
    if (yellow) {
        _eyeBackground = gale::Sprite::createWithSpriteFrameName("box_eye_bg.png");
        _pupil = gale::Sprite::createWithSpriteFrameName("box_eye_point.png");
        _eyelid = gale::Sprite::createWithSpriteFrameName("eyelid_2.png");
        // A yellow box needs all three eye parts; if one frame is missing, the whole box fails.
        if (_eyeBackground == nullptr || _pupil == nullptr || _eyelid == nullptr) {
            return false;
        }
        _eyeBackground->setPosition(LayoutUtil::halfSizeOf(this).x + kEyeShift, kEyeY);
        const gale::Vec2 half = LayoutUtil::halfSizeOf(_eyeBackground);
        _pupil->setPosition(half.x, half.y + kPupilLift);
        _eyeBackground->addChild(_pupil);
        addChild(_eyeBackground);
        // The eyelid is a sibling of the eye background, not its child, so setSide has to move it
        // as well.
        _eyelid->setPosition(_eyeBackground->getPosition());
        addChild(_eyelid);
        makeBlinking();
    }
    addSnowCap();
    return true;
}

void Box::addSnowCap() {
    const int theme = _host.getMapThemeType();
    if (theme != kIceThemes[0] && theme != kIceThemes[1]) {
        return;
    }
    gale::Sprite* cap = gale::Sprite::createWithSpriteFrameName(_type == kGameObjectYellowBox ? "box_yellow_snow.png"
                                                                                               : "box_red_snow.png");
    if (cap != nullptr) {
        cap->setPosition(LayoutUtil::halfSizeOf(this));
        addChild(cap);
        _snowCap = true;
    }
}

float Box::edgeOffset() const { return _type == kGameObjectYellowBox ? kYellowEdgeOffset : kRedEdgeOffset; }

void Box::reset() {
    _finished = false;
    setPosition(edgeOffset(), -getContentSize().height / 2);
    // Only a yellow box has an eyelid.
    if (_eyelid != nullptr) {
        startBlinking();
    }
}

void Box::makeBlinking() {
    gale::Animate* once = GameUtil::createAnimate("eyelid_%d.png", 1, 6, kBlinkFrameTime);
    gale::Animate* twice = GameUtil::createAnimate("eyelid_%d.png", 1, 6, kBlinkFrameTime);
    // The double blink uses a clone, so that sequence holds two separate animation objects.
    gale::Animate* again = twice != nullptr ? twice->clone() : nullptr;
    // On failure every blink member stays null, and startBlinking returns early.
    if (once == nullptr || again == nullptr) {
        return;
    }
    // Each pause gets its length at each placement, and its cycle the sum a new sequence would have.
    _pauseOnce = gale::DelayTime::create(1);
    _pauseTwice = gale::DelayTime::create(1);
    // A sequence's length is set from its parts when it is made. Keeping the blink time lets
    // startBlinking set each cycle to blinks plus the new pause.
    _onceLead = once->getDuration();
    _twiceLead = twice->getDuration() + again->getDuration();
    _blinkOnceCycle = gale::Sequence::create(once, _pauseOnce.get());
    _blinkTwiceCycle = gale::Sequence::create(twice, again, _pauseTwice.get());
    if (_blinkOnceCycle != nullptr && _blinkTwiceCycle != nullptr) {
        _blinkOnce = gale::RepeatForever::create(static_cast<gale::ActionInterval*>(_blinkOnceCycle.get()));
        _blinkTwice = gale::RepeatForever::create(static_cast<gale::ActionInterval*>(_blinkTwiceCycle.get()));
    }
}

void Box::startBlinking() {
    // One or two blinks, then a pause of 4 to 6 s; drawn once per reset.
    GameRandom& random = _host.getRandom();
    // rand() % 2 picks once or twice at even odds. The pause maps rand() in [0, 2^31) onto [4, 6)
    // seconds: for example, 2^30 gives 5.0 s. Both draws are taken before the null check, so each
    // reset of a yellow box uses two numbers from the host's random source.
    const bool twice = random.rand() % 2 == 0;
    const float pause = static_cast<float>(4.0 + 2.0 * random.rand() / kRandRange);
    if (_blinkOnce == nullptr || _blinkTwice == nullptr) {
        return;
    }
    (twice ? _pauseTwice : _pauseOnce)->setDuration(pause);
    (twice ? _blinkTwiceCycle : _blinkOnceCycle)->setDuration((twice ? _twiceLead : _onceLead) + pause);
    // A box placed again while it still blinks starts afresh.
    _eyelid->stopAction(_blinkOnce.get());
    _eyelid->stopAction(_blinkTwice.get());
    _eyelid->runAction((twice ? _blinkTwice : _blinkOnce).get());
}

void Box::setSide(bool left) {
    // The right-side position mirrors the left one from the screen's right edge.
    setPositionX(left ? edgeOffset() : LayoutUtil::visibleRight() - edgeOffset());
    if (_eyeBackground != nullptr) {
        const float half = LayoutUtil::halfSizeOf(this).x;
        // The eye's shift is mirrored too: +kEyeShift on the left side, -kEyeShift on the right.
        _eyeBackground->setPositionX(left ? half + kEyeShift : half - kEyeShift);
        _eyelid->setPosition(_eyeBackground->getPosition());
    }
}

bool Box::knockIfTouched() {
    Strell* strell = _host.getStrell();
    const gale::Vec2 pole = nearPoleEnd();
    // A rushing figure passes through the box, and so does any pole end outside its bounding box.
    if (!getBoundingBox().containsPoint(pole) || strell->getState() == Strell::RUSHING) {
        return false;
    }
    strell->fall();
    burst("particle/box_knock.plist", pole);
    return true;
}

bool Box::scrollStep(float dt, float ownSpeed) {
    const float v = scrollSpeed();
    // knockIfTouched runs only while the figure moves and the scroll is positive. It tests the
    // box's previous position, before this frame's move, and a knock stops the move.
    if (!figureMoves() || v <= 0 || knockIfTouched()) {
        return false;
    }
    // A box above the screen finishes without moving in that frame.
    if (isAboveScreen()) {
        finish();
        return false;
    }
    setPositionY(getPositionY() + (v + ownSpeed) * dt);
    return true;
}

void Box::update(float dt) {
    // Red and yellow boxes add no speed of their own. The pupil follows only in frames where the
    // box moved.
    if (!scrollStep(dt, 0)) {
        return;
    }
    if (_eyeBackground != nullptr) {
        updateEye(_host.getStrell()->getPolePosition());
    }
}

void Box::finish() {
    _finished = true;
    if (_highlight != nullptr) {
        _highlight->removeFromParentAndCleanup(true);
        _highlight = nullptr;
    }
}

void Box::updateEye(const gale::Vec2& target) {
    const gale::Vec2 e = convertToWorldSpace(_eyeBackground->getPosition());
    const float a = gale::Vec2::angle(target, e);
    const gale::Vec2 h = LayoutUtil::halfSizeOf(_eyeBackground);
    const float dx = kPupilRadius * std::cos(a);
    const float dy = kPupilRadius * std::sin(a);
    // The 9 px offset comes from the cosine and sine of the angle. Its sign is chosen by position:
    // it is subtracted on each axis where the eye is at or past the target, and added otherwise.
    _pupil->setPosition(e.x >= target.x ? h.x - dx : h.x + dx, e.y >= target.y ? h.y - dy : h.y + dy);
}

void Box::showHighlightFrame() {
    // Calling this again keeps the single existing frame.
    if (_highlight != nullptr) {
        return;
    }
    _highlight = gale::Sprite::createWithSpriteFrameName("box_frame.png");
    if (_highlight == nullptr) {
        return;
    }
    _highlight->setPosition(LayoutUtil::halfSizeOf(this));
    addChild(_highlight);
    // Each pulse lasts 0.2 + 0.5 + 0.2 + 0.2 = 1.1 s and repeats until finish removes the frame.
    if (gale::Sequence* pulse = gale::Sequence::create(gale::FadeIn::create(0.2f), gale::DelayTime::create(0.5f),
                                                       gale::FadeOut::create(0.2f), gale::DelayTime::create(0.2f))) {
        _highlight->runAction(gale::RepeatForever::create(pulse));
    }
}

MovingBox* MovingBox::create(RunHost& host, bool placed) {
    auto* box = new (std::nothrow) MovingBox(kGameObjectMovingBox, host);
    if (box == nullptr || !box->initWithType(kGameObjectMovingBox)) {
        delete box;
        return nullptr;
    }
    if (placed) {
        box->reset();
    }
    box->autorelease();
    return box;
}

// Box::initWithType is not called, so a moving box never gets an eye, a snow cap or blink actions.
bool MovingBox::initWithType(kGameObjectType) {
    if (!initWithSpriteFrameName("box_blue.png")) {
        return false;
    }
    _type = kGameObjectMovingBox;
    return true;
}

void MovingBox::reset() {
    // Its type is not yellow, so Box::reset uses kRedEdgeOffset, the same offset as setSide. With
    // no eyelid, no blinking starts.
    Box::reset();
    // Each placement starts on the same leg: own speed +60 with nothing travelled.
    _ownSpeed = kOwnSpeed;
    _travelled = 0;
}

void MovingBox::setSide(bool left) {
    setPositionX(left ? kRedEdgeOffset : LayoutUtil::visibleRight() - kRedEdgeOffset);
}

void MovingBox::update(float dt) {
    if (!scrollStep(dt, _ownSpeed)) {
        return;
    }
    // Travel counts only in frames where scrollStep moved. At 60 px/s the box reverses after 4 s,
    // when 240 px is reached. On the return leg _travelled runs down to -240 before the box turns
    // again.
    _travelled += _ownSpeed * dt;
    if (std::fabs(_travelled) >= kRunLength) {
        _travelled = 0;
        _ownSpeed = -_ownSpeed;
    }
}
