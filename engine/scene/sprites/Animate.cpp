#include "scene/sprites/Animate.h"

#include "renderer/Texture2D.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"

#include <cmath>
#include <new>

namespace gale {

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        return nullptr;
    }
    auto* animate = new (std::nothrow) Animate();
    if (!animate) {
        return nullptr;
    }
    animate->initWithAnimation(animation);
    animate->autorelease();
    return animate;
}

Animate::~Animate() = default;

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        return false;
    }
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    _animation = animation;
    // The frame to restore is made now, empty, and written at each start: a start (a sequence running
    // it again, a piece placed from a pool) then allocates nothing.
    _origFrame = animation->getRestoreFrame() ? RefPtr<SpriteFrame>::adopt(new (std::nothrow) SpriteFrame()) : nullptr;
    _executedLoops = 0;

    // A frame starts at the delay units before it over the total. Dividing by the units, not by the
    // pass duration, keeps the splits finite when the delay per unit is 0.
    const float totalUnits = animation->getTotalDelayUnits();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<std::size_t>(animation->getFrames().size()));
    float accumulated = 0.0f;
    for (AnimationFrame* frame : animation->getFrames()) {
        _splitTimes.push_back(totalUnits > 0.0f ? accumulated / totalUnits : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (_animation->getRestoreFrame() && sprite) {
        // Run again on a sprite that shows the frame this action restored, it keeps that frame
        // rather than making a new one on every run.
        if (!_origFrame || !sprite->isFrameDisplayed(_origFrame.get()) || _origFrame->isRotated() != sprite->isTextureRectRotated()) {
            if (_origFrame && _origFrame->getReferenceCount() == 1 && _origFrame->getTextureFilename().empty()) {
                sprite->writeSpriteFrame(*_origFrame); // held by this action alone: rewritten, not remade
            } else {
                _origFrame = sprite->getSpriteFrame();
            }
        }
    } else {
        _origFrame = nullptr;
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    if (_animation->getRestoreFrame() && _origFrame) {
        if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
            sprite->setSpriteFrame(_origFrame.get());
        }
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) {
        return;
    }
    if (t < 1.0f) {
        const float loops = static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<unsigned int>(loops * t);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(loops * t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const auto count = static_cast<int>(std::min<std::size_t>(frames.size(), _splitTimes.size()));
    for (int i = _nextFrame; i < count; ++i) {
        if (_splitTimes[static_cast<std::size_t>(i)] > t) {
            break;
        }
        AnimationFrame* frame = frames.at(i);
        _nextFrame = i + 1;
        sprite->setSpriteFrame(frame->getSpriteFrame());
        if (!frame->getUserInfo().empty()) {
            EventDispatcher* dispatcher = sprite->getEventDispatcher();
            if (!_frameDisplayedEvent) {
                _frameDisplayedEvent = RefPtr<EventCustom>::adopt(new (std::nothrow) EventCustom(kFrameDisplayedEventName));
            }
            if (dispatcher && _frameDisplayedEvent) {
                _frameDisplayedEventInfo.target = sprite;
                _frameDisplayedEventInfo.userInfo = &frame->getUserInfo();
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                _frameDisplayedEvent->resetStopped();
                retain(); // a listener may stop this action and drop the manager's reference
                dispatcher->dispatchEvent(_frameDisplayedEvent.get());
                // Stopped by the listener, or this update holds the last reference.
                const bool stopped = _target != sprite || getReferenceCount() == 1;
                release();
                if (stopped) {
                    return;
                }
            }
        }
    }
}

Animate* Animate::clone() const {
    return Animate::create(_animation->clone());
}

Animate* Animate::reverse() const {
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto i = frames.size() - 1; i >= 0; --i) {
        if (AnimationFrame* copy = frames.at(i)->clone()) {
            reversed.pushBack(copy);
        }
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    animation->setRestoreFrame(_animation->getRestoreFrame());
    return Animate::create(animation);
}

} // namespace gale
