// AnimationState - plays animations on numbered tracks: advances each track's clock, applies the tracks
// in order (a higher track overrides a lower one), crossfades a replaced animation over the mix duration
// of the pair, and tells listeners when an entry starts, ends, completes a loop or fires an event.
// Listeners may set or clear tracks from inside a notification: an entry is taken off its track before
// its end is sent, every entry is disposed exactly once, and the tracks are read again after each call.
#pragma once

#include "skeleton/Animation.h"

namespace skel {

struct skAnimation;
struct skAnimationState;
struct skEvent;
struct skSkeleton;
struct skSkeletonData;

enum skEventType { SK_ANIMATION_START = 0, SK_ANIMATION_END = 1, SK_ANIMATION_COMPLETE = 2,
                   SK_ANIMATION_EVENT = 3 };

/// event is set for SK_ANIMATION_EVENT, loopCount for SK_ANIMATION_COMPLETE; otherwise null and 0.
using skAnimationStateListener = void (*)(skAnimationState* state, int trackIndex, skEventType type,
                                          skEvent* event, int loopCount);

struct skMixEntry {
    skAnimation* to; // not owned
    float duration;
    skMixEntry* next;
};

struct skFromEntry {
    skAnimation* from; // not owned
    skMixEntry* toEntries;
    skFromEntry* next;
};

struct skAnimationStateData {
    skSkeletonData* skeletonData; // not owned
    float defaultMix;
    skFromEntry* entries;
};

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData);
void skAnimationStateData_dispose(skAnimationStateData* self);
/// The duration stored for the pair, else defaultMix.
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from, const skAnimation* to);

struct skTrackEntry {
    skAnimationState* state; // not owned
    skTrackEntry* next;      // queued to follow; owned
    skTrackEntry* previous;  // being faded out; owned
    skAnimation* animation;  // not owned
    int loop;
    float delay, time, lastTime, endTime, timeScale;
    skAnimationStateListener listener;
    float mixTime, mixDuration, mix;
    void* rendererObject;
};

struct skAnimationState {
    skAnimationStateData* data; // not owned
    float timeScale;
    skAnimationStateListener listener;
    int tracksCount;
    skTrackEntry** tracks; // track i's current entry, or null
    int tracksCapacity;    // slots the tracks array has; those past tracksCount are null
    void* rendererObject;
    skEventQueue events; // reused by every track and frame; grown when an animation is set, never per frame
    skTrackEntry* (*createTrackEntry)(skAnimationState* self);
    void (*disposeTrackEntry)(skTrackEntry* entry);
    // Entries made with the state and given back by skTrackEntry_dispose, linked through next, for the
    // default createTrackEntry to reuse: setting an animation allocates nothing while there are spares.
    skTrackEntry* spareEntries;
    int spareCount;
};

/// The most entries a state keeps for reuse (and makes when it is made); the rest are freed.
constexpr int kSpareTrackEntries = 8;

/// The fewest slots a tracks array is made with.
constexpr int kTrackSlotsMade = 8;

/// Room for this many events per apply before any animation asks for more.
constexpr int kEventBufferSize = 64;

/// data is borrowed.
skAnimationState* skAnimationState_create(skAnimationStateData* data);
/// Disposes every entry (no notifications) and the state.
void skAnimationState_dispose(skAnimationState* self);
void skAnimationState_update(skAnimationState* self, float delta);
void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton);
void skAnimationState_clearTracks(skAnimationState* self);
/// Nothing for a track that is empty or does not exist.
void skAnimationState_clearTrack(skAnimationState* self, int trackIndex);
/// Makes animation current on the track (ending the one there) and returns the entry current on that
/// track afterwards: the new one, or the one a listener set in its place (null if a listener cleared
/// it). Null for a negative track index, a null animation or a failed allocation.
skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop);
/// Null for an empty or missing track.
skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex);

/// Disposes the entry's previous through its state's hook, then keeps the entry among its state's spares
/// (or frees it when they are full or it has no state).
void skTrackEntry_dispose(skTrackEntry* self);

} // namespace skel
