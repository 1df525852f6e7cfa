#include "play/Strell.h"

#include "support/GameRandom.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Touch.h"
#include "scene/layers/Layer.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "skeleton/SkeletonAnimation.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

// Track indices of the figure's animations.
constexpr int kTrackEyes = 0;
constexpr int kTrackWalk = 1;
constexpr int kTrackJump = 2;
constexpr int kTrackFalling = 3;
constexpr int kTrackShock = 4;
constexpr int kTrackRush = 5;
constexpr int kTrackHat = 99;

// Sound effects.
constexpr int kSoundShock = 1;
constexpr int kSoundNearFall = 2;
constexpr int kSoundJump = 3;
constexpr int kSoundKnocked = 4;
constexpr int kSoundFalling = 5;
constexpr int kSoundRush = 8;

constexpr int kHatThemeId = 7;

} // namespace

// A failed allocation or init yields null, and a half-made figure is deleted rather than
// autoreleased.
Strell* Strell::create(const StrellSetup& setup) {
    auto* strell = new (std::nothrow) Strell();
    if (strell && strell->initWithSetup(setup)) {
        strell->autorelease();
        return strell;
    }
    delete strell;
    return nullptr;
}

Strell::~Strell() {
    // The skeleton may outlive the figure (held elsewhere): it must not call back into it.
    if (_skeleton) {
        _skeleton->setEndListener({});
    }
}

bool Strell::initWithSetup(const StrellSetup& setup) {
    if (!gale::Node::init()) {
        return false;
    }
    _setup = setup;
    // Anchored at the bottom centre, so the node's position is the feet on the rope and the
    // rotation turns the figure about them.
    setAnchorPoint(gale::Vec2(0.5f, 0));
    _skeleton = skel::SkeletonAnimation::createWithFile(setup.skeletonFile, setup.atlasFile, 1.0f);
    if (_skeleton) {
        addChild(_skeleton);
        _skeleton->clearTracks();
        // The hat plays on a track of its own (99), apart from the walk, jump and other tracks.
        if (setup.themeId == kHatThemeId) {
            _skeleton->setAnimation(kTrackHat, "with_hat", false);
        }
        // The listener captures this; the destructor clears it so a skeleton kept elsewhere cannot
        // call a dead figure.
        _skeleton->setEndListener([this](int track) { onAnimationComplete(track); });
    }
    const gale::Rect& visible = setup.visible;
    const float top = visible.origin.y + visible.size.height;
    const float centreY = visible.origin.y + visible.size.height / 2;
    setPosition(visible.origin.x + visible.size.width / 2, top - 340);
    // The figure glides down to the visible centre + 150.
    _dropRemaining = (top - 340) - centreY - 150;
    return true;
}

void Strell::playTrack(int track, const char* name, bool loop) {
    // A null result from setAnimation means the skeleton or the named animation is missing.
    const bool played = _skeleton && _skeleton->setAnimation(track, name, loop) != nullptr;
    // Without its animation a jump or a shock would never end: a fixed time stands in for it.
    if (!played && (track == kTrackJump || track == kTrackShock)) {
        _fallbackTrack = track;
        _fallbackLeft = track == kTrackJump ? kJumpFallback : kShockFallback;
    }
}

void Strell::playEffect(int soundId) {
    if (_setup.host.playEffect) {
        _setup.host.playEffect(soundId);
    }
}

int Strell::helpStepOfHost() const { return _setup.host.getHelpStep ? _setup.host.getHelpStep() : 0; }

void Strell::setLean(float degrees) {
    setRotation(degrees);
    _tilt.setRotation(degrees);
}

void Strell::startWalking() {
    playTrack(kTrackWalk, "normal_walk", true);
    _state = WALKING;
    _speed = kWalkSpeed;
    _dropSpeed = kDropSpeed;
    const int helpStep = helpStepOfHost();
    // Tutorial step 1 always starts leaning 2 degrees right and other tutorial steps keep the
    // rotation they have; a normal run draws its lean, -5..4 degrees for a non-negative draw.
    if (helpStep == 1) {
        setLean(2.0f);
    } else if (helpStep == 0 && _setup.random) {
        setLean(static_cast<float>(_setup.random->rand() % 10 - 5));
    }
}

