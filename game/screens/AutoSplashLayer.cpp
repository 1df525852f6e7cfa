/*
 * Makes the curtain: a dimmed layer that carries the splash picture, two top corner pieces and the
 * title. The title sits at z 1 above the background pieces at z 0. The subtitle and logo are
 * children of the background, so they move with it. slideOut moves the pieces out and fades the
 * layer. dismiss sends the title off and removes the layer after a delay.
 */
#include "screens/AutoSplashLayer.h"

#include "screens/SplashLogo.h"
#include "support/GameUtil.h"
#include "support/LayoutUtil.h"

#include "scene/Action.h"
#include "scene/ActionInterval.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <new>

using namespace gale;

namespace {

// The static_assert in init ties this top byte to kBackdropAlpha.
constexpr unsigned int kBackdrop = 0x99000000; // black at alpha 153
constexpr float kSubtitleBelowTitle = 76.0f;
constexpr float kLogoBelowTitle = 280.0f;
constexpr float kCornerSlide = 400.0f;

// A sprite of a cached frame centred at x with its top on the visible top edge; null when missing.
Sprite* topAligned(const char* frame, float x) {
    // y is the visible top minus half the height, which puts the sprite's top edge on the visible
    // top.
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    if (sprite != nullptr) {
        sprite->setPosition(x, LayoutUtil::visibleTop() - sprite->getContentSize().height / 2);
    }
    return sprite;
}

} // namespace

AutoSplashLayer* AutoSplashLayer::create() {
    auto* layer = new (std::nothrow) AutoSplashLayer();
    if (layer == nullptr || !layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool AutoSplashLayer::init() {
    static_assert((kBackdrop >> 24) == kBackdropAlpha);
    if (!LayerColor::initWithColor(GameUtil::colorFromARGB(kBackdrop))) {
        return false;
    }
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("splash.plist");
    _title = SplashLogo::create();
    if (_title != nullptr) {
        // z 1 keeps the title above the background and corners at z 0.
        addChild(_title, 1);
    }
    _background = Sprite::create(kBackground);
    if (_background != nullptr) {
        _background->setPosition(LayoutUtil::kDesignWidth / 2,
                                 LayoutUtil::visibleTop() - _background->getContentSize().height / 2);
        addChild(_background, 0);
        // The subtitle and the logo hang below the title's bottom edge on the centre line.
        const float bottom = _title != nullptr ? _title->getBottomY() : LayoutUtil::visibleCenter().y;
        // Converted into the background's own space because the subtitle and logo are its
        // children. They then keep their place as it moves.
        const Vec2 anchor = _background->convertToNodeSpace(Vec2(LayoutUtil::kDesignWidth / 2, bottom));
        if (Sprite* subtitle = Sprite::createWithSpriteFrameName("sub_title.png")) {
            subtitle->setPosition(anchor - Vec2(0, kSubtitleBelowTitle));
            _background->addChild(subtitle);
        }
        if (Sprite* logo = Sprite::createWithSpriteFrameName("splash_logo.png")) {
            logo->setPosition(anchor - Vec2(0, kLogoBelowTitle));
            _background->addChild(logo);
        }
    }
    _topLeft = topAligned("splash_top_left.png", LayoutUtil::kDesignWidth / 4);
    if (_topLeft != nullptr) {
        addChild(_topLeft, 0);
    }
    _topRight = topAligned("splash_top_right.png", LayoutUtil::kDesignWidth * 3 / 4);
    if (_topRight != nullptr) {
        addChild(_topRight, 0);
    }
    return true;
}

void AutoSplashLayer::slideOut() {
    if (_background != nullptr) {
        // Moves the picture up by its own height. It starts with its top on the visible top, so it
        // ends with its bottom there, just out of view.
        _background->runAction(MoveBy::create(kSlideOutTime, Vec2(0, _background->getContentSize().height)));
    }
    if (_topLeft != nullptr) {
        // The corners slide 400 units out to the left and right.
        _topLeft->runAction(MoveBy::create(kSlideOutTime, Vec2(-kCornerSlide, 0)));
    }
    if (_topRight != nullptr) {
        _topRight->runAction(MoveBy::create(kSlideOutTime, Vec2(kCornerSlide, 0)));
    }
    // Opacity does not cascade from the layer, so the title stays opaque.
    runAction(FadeOut::create(kSlideOutTime));
}

void AutoSplashLayer::dismiss() {
    if (_title != nullptr) {
        _title->slideOut();
        // Cleared so that no pointer is kept to a title that will remove itself; getTitle returns
        // null from here on.
        _title = nullptr; // it removes itself
    }
    // Removes the layer with cleanup once kDismissTime has passed, after the title's slide.
    runAction(Sequence::create(DelayTime::create(kDismissTime), RemoveSelf::create(true)));
}
