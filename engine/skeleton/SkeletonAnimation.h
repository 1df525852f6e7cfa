// SkeletonAnimation - the skeleton node games create: a SkeletonRenderer that owns an animation state,
// advances and applies it every frame on stage, and passes the state's start, end, complete and event
// notifications to the node's listener functions. Listeners run inside update, setAnimation and
// clearTracks; they may set or clear tracks and may remove the node from the scene, which then lives
// on until the frame ends.
#pragma once

#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonRenderer.h"

#include <functional>
#include <string>

namespace skel {

struct skEvent;
struct skTrackEntry;

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, skEvent* event)>;

/// Listeners of one track entry, kept in the entry's rendererObject and freed with the entry.
struct TrackEntryListeners {
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    /// An autoreleased node over the two files, or null (with a log line naming the file) when either
    /// cannot be loaded.
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1.0f);

    /// The renderer's load, then the animation state over the skeleton's data. False as for
    /// SkeletonRenderer::initWithFile.
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);

    /// Plays the named animation on the track, ending what played there (its end is heard before
    /// this returns, then the new one's start). Returns the track's entry (borrowed), or null, with
    /// "Skeleton: Animation not found: %s" logged and the track left as it was, for an unknown name.
    skTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    /// Ends every playing track, in track order.
    void clearTracks();

    void setStartListener(StartListener listener) { _startListener = std::move(listener); }
    void setEndListener(EndListener listener) { _endListener = std::move(listener); }
    void setCompleteListener(CompleteListener listener) { _completeListener = std::move(listener); }
    void setEventListener(EventListener listener) { _eventListener = std::move(listener); }

    /// The skeleton clock, then the state's update and apply (which send the notifications), then the
    /// world transforms: the frame's draw shows this pose.
    void update(float delta) override;

    /// Calls the node's listener for the type (start, end, complete, event), when set.
    virtual void onAnimationStateEvent(int trackIndex, skEventType type, skEvent* event, int loopCount);
    /// The same for the listeners of the track's current entry, when it has any.
    virtual void onTrackEntryEvent(int trackIndex, skEventType type, skEvent* event, int loopCount);

    /// Owned by the node; null when the files did not load.
    skAnimationState* getState() const { return _state; }

protected:
    SkeletonAnimation() = default;
    ~SkeletonAnimation() override;

    skAnimationState* _state = nullptr; // owned; its rendererObject is this node
    bool _ownsAnimationStateData = false;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

/// The state's listener: passes the notification to the node held as the state's rendererObject.
void animationCallback(skAnimationState* state, int trackIndex, skEventType type, skEvent* event, int loopCount);
/// The state's hook for disposing entries: frees the entry's listeners, then the entry.
void disposeTrackEntry(skTrackEntry* entry);

} // namespace skel
