/*
 * Builds the start-of-run backdrop and moves it each frame. init makes the ground colour layer
 * and, when the host has a decor batch, the hill, rope line and start base sprites inside that
 * batch. update turns the figure's speed minus its drop speed into an upward shift. It raises the
 * node until kGroundRise, slides the hill and start base out through scrollAway, and moves the
 * rope line only while it stays below the screen.
 */
#include "play/Background.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/layers/Layer.h"

#include <algorithm>
#include <new>

namespace {
constexpr int kHillZ = -9;
constexpr float kHillScale = 2.0f;
constexpr float kLineBelowTop = 400.0f;
constexpr float kBaseBelowTop = 346.0f;
} // namespace

// A failed init deletes the half-built node here; a good node is returned autoreleased.
Background* Background::create(RunHost& host) {
    auto* background = new (std::nothrow) Background(host);
    if (background == nullptr || !background->init()) {
        delete background;
        return nullptr;
    }
    background->autorelease();
    return background;
}

// Theme 5 also falls to the default colour, and themes 3 and 4 share one colour.
unsigned int Background::groundColor(int mapTheme) {
    switch (mapTheme) {
    case 1:
        return 0xFF08084E; // night
    case 2:
        return 0xFFDFBD77; // desert
    case 3:
    case 4:
        return 0xFF4495BA; // ice
    case 6:
        return 0xFF082231; // universe
    default:
        return 0xFF5ACFC7;
    }
}

Background::~Background() = default;

bool Background::init() {
    if (!Node::init()) {
        return false;
    }
    _decorBatch = _host.getDecorBatch();
    const float width = LayoutUtil::visibleRight();
    const float top = LayoutUtil::visibleTop();
    _ground = gale::LayerColor::create(GameUtil::colorFromARGB(groundColor(_host.getMapThemeType())), width,
                                       LayoutUtil::visibleHeight());
    if (_ground == nullptr) {
        return false;
    }
    // The layer starts kGroundRise below the node. Once update has raised the node by kGroundRise,
    // the layer's bottom sits at y 0 and its screen height fills the view.
    _ground->setPosition(0, -kGroundRise);
    addChild(_ground);
    // Without a decor batch only the ground is shown, and init still succeeds.
    if (_decorBatch == nullptr) {
        return true;
    }
    // Each decor sprite is optional: a missing frame leaves its member null, and scrollAway and
    // the rope check skip it.
    if ((_hill = gale::Sprite::createWithSpriteFrameName("hill.png"))) {
        _hill->setScale(kHillScale);
        _hill->setPosition(width / 2, top - _hill->getContentSize().height);
        _decorBatch->addChild(_hill, kHillZ);
    }
    if ((_ropeLine = gale::Sprite::createWithSpriteFrameName("line.png"))) {
        _ropeLine->setPosition(width / 2, top - kLineBelowTop - _ropeLine->getContentSize().height / 2);
        _decorBatch->addChild(_ropeLine);
    }
    if ((_startBase = gale::Sprite::createWithSpriteFrameName("start_base.png"))) {
        _startBase->setPosition(width / 2, top - kBaseBelowTop);
        _decorBatch->addChild(_startBase);
    }
    return true;
}

// The reference lets this clear the member once the sprite is removed, so later frames return at
// once.
void Background::scrollAway(gale::Sprite*& sprite, float dy) {
    if (sprite == nullptr) {
        return;
    }
    sprite->setPositionY(sprite->getPositionY() + dy);
    if (LayoutUtil::bottomOf(sprite) > LayoutUtil::visibleTop()) {
        sprite->removeFromParentAndCleanup(true);
        sprite = nullptr;
    }
}

void Background::update(float dt) {
    const Strell* strell = _host.getStrell();
    float dy = 0;
    // The speed only counts in the states from WALKING through JUMPING in Strell's order. Example:
    // speed 300, drop speed 100 and dt 1/60 give dy ≈ 3.33.
    if (strell != nullptr && strell->getState() >= Strell::WALKING && strell->getState() <= Strell::JUMPING) {
        dy = (strell->getSpeed() - strell->getDropSpeed()) * dt;
    }
    if (getPositionY() < kGroundRise) {
        // The last step is cut to what remains: at 996 with dy 5 the node rises 2 and stops at
        // kGroundRise.
        setPositionY(getPositionY() + std::min(dy, kGroundRise - getPositionY()));
    }
    scrollAway(_hill, dy);
    scrollAway(_startBase, dy);
    // A shift that would lift the line's bottom past 0 is skipped whole, so the line stops within
    // one step of the screen bottom.
    if (_ropeLine != nullptr && LayoutUtil::bottomOf(_ropeLine) + dy < 0) {
        _ropeLine->setPositionY(_ropeLine->getPositionY() + dy);
    }
}
