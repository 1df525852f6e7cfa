// Animate - plays an Animation on a sprite: over loops x one pass it shows each frame from its split
// time on (its start as a fraction of the pass, from the delay units), sends a frame-displayed event
// for frames with user information, and can put the sprite's earlier frame back when stopped.
// Main thread only; the target must be a Sprite (any other node is left alone).
#pragma once

#include "core/RefPtr.h"
#include "scene/ActionInterval.h"
#include "scene/sprites/Animation.h"

#include <vector>

namespace gale {

class EventCustom;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    /// The name of the event dispatched when a frame with user information is shown; its user data is
    /// an AnimationFrame::DisplayedEventInfo, valid during the dispatch only.
    static constexpr const char* kFrameDisplayedEventName = "GaleAnimationFrameDisplayedNotification";

    /// A new autoreleased action playing `animation` (retained). Null for a null animation.
    static Animate* create(Animation* animation);

    ~Animate() override;

    /// Lasts loops x the animation's duration (0 is stored as FLT_EPSILON) and computes the split
    /// times of the frames the animation holds now; it must not gain frames while this action exists.
    bool initWithAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation.get(); }

    /// Remembers the sprite's current frame when the animation's restore flag is set.
    void startWithTarget(Node* target) override;
    /// Puts the remembered frame back (restore flag set), then clears the target.
    void stop() override;
    /// Shows, in order, every frame whose split time has come in this pass and was not shown yet.
    void update(float t) override;

    /// A new Animate of a clone of the animation.
    Animate* clone() const override;
    /// A new Animate of the frames in reverse order, each frame cloned.
    Animate* reverse() const override;

private:
    Animate() = default;

    std::vector<float> _splitTimes; // one per frame, as fractions of one pass
    int _nextFrame = 0;
    RefPtr<SpriteFrame> _origFrame; // the frame to restore, null unless restoring
    unsigned int _executedLoops = 0;
    RefPtr<Animation> _animation;
    RefPtr<EventCustom> _frameDisplayedEvent; // made on first use
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
};

} // namespace gale
