/*
 * Holds the data that Animate plays and a shared cache of animations by name. An AnimationFrame
 * pairs a retained sprite frame with its delay units and user information. An Animation keeps a
 * retained list of frames with a running total of their delay units; that total times the seconds
 * per unit gives the length of one pass. Anything that changes the frames must keep the total in
 * step, as initWithAnimationFrames and addSpriteFrame both do. The cache is installed as a named
 * service by makeInstance and removed by destroyInstance.
 */
#include "scene/sprites/Animation.h"

#include "core/Services.h"
#include "scene/sprites/SpriteFrame.h"

#include <new>

namespace gale {

// ---- AnimationFrame ----

AnimationFrame::AnimationFrame() {
    _userInfo.max_load_factor(1.0f);
}

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* frame = new (std::nothrow) AnimationFrame();
    if (!frame) {
        return nullptr;
    }
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

AnimationFrame::~AnimationFrame() = default;

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    // Skips the copy when handed its own user information, for example when re-initialised with
    // getUserInfo().
    if (&userInfo != &_userInfo) {
        _userInfo.max_load_factor(userInfo.max_load_factor());
        _userInfo = userInfo;
    }
    return true;
}

AnimationFrame* AnimationFrame::clone() const {
    auto* copy = new (std::nothrow) AnimationFrame();
    if (!copy) {
        return nullptr;
    }
    // The copy gets its own clone of the sprite frame, so changing it later leaves this entry's
    // frame alone; a null frame stays null.
    copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    copy->autorelease();
    return copy;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) { _spriteFrame = frame; }

// ---- Animation ----

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (!animation) {
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (!animation) {
        return nullptr;
    }
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation::~Animation() = default;

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    if (&frames != &_frames) {
        _frames = frames;
    }
    // Summed afresh, so initialising again does not add to an earlier total.
    _totalDelayUnits = 0.0f;
    for (AnimationFrame* frame : _frames) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    // One delay unit per appended frame. The total grows by the same amount, so getDuration stays
    // right without summing the list again.
    AnimationFrame* entry = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (!entry) {
        return;
    }
    _frames.pushBack(entry);
    _totalDelayUnits += 1.0f;
}

float Animation::getDuration() const {
    // Loops are not included here: for example, 4 frames of 1 unit at 0.1 s per unit give 0.4 s,
    // and Animate multiplies this by the loop count.
    return _totalDelayUnits * _delayPerUnit;
}

Animation* Animation::clone() const {
    auto* copy = new (std::nothrow) Animation();
    if (!copy) {
        return nullptr;
    }
    // The Vector copy shares the same AnimationFrame objects. Unlike AnimationFrame::clone, it
    // makes no new sprite frames.
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreFrame(_restoreFrame);
    copy->autorelease();
    return copy;
}

// ---- AnimationCache ----

AnimationCache* AnimationCache::getInstance() {
    return Service<AnimationCache>::made("AnimationCache");
}

AnimationCache* AnimationCache::makeInstance() {
    // Builds the cache only when none is installed, so repeated calls return the one already
    // installed.
    if (!Service<AnimationCache>::get()) {
        if (auto* cache = new (std::nothrow) AnimationCache()) {
            Service<AnimationCache>::install("AnimationCache", cache);
        }
    }
    return Service<AnimationCache>::get();
}

void AnimationCache::destroyInstance() { Service<AnimationCache>::destroy(); }

Animation* AnimationCache::getAnimation(const std::string& name) const {
    return _animations.at(name);
}

} // namespace gale