void Strell::step(float dt) {
    if (_fallbackTrack >= 0) {
        _fallbackLeft -= dt;
        if (_fallbackLeft <= 0) {
            const int track = _fallbackTrack;
            _fallbackTrack = -1;
            onAnimationComplete(track);
        }
    }
    switch (_state) {
    case WALKING:
    case JUMPING:
        moveForward(dt);
        updateTilt(dt);
        break;
    // No tilt while rushing: setState straightened the figure and setWind ignores gusts.
    case RUSHING:
        moveForward(dt);
        _rushTime += dt;
        if (_rushTime >= kRushTime) {
            endRush();
        }
        break;
    case FALLING: {
        const float d = _fallSpeed * dt;
        const gale::Vec2& p = getPosition();
        // Drifts 80 px/s toward the side it leans to and upward while shrinking by 0.3 a second;
        // from scale 1 it reaches half in about 1.7 s, and the run is over.
        setPosition(p.x + (getRotation() > 0 ? d : -d), p.y + d);
        const auto scale = static_cast<float>(static_cast<double>(getScale()) + static_cast<double>(dt) * -0.3);
        setScale(scale);
        if (scale <= 0.5f) {
            // GONE is set before the callback and the default branch ignores later frames, so
            // onGameOver comes once per fall.
            _state = GONE;
            if (_setup.host.onGameOver) {
                _setup.host.onGameOver();
            }
            // The figure then shrinks to nothing over 0.4 s.
            runAction(gale::ScaleTo::create(0.4f, 0));
        }
        break;
    }
    default: // stopped, shocked (until "elec" ends) and gone
        break;
    }
}

void Strell::moveForward(float dt) {
    // The entry drop set up in initWithSetup; once it is spent the drop speed falls to 0, which a
    // rush's multiplying keeps at 0.
    if (_dropRemaining > 0) {
        const float d = _dropSpeed * dt;
        setPositionY(getPosition().y - d);
        _dropRemaining -= d;
        if (_dropRemaining <= 0) {
            _dropSpeed = 0;
        }
    }
    // At the walk's 150 px/s this is 1.5 m/s, since recordScore counts 100 px to the metre.
    _distance += _speed * dt;
}

void Strell::updateTilt(float dt) {
    // The node's rotation may have been changed elsewhere (setLean, a rush), so the model starts
    // from it and hands its result back to the node.
    _tilt.setRotation(getRotation());
    const TiltModel::Step result = _tilt.step(dt, _state == JUMPING);
    setRotation(_tilt.rotation());
    if (result.fell) {
        // Stops the run and records the score as setState does for FALLING.
        if (_state != FALLING) {
            _speed = _dropSpeed = 0;
            recordScore();
            _state = FALLING;
        }
        playTrack(kTrackFalling, "falling", false);
        playEffect(kSoundFalling);
    } else if (result.eyesChanged) {
        setEyes(_tilt.eyes());
    }
}

void Strell::setEyes(int eyes) {
    // Repeated values are dropped, so the animation and the near-fall sound play only on a change.
    if (eyes == _eyesShown) {
        return;
    }
    _eyesShown = eyes;
    if (eyes != 0) {
        playTrack(kTrackEyes, "eyes_open", false);
        playEffect(kSoundNearFall);
    } else {
        playTrack(kTrackEyes, "eyes_close", false);
    }
}

bool Strell::onTouchBegan(gale::Touch* touch) {
    if ((_state != WALKING && _state != JUMPING) || !touch) {
        return true;
    }
    // The half of the screen is judged against the visible centre, not the figure's x.
    const float centreX = _setup.visible.origin.x + _setup.visible.size.width / 2;
    const bool left = touch->getLocation().x < centreX;
    // The model decides between a push to one side and a jump, given whether the figure is already
    // jumping.
    if (_tilt.touchBegan(left, _state == JUMPING) == TiltModel::Touch::JUMP) {
        setState(JUMPING);
    }
    return true;
}

void Strell::onTouchEnded(gale::Touch*) {
    // End and cancel both release the push, so a lost touch cannot leave one held.
    _tilt.touchEnded();
}

void Strell::onTouchCancelled(gale::Touch*) {
    _tilt.touchEnded();
}

void Strell::setState(int state) {
    // Re-entering a state does nothing, so a jump touch during a jump does not restart the jump
    // animation or sound.
    if (state == _state) {
        return;
    }
    switch (state) {
    case STOPPED:
        _speed = 0;
        break;
    case WALKING:
        playTrack(kTrackWalk, "normal_walk", true);
        break;
    // The rush multiplies the present speeds: a walk at 150 and 50 px/s becomes 600 and 200.
    case RUSHING:
        _speed *= kRushFactor;
        _dropSpeed *= kRushFactor;
        _tilt.clearPush();
        setLean(0);
        playTrack(kTrackRush, "rush", false);
        showRushEffect();
        break;
    case JUMPING:
        playTrack(kTrackJump, "jump", false);
        playEffect(kSoundJump);
        break;
    case ELECTROCUTED:
    case FALLING:
        // Both stop the run and record its score; a shock's game over waits for the end of the
        // "elec" track.
        _speed = _dropSpeed = 0;
        recordScore();
        break;
    default:
        break;
    }
    _state = state;
}

