/*
 * Runs a gust's life: made WAITING and parked beyond one screen edge, it starts moving once the
 * figure's distance passes the trigger set by setCoursePosition, keeps to the pole's height, and
 * on nearing the screen centre pushes the figure once and plays its blow, whose end hides it as
 * FINISHED. The animations are built at init and reused by each blow.
 */
#include "play/Wind.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"

#include <cmath>
#include <new>

namespace {
constexpr const char* kFrame = "wind-a_0.png";
// Indexed by type, so level 0 is slowest; negative, so a gust comes from the right until setSide
// flips it.
constexpr float kSpeeds[] = {-200.0f, -250.0f, -300.0f};
constexpr double kReach = 400.0;     // px from the screen edge to the figure
constexpr double kWalkSpeed = 150.0; // px/s the figure walks meanwhile
constexpr float kHitMargin = 36.0f;
constexpr float kBlowFrameTime = 1.0f / 30.0f;

gale::Animate* blowAnimation() {
    gale::Animation* animation = GameUtil::createAnimation("wind-a_%d.png", 0, 7, kBlowFrameTime);
    // Without the frames the gust still pushes and simply vanishes when it blows.
    if (animation == nullptr) {
        return nullptr;
    }
    animation->setRestoreFrame(true);
    return gale::Animate::create(animation);
}
} // namespace

Wind* Wind::create(kGameObjectType type, RunHost& host, bool placed) {
    auto* wind = new (std::nothrow) Wind(type, host);
    if (wind == nullptr || !wind->initWithType(type)) {
        delete wind;
        return nullptr;
    }
    if (placed) {
        wind->reset();
    }
    wind->autorelease();
    return wind;
}

bool Wind::initWithType(kGameObjectType type) {
    if (type < kGameObjectWind0 || type > kGameObjectWind2 || !initWithSpriteFrameName(kFrame)) {
        return false;
    }
    _type = type;
    _state = WAITING;
    _speed = kSpeeds[type];
    // Level n gets n extra copies stacked up and right: level 2 adds copies at +10,+20 and +20,+40
    // from the centre.
    addLevelSprites();
    prepareBlow();
    return true;
}

void Wind::addLevelSprites() {
    const gale::Vec2 half = LayoutUtil::halfSizeOf(this);
    for (int i = 1; i <= getLevel(); ++i) {
        if (gale::Sprite* copy = gale::Sprite::createWithSpriteFrameName(kFrame)) {
            copy->setPosition(half.x + 10.0f * i, half.y + 20.0f * i);
            addChild(copy);
        }
    }
}

void Wind::placeAtStart() {
    const float w = getContentSize().width + 40.0f;
    // Off screen by half its width plus 40, on the side it starts from.
    const float x = _left ? -w / 2 : LayoutUtil::visibleRight() + w / 2;
    const Strell* strell = _host.getStrell();
    setPosition(x, strell != nullptr ? strell->getPolePosition().y : getPositionY());
}

void Wind::setCoursePosition(float p) {
    // At 200 px/s a gust needs 2 s to cover 400 px, while the figure walks 300 px, so a gust set
    // at p waits for p - 300; at 300 px/s, for p - 200.
    _triggerDistance = static_cast<float>(p + (-kReach / std::fabs(static_cast<double>(_speed))) * kWalkSpeed);
}

void Wind::setSide(bool left) {
    if (left == _left) {
        return;
    }
    _left = left;
    // Changing side also reverses the direction of travel.
    _speed = -_speed;
    setFlippedX(left);
    for (gale::Node* child : getChildren()) {
        if (auto* sprite = dynamic_cast<gale::Sprite*>(child)) {
            sprite->setFlippedX(left);
        }
    }
    placeAtStart();
}

void Wind::reset() {
    _state = WAITING;
    placeAtStart();
    setVisible(true);
}

void Wind::update(float dt) {
    Strell* strell = _host.getStrell();
    // Until the figure reaches the trigger the gust stays where placeAtStart put it.
    if (_state == FINISHED || strell == nullptr || strell->getDistance() < _triggerDistance) {
        return;
    }
    const float x = getPositionX() + _speed * dt;
    setPosition(x, strell->getPolePosition().y);
    if (_state != WAITING) {
        return;
    }
    const float centre = LayoutUtil::visibleCenter().x;
    const float reach = getContentSize().width / 2 + kHitMargin;
    // Example: a gust 120 wide acts once its centre is within 96 px of the screen centre, on the
    // side it comes from.
    if ((_speed > 0 && x > centre - reach) || (_speed < 0 && x < centre + reach)) {
        // The push goes the way the gust travels.
        strell->setWind(getLevel(), _speed > 0 ? 1 : -1);
        _state = BLOWING;
        blow();
    }
}

void Wind::prepareBlow() {
    gale::Animate* animate = blowAnimation();
    gale::CallFunc* done = gale::CallFunc::create([this] { onBlowDone(); });
    if (animate != nullptr && done != nullptr) {
        _blow = gale::Sequence::create(animate, done);
    }
    const auto copies = getChildren().size();
    // One animation per child present now, which are the level copies.
    for (decltype(getChildren().size()) i = 0; i < copies; ++i) {
        _childBlows.emplace_back(blowAnimation());
    }
}

void Wind::blow() {
    // Without its animation the gust ends at once, after its push.
    if (_blow == nullptr) {
        onBlowDone();
        return;
    }
    runAction(_blow.get());
    std::size_t i = 0;
    for (gale::Node* child : getChildren()) {
        // Children are paired with _childBlows by their order.
        if (i < _childBlows.size() && _childBlows[i] != nullptr) {
            child->runAction(_childBlows[i].get());
        }
        ++i;
    }
}

void Wind::onBlowDone() {
    setVisible(false);
    _state = FINISHED;
}
