/*
 * Builds the best-distance marker and moves it each frame. A best under 12 gives an empty sprite
 * that has already passed. Otherwise the marker is a line, a mirrored copy of it and a coloured
 * plate labelled with the best, parked just below the bottom edge. update() waits until d + y_f
 * reaches the trigger, then lifts the marker by speed × dt each frame until it clears the visible
 * top. Nothing moves while the figure's speed is zero or less.
 */
#include "play/HighScoreTag.h"

#include "play/RunHost.h"
#include "play/Strell.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/layers/Layer.h"
#include "scene/text/Label.h"

#include <new>

namespace {
constexpr const char* kLineFrame = "best_record_line.png";
constexpr int kLowestBest = 12; // a best below this has no marker
constexpr float kHalfHeight = 32.0f;
constexpr unsigned int kPlateColor = 0xFFFF525B;
} // namespace

HighScoreTag* HighScoreTag::create(int best, RunHost& host) {
    auto* tag = new (std::nothrow) HighScoreTag(host);
    if (tag == nullptr || !tag->initWithBest(best)) {
        delete tag;
        return nullptr;
    }
    tag->autorelease();
    return tag;
}

bool HighScoreTag::initWithBest(int best) {
    // A plain init() with no frame draws nothing, and update() returns at once because _passed is
    // already set.
    if (best < kLowestBest) {
        _passed = true;
        return init();
    }
    // A best of 30 gives 3100. The Hud counts 100 course units per metre, so the marker starts to
    // rise when d + y_f is one metre past the best.
    _triggerDistance = static_cast<float>(best) * 100.0f + 100.0f;
    if (!initWithSpriteFrameName(kLineFrame)) {
        return false;
    }
    // Centred kHalfHeight below y = 0, so the marker waits just out of sight under the bottom edge
    // until it is triggered.
    setPosition(200, -kHalfHeight);
    if (gale::Sprite* mirror = gale::Sprite::createWithSpriteFrameName(kLineFrame)) {
        mirror->setFlippedX(true);
        mirror->setPosition(600, 2);
        addChild(mirror);
    }
    if (gale::LayerColor* plate = gale::LayerColor::create(GameUtil::colorFromARGB(kPlateColor), 164, 32)) {
        plate->setPosition(208, -16);
        addChild(plate);
        if (gale::Label* label = GameUtil::createTTFLabel(GameUtil::format("BEST %dM", best), 28)) {
            label->setPosition(label->getContentSize().width / 2 + 8, 10);
            plate->addChild(label);
        }
    }
    return true;
}

void HighScoreTag::update(float dt) {
    const Strell* strell = _host.getStrell();
    if (_passed || strell == nullptr) {
        return;
    }
    const float v = strell->getSpeed();
    // A stopped or dropping figure holds the marker both before and during its rise.
    if (v <= 0) {
        return;
    }
    if (_scrolling) {
        setPositionY(getPositionY() + v * dt);
        // Passed once its bottom edge (centre minus kHalfHeight) is above the visible top; from
        // then on update() returns at once.
        if (getPositionY() - kHalfHeight > LayoutUtil::visibleTop()) {
            _passed = true;
        }
    } else if (strell->getDistance() + strell->getPositionY() >= _triggerDistance) {
        _scrolling = true;
    }
}