void Strell::showRushEffect() {
    if (auto* effect = gale::ParticleSystemQuad::create("particle/rush_effect.plist")) {
        effect->setPosition(0, 0);
        addChild(effect);
    }
}

void Strell::startRush() {
    // The timer resets before setState, so a rush started during a rush restarts its 3 s without
    // multiplying the speed again.
    _rushTime = 0;
    setState(RUSHING);
    if (_setup.host.onRushStarted) {
        _setup.host.onRushStarted();
    }
    playEffect(kSoundRush);
}

void Strell::endRush() {
    // setState(WALKING) only plays the walk, so the walk speed is restored here.
    _speed = kWalkSpeed;
    setState(WALKING);
    if (_setup.host.onRushEnded) {
        _setup.host.onRushEnded();
    }
    if (_setup.random) {
        setLean(static_cast<float>(_setup.random->rand() % 10 - 5));
    }
}

void Strell::setWind(int level, int direction) {
    if (_state == RUSHING) {
        return;
    }
    _tilt.setWind(level, direction);
}

void Strell::shockFlash() {
    gale::Node* layer = _setup.host.getFlashLayer ? _setup.host.getFlashLayer() : nullptr;
    gale::LayerColor* flash = layer ? gale::LayerColor::create(gale::Color4B(255, 255, 255, 0)) : nullptr;
    if (!flash) {
        return;
    }
    layer->addChild(flash, 999);
    // Fades up to alpha 229 and out again in 0.15 s; three rounds take 0.45 s, then the flash
    // removes itself.
    auto* once = gale::Sequence::create(gale::FadeTo::create(0.05f, 229), gale::DelayTime::create(0.05f),
                                        gale::FadeTo::create(0.05f, 0));
    flash->runAction(gale::Sequence::create(gale::Repeat::create(once, 3), gale::RemoveSelf::create(true)));
}

void Strell::electrocute() {
    // A jumping, rushing or falling figure is not shocked.
    if (_state != WALKING) {
        return;
    }
    shockFlash();
    playTrack(kTrackShock, "elec", false);
    setState(ELECTROCUTED);
    playEffect(kSoundShock);
}

void Strell::fall() {
    // Unlike electrocute, a knock is taken in any state.
    if (_state != FALLING) {
        _speed = _dropSpeed = 0;
        recordScore();
        _state = FALLING;
    }
    playTrack(kTrackFalling, "falling", false);
    playEffect(kSoundKnocked);
    playEffect(kSoundFalling);
}

void Strell::recordScore() {
    const StrellHost& host = _setup.host;
    // Tutorial runs raise no best and report nothing.
    if (helpStepOfHost() != 0) {
        return;
    }
    // Truncated: 12345 px gives 123 m.
    const int metres = static_cast<int>(_distance / 100);
    // The best is raised only past the host's answer, which is 0 without getBest.
    if (metres > (host.getBest ? host.getBest() : 0) && host.setBestIfHigher) {
        host.setBestIfHigher(metres);
    }
    if (host.reportScore) {
        host.reportScore(metres);
    }
}

void Strell::onAnimationComplete(int track) {
    // Checking the state drops a late end, such as a jump's after the figure began to fall.
    if (track == kTrackShock && _state == ELECTROCUTED) {
        if (_setup.host.onGameOver) {
            _setup.host.onGameOver();
        }
    } else if (track == kTrackJump && _state == JUMPING) {
        setState(WALKING);
    }
}

namespace {

gale::Vec2 poleEnd(const gale::Vec2& p, float rotation, float side) {
    // Degrees to radians.
    const auto a = static_cast<float>(static_cast<double>(rotation / 180) * std::numbers::pi);
    const float s = std::sin(a);
    const float c = std::cos(a);
    // The pole sits 65 above the feet and each end 250 along it, both turned by the lean: at 0
    // degrees the ends are at x-250 and x+250, y+65; at 90 the right end is at (x+65, y-250).
    return {p.x + 65 * s + side * 250 * c, p.y + 65 * c - side * 250 * s};
}

} // namespace

gale::Vec2 Strell::getLeftPoleEnd() const {
    return poleEnd(getPosition(), getRotation(), -1);
}

gale::Vec2 Strell::getRightPoleEnd() const {
    return poleEnd(getPosition(), getRotation(), 1);
}
