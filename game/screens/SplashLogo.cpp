/*
 * Builds the title from two sprite halves placed to meet at the screen's centre line, each
 * carrying some of five flags that start flapping after their own short random delay. init must
 * succeed before slideOut, which uses both halves without a check. getBottomY maps the left half's
 * position into world space so other content can be placed below the title. slideOut drives the
 * halves apart and schedules the whole node's removal once they have moved.
 */
#include "screens/SplashLogo.h"

#include "support/GameContext.h"
#include "support/GameRandom.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <climits>
#include <new>

using namespace gale;

namespace {

// The halves' bottom edge sits at this y: init adds half a sprite's height to it, because the
// halves are positioned by their centres.
constexpr float kTitleBottom = 640.0f;
constexpr float kTitleBottomSmall = 510.0f;
// Each half travels this far sideways in kSlideTime, the left half to the left and the right half
// to the right.
constexpr float kSlideDistance = 400.0f;
constexpr float kSlideTime = 0.2f;
constexpr float kFlagFrameTime = 0.1f;

// Flags 1 and 2 sit on the left half, 3 to 5 on the right half, in their half's coordinates.
constexpr Vec2 kFlags[5] = {{94, 394}, {139, 376}, {164, 400}, {206, 368}, {258, 396}};
constexpr Vec2 kFlagsSmall[5] = {{84, 354}, {123, 339}, {146, 358}, {184, 330}, {230, 353}};

} // namespace

SplashLogo* SplashLogo::create() {
    auto* logo = new (std::nothrow) SplashLogo();
    if (logo == nullptr || !logo->init()) {
        delete logo;
        return nullptr;
    }
    logo->autorelease();
    return logo;
}

bool SplashLogo::init() {
    if (!Node::init()) {
        return false;
    }
    const bool small = LayoutUtil::isSmallScreen();
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetFor(small));
    const Vec2 centre = LayoutUtil::visibleCenter();
    _leftHalf = Sprite::createWithSpriteFrameName("title_bg_left.png");
    _rightHalf = Sprite::createWithSpriteFrameName("title_bg_right.png");
    if (_leftHalf == nullptr || _rightHalf == nullptr) {
        return false;
    }
    addChild(_leftHalf);
    addChild(_rightHalf);
    const Vec2* places = small ? kFlagsSmall : kFlags;
    for (int i = 0; i < 5; ++i) {
        if (Sprite* flag = createFlag()) {
            flag->setPosition(places[i]);
            (i < 2 ? _leftHalf : _rightHalf)->addChild(flag);
        }
    }
    // The halves overlap by one unit at the centre line.
    const float y = _leftHalf->getContentSize().height / 2 + (small ? kTitleBottomSmall : kTitleBottom);
    // With a half 320 wide and the centre at x 400, the left half sits at 240.5, so its right edge
    // lands at 400.5.
    _leftHalf->setPosition(centre.x - _leftHalf->getContentSize().width / 2 + 0.5f, y);
    _rightHalf->setPosition(centre.x + _rightHalf->getContentSize().width / 2 - 0.5f, y);
    return true;
}

float SplashLogo::getBottomY() const {
    if (_leftHalf == nullptr) {
        return 0;
    }
    const Node* parent = _leftHalf->getParent();
    // Without a parent, the local position is used as the world position.
    const Vec2 world = parent != nullptr ? parent->convertToWorldSpace(_leftHalf->getPosition()) : _leftHalf->getPosition();
    return world.y - _leftHalf->getContentSize().height / 2;
}

void SplashLogo::slideOut() {
    _leftHalf->runAction(MoveBy::create(kSlideTime, Vec2(-kSlideDistance, 0)));
    _rightHalf->runAction(MoveBy::create(kSlideTime, Vec2(kSlideDistance, 0)));
    // The node's removal waits exactly the slide time, so the halves finish moving before the
    // title and its flags leave; cleanup also stops their actions.
    runAction(Sequence::create(DelayTime::create(kSlideTime), RemoveSelf::create(true)));
}

Sprite* SplashLogo::createFlag() {
    Sprite* flag = Sprite::createWithSpriteFrameName("flag_1.png");
    if (flag == nullptr) {
        return nullptr;
    }
    GameRandom* random = GameContext::current().random;
    // With no random source, r is 0 and every flag waits the same 0.1 s.
    const int r = random != nullptr ? random->rand() : 0;
    // The delay is one of five 0.1 s steps: r = 7 gives 7 % 5 + 1 = 3, so 0.3 s.
    const float delay = static_cast<float>(r % 5 + 1) * 0.1f;
    Animation* animation = GameUtil::createAnimation("flag_%d.png", 1, 3, kFlagFrameTime);
    // Without the animation, the flag still shows its first frame but does not flap.
    if (animation == nullptr) {
        return flag;
    }
    animation->setLoops(UINT_MAX); // never ends
    flag->runAction(Sequence::create(DelayTime::create(delay), Animate::create(animation)));
    return flag;
}
