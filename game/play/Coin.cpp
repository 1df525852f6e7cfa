/*
 * Implements the collectible coin. While the figure moves, the coin scrolls up with the course.
 * When the near pole end enters its contact box, it plays the coin sound, adds one coin through
 * the host and plays a sparkle; the sparkle's end marks the coin finished and hides it. A coin
 * that leaves the top uncollected just finishes. reset makes a pooled coin visible and collectable
 * again.
 */
#include "play/Coin.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/sprites/Animate.h"

#include <new>

namespace {
constexpr const char* kFrame = "coin.png";
constexpr int kCoinSound = 7;
constexpr float kContactInset = 10.0f; // off the bottom, and as much off the top
constexpr float kSparkleFrameTime = 0.05f;
} // namespace

Coin* Coin::create(RunHost& host, bool placed) {
    auto* coin = new (std::nothrow) Coin(kGameObjectCoin, host);
    if (coin == nullptr || !coin->init()) {
        delete coin;
        return nullptr;
    }
    if (placed) {
        coin->reset();
    }
    coin->autorelease();
    return coin;
}

bool Coin::init() {
    if (!initWithSpriteFrameName(kFrame)) {
        return false;
    }
    _type = kGameObjectCoin;
    // Made with the coin, so that collecting it (in the middle of a run) allocates nothing.
    gale::Animate* sparkle = GameUtil::createAnimate("coin_animation_%d.png", 2, 5, kSparkleFrameTime);
    gale::CallFunc* done = gale::CallFunc::create([this] { onCollectDone(); });
    // If the sparkle cannot be made, collect finishes the coin at once instead.
    if (sparkle != nullptr && done != nullptr) {
        _sparkle = gale::Sequence::create(sparkle, done);
    }
    return true;
}

void Coin::reset() {
    _finished = false;
    _collected = false;
    setVisible(true);
}

void Coin::setSide(bool left) { setPositionX(left ? kEdgeOffset : LayoutUtil::visibleRight() - kEdgeOffset); }

void Coin::update(float dt) {
    // A collected coin stops scrolling and waits for its sparkle to finish.
    if (_collected || !figureMoves()) {
        return;
    }
    const float v = scrollSpeed();
    if (v <= 0) {
        return;
    }
    setPositionY(getPositionY() + v * dt);
    gale::Rect contact = getBoundingBox();
    contact.origin.y += kContactInset;
    // Example: a coin 60 px tall has a 40 px contact height, 10 px off each end.
    contact.size.height -= 2 * kContactInset;
    // Contact is tested before leaving the top, so a coin touched in its last frame is still
    // collected.
    if (contact.containsPoint(nearPoleEnd())) {
        collect();
    } else if (isAboveScreen()) {
        _finished = true;
    }
}

void Coin::collect() {
    _host.playEffect(kCoinSound);
    _collected = true;
    if (_sparkle != nullptr) {
        runAction(_sparkle.get());
    } else {
        onCollectDone();
    }
    _host.addCoins(1);
}

void Coin::onCollectDone() {
    _finished = true;
    // The sparkle changes the displayed frame, so the plain coin frame is put back before the coin
    // is reset and shown again.
    setSpriteFrame(kFrame);
    setVisible(false);
}
