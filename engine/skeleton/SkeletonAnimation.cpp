/*
 * Drives a skeleton node's animation. initWithFile builds an animation state over the loaded
 * skeleton data and wires the free functions animationCallback and disposeTrackEntry into it, with
 * the node as the state's rendererObject. Each update scales the time step, advances and applies
 * the state, then recomputes world transforms. The state reports start, end, complete and event
 * notifications through animationCallback, which keeps the node alive for the frame and hands them
 * to onAnimationStateEvent. Listener objects of track entries are owned by their entries and
 * deleted in disposeTrackEntry, and the destructor disposes the state and, when owned, its data.
 */
#include "skeleton/SkeletonAnimation.h"

#include "core/Log.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

#include <new>

namespace skel {

namespace {

// A listener may remove the node from its parent, dropping what may be the last reference while the
// node is still inside update, setAnimation or clearTracks: the pool keeps it until the frame ends.
void keepAliveForThisFrame(gale::Ref* node) {
    // Retain plus autorelease leaves the count balanced: the extra reference is dropped only when
    // the pool drains at the end of the frame.
    node->retain();
    node->autorelease();
}

} // namespace

// Returns an autoreleased node on success; on failure the node from new is released and null is
// returned.
SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                     float scale) {
    auto* node = new (std::nothrow) SkeletonAnimation();
    if (node && node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        node->autorelease();
        return node;
    }
    if (node) {
        node->release();
    }
    return nullptr;
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    if (!SkeletonRenderer::initWithFile(skeletonDataFile, atlasFile, scale)) {
        return false;
    }
    skAnimationStateData* stateData = skAnimationStateData_create(_skeleton->data);
    // The state is created only when its data was; if either step fails, stateData is disposed
    // here and init fails with a log line.
    skAnimationState* state = stateData ? skAnimationState_create(stateData) : nullptr;
    if (!state) {
        skAnimationStateData_dispose(stateData);
        gale::log("Skeleton: Unable to create the animation state of %s", skeletonDataFile.c_str());
        return false;
    }
    // These links let the state reach this node for notifications and free the listeners of each
    // entry it disposes.
    state->rendererObject = this;
    state->listener = animationCallback;
    state->disposeTrackEntry = disposeTrackEntry;
    _state = state;
    // The data was created here, so the destructor disposes it after the state.
    _ownsAnimationStateData = true;
    return true;
}

SkeletonAnimation::~SkeletonAnimation() {
    if (!_state) {
        return;
    }
    // Read before disposing the state, since the state cannot be touched afterwards.
    skAnimationStateData* stateData = _state->data;
    skAnimationState_dispose(_state); // no notifications: the entries go through the hook
    if (_ownsAnimationStateData) {
        skAnimationStateData_dispose(stateData);
    }
}

void SkeletonAnimation::update(float delta) {
    SkeletonRenderer::update(delta);
    if (!_state) {
        return;
    }
    // For example, a timeScale of 0.5 with a delta of 0.016 advances the state by 0.008, while the
    // renderer above received the unscaled delta.
    delta *= _timeScale;
    skAnimationState_update(_state, delta);
    skAnimationState_apply(_state, _skeleton);
    skSkeleton_updateWorldTransform(_skeleton);
}

skTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    skAnimation* animation = _skeleton ? skSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
    if (!animation || !_state) {
        gale::log("Skeleton: Animation not found: %s", name.c_str());
        return nullptr;
    }
    // The state takes loop as 1 or 0.
    return skAnimationState_setAnimation(_state, trackIndex, animation, loop ? 1 : 0);
}

void SkeletonAnimation::clearTracks() {
    if (_state) {
        skAnimationState_clearTracks(_state);
    }
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, skEventType type, skEvent* event, int loopCount) {
    switch (type) {
    case SK_ANIMATION_START:
        if (_startListener) {
            _startListener(trackIndex);
        }
        break;
    case SK_ANIMATION_END:
        if (_endListener) {
            _endListener(trackIndex);
        }
        break;
    case SK_ANIMATION_COMPLETE:
        if (_completeListener) {
            _completeListener(trackIndex, loopCount);
        }
        break;
    case SK_ANIMATION_EVENT:
        if (_eventListener) {
            _eventListener(trackIndex, event);
        }
        break;
    }
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, skEventType type, skEvent* event, int loopCount) {
    skTrackEntry* entry = _state ? skAnimationState_getCurrent(_state, trackIndex) : nullptr;
    // Entries without listeners have a null rendererObject and return quietly.
    auto* listeners = entry ? static_cast<TrackEntryListeners*>(entry->rendererObject) : nullptr;
    if (!listeners) {
        return;
    }
    switch (type) {
    case SK_ANIMATION_START:
        if (listeners->startListener) {
            listeners->startListener(trackIndex);
        }
        break;
    case SK_ANIMATION_END:
        if (listeners->endListener) {
            listeners->endListener(trackIndex);
        }
        break;
    case SK_ANIMATION_COMPLETE:
        if (listeners->completeListener) {
            listeners->completeListener(trackIndex, loopCount);
        }
        break;
    case SK_ANIMATION_EVENT:
        if (listeners->eventListener) {
            listeners->eventListener(trackIndex, event);
        }
        break;
    }
}

void animationCallback(skAnimationState* state, int trackIndex, skEventType type, skEvent* event, int loopCount) {
    auto* node = static_cast<SkeletonAnimation*>(state->rendererObject);
    // Done before the listener runs, since the listener may drop the node's last reference.
    keepAliveForThisFrame(node);
    node->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

void disposeTrackEntry(skTrackEntry* entry) {
    if (!entry) {
        return;
    }
    // The listeners are freed first and rendererObject is cleared before the entry itself is
    // disposed.
    delete static_cast<TrackEntryListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    skTrackEntry_dispose(entry);
}

} // namespace skel
