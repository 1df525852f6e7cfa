// Animation - a frame-by-frame animation: a list of sprite frames, each shown for a number of delay
// units, with a length in seconds per unit and a loop count; Animate plays one on a sprite. Also
// AnimationFrame (one entry) and AnimationCache (a process-wide name-to-animation map).
// Main thread only; depends on SpriteFrame and the retaining containers.
#pragma once

#include "core/Map.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "scene/Action.h"

#include <string>

namespace gale {

class Node;
class SpriteFrame;

class AnimationFrame : public Ref, public Clonable {
public:
    /// What the frame-displayed event carries as its user data while it is dispatched.
    struct DisplayedEventInfo {
        Node* target = nullptr;              // borrowed: the sprite showing the frame
        const ValueMap* userInfo = nullptr;  // borrowed: the shown frame's user information
    };

    /// A new autoreleased entry; `userInfo` is copied. Null only when memory runs out.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    /// A new autoreleased entry with a clone of the sprite frame, the same delay units and a copy of
    /// the user information.
    AnimationFrame* clone() const override;

    /// Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    float getDelayUnits() const { return _delayUnits; }
    /// When not empty, showing the frame dispatches the frame-displayed event.
    const ValueMap& getUserInfo() const { return _userInfo; }

private:
    AnimationFrame();

    RefPtr<SpriteFrame> _spriteFrame; // may be null
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

class Animation : public Ref, public Clonable {
public:
    /// An empty animation: no frames, no delay, restore off, one loop. Autoreleased.
    static Animation* create();
    /// An animation of `frames` (retained), `delayPerUnit` seconds per unit, played `loops` times.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    ~Animation() override;

    /// Replaces the frames and recomputes the total delay units from them.
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);
    /// Appends the frame for one delay unit with no user information.
    void addSpriteFrame(SpriteFrame* frame);

    /// Seconds of one pass: total delay units x delay per unit.
    float getDuration() const;

    /// A new autoreleased animation sharing this one's frame objects (each retained once more).
    Animation* clone() const override;

    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setLoops(unsigned int loops) { _loops = loops; }
    unsigned int getLoops() const { return _loops; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    /// When set, Animate puts the sprite's earlier frame back when it stops.
    void setRestoreFrame(bool restoreFrame) { _restoreFrame = restoreFrame; }
    bool getRestoreFrame() const { return _restoreFrame; }

private:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f; // seconds
    Vector<AnimationFrame*> _frames;
    bool _restoreFrame = false;
    unsigned int _loops = 1;
};

class AnimationCache : public Ref {
public:
    /// The cache, made at start-up by makeInstance.
    static AnimationCache* getInstance();
    /// Makes the empty cache unless it is made; the live one (null only when memory runs out).
    static AnimationCache* makeInstance();
    /// Releases the cache and every animation in it; does nothing when there is none.
    static void destroyInstance();

    /// The animation stored under `name`, or null. Borrowed.
    Animation* getAnimation(const std::string& name) const;

private:
    AnimationCache() = default;

    Map<std::string, Animation*> _animations;
};

} // namespace gale
