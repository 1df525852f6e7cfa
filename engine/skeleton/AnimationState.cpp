/*
 * Plays animations on numbered tracks and crossfades between them. The state keeps one current
 * entry per track; each entry links the entries queued after it through next and the entry it is
 * fading out through previous. update advances the clocks and makes a queued entry current once
 * its delay has passed. apply poses the skeleton from each entry's lastTime to its time, blending
 * the fading entry underneath, then sends the buffered events and completions and moves lastTime
 * up to time. Entries are taken from a spare list when possible and given back to it through the
 * disposeTrackEntry hook.
 */
#include "skeleton/AnimationState.h"

#include "skeleton/Animation.h"
#include "skeleton/Extension.h"
#include "skeleton/internal/Util.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace skel {

using detail::newArray;
using detail::newZeroed;

namespace {

// Takes a spare entry off the state's list if there is one, else allocates a new one. A spare is
// zeroed because it still holds its old fields. Then the defaults are set: unit time scale and
// mix, and lastTime -1, so the first apply passes the animation a range that starts before 0.
skTrackEntry* defaultCreateTrackEntry(skAnimationState* state) {
    skTrackEntry* entry = state->spareEntries;
    if (entry) {
        state->spareEntries = entry->next;
        --state->spareCount;
        std::memset(entry, 0, sizeof(skTrackEntry));
    } else {
        entry = newZeroed<skTrackEntry>();
    }
    if (!entry) return nullptr;
    entry->state = state;
    entry->lastTime = -1;
    entry->timeScale = 1;
    entry->mix = 1;
    return entry;
}

// Goes through the state's hook rather than skFree, so the default hook can keep the entry as a
// spare; a null entry is ignored.
void disposeEntry(skAnimationState* state, skTrackEntry* entry) {
    if (entry) state->disposeTrackEntry(entry);
}

// The entry and every entry queued after it.
void disposeChain(skAnimationState* state, skTrackEntry* entry) {
    while (entry) {
        // next is saved first because disposal may put the entry on the spare list, which
        // overwrites its next.
        skTrackEntry* next = entry->next;
        entry->next = nullptr;
        disposeEntry(state, entry);
        entry = next;
    }
}

// Makes slot index usable and raises tracksCount to index + 1; for example, count 2, capacity 8
// and index 5 zero slots 2 to 5 and set the count to 6. Past the capacity it allocates
// max(kTrackSlotsMade, index + 1) slots, copies the used ones and frees the old array. It returns
// false only when that allocation fails, and the tracks are then left as they were.
bool growTracks(skAnimationState* self, int index) {
    if (index < self->tracksCount) return true;
    if (index < self->tracksCapacity) {
        // Slots past the count are empty already; the array has room, so a track used for the first
        // time in the middle of a game allocates nothing.
        std::memset(self->tracks + self->tracksCount, 0,
                    sizeof(skTrackEntry*) * static_cast<std::size_t>(index + 1 - self->tracksCount));
        self->tracksCount = index + 1;
        return true;
    }
    const int capacity = index < kTrackSlotsMade ? kTrackSlotsMade : index + 1;
    skTrackEntry** tracks = newArray<skTrackEntry*>(capacity);
    if (!tracks) return false;
    if (self->tracksCount > 0)
        std::memcpy(tracks, self->tracks, sizeof(skTrackEntry*) * static_cast<std::size_t>(self->tracksCount));
    skFree(self->tracks);
    self->tracks = tracks;
    self->tracksCapacity = capacity;
    self->tracksCount = index + 1;
    return true;
}

skTrackEntry* currentOf(const skAnimationState* self, int index) {
    // Null for any index outside 0 to tracksCount - 1, so callers may pass tracks that were never
    // set.
    return index >= 0 && index < self->tracksCount ? self->tracks[index] : nullptr;
}

void notify(skAnimationState* self, skTrackEntry* entry, int index, skEventType type, skEvent* event,
            int loopCount) {
    // The entry's own listener always hears first.
    if (entry->listener) entry->listener(self, index, type, event, loopCount);
    // The entry's listener may have replaced or cleared it; then the state's listener still hears of it
    // only for the end, which concerns the entry that is already off its track.
    if (type != SK_ANIMATION_END && currentOf(self, index) != entry) return;
    if (self->listener) self->listener(self, index, type, event, loopCount);
}

// Makes entry current on track index. The entry it replaces is taken off the track before its end is
// sent, so a listener that sets the same track finds it empty; if one does, its entry stays and ours
// is dropped.
void setCurrent(skAnimationState* self, int index, skTrackEntry* entry) {
    skTrackEntry* current = currentOf(self, index);
    skTrackEntry* previous = nullptr;
    if (current) {
        previous = current->previous;
        current->previous = nullptr;
        self->tracks[index] = nullptr;
        notify(self, current, index, SK_ANIMATION_END, nullptr, 0);
        // The mix duration is looked up for the pair formed by the outgoing and incoming
        // animations, else the data's default.
        entry->mixDuration = skAnimationStateData_getMix(self->data, current->animation, entry->animation);
        // Either a listener put its own entry on this track, or growing failed; growing is needed
        // again because a listener that cleared every track frees the array. All three entries are
        // disposed, and a listener's entry stays current.
        if (currentOf(self, index) || !growTracks(self, index)) {
            disposeEntry(self, previous);
            disposeEntry(self, current);
            disposeEntry(self, entry);
            return;
        }
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // When the outgoing entry is still fading out its own previous, the entry kept is the
            // one with more weight in the blend. For example, mixTime 0.1 of mixDuration 0.4 is
            // under half, so the older previous keeps fading and current is dropped; at 0.2 of
            // 0.4, current becomes the previous.
            bool halfDone = current->mixDuration > 0 && current->mixTime / current->mixDuration >= 0.5f;
            if (previous && !halfDone) {
                entry->previous = previous;
                disposeEntry(self, current);
            } else {
                entry->previous = current;
                disposeEntry(self, previous);
            }
        } else {
            // With no mix the new entry cuts in at once, and both old entries are disposed.
            disposeEntry(self, current);
            disposeEntry(self, previous);
        }
    }
    // Set only after the end notification and the disposals, so the start listener sees the new
    // entry as current.
    self->tracks[index] = entry;
    notify(self, entry, index, SK_ANIMATION_START, nullptr, 0);
}

bool growEvents(skAnimationState* self, int capacity) {
    // The buffer never shrinks, and the events already counted are kept; on a failed allocation
    // the old buffer stays.
    if (capacity <= self->events.capacity) return true;
    skEvent** events = newArray<skEvent*>(capacity);
    if (!events) return false;
    if (self->events.count > 0)
        std::memcpy(events, self->events.events, sizeof(skEvent*) * static_cast<std::size_t>(self->events.count));
    skFree(self->events.events);
    self->events.events = events;
    self->events.capacity = capacity;
    return true;
}

} // namespace

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData) {
    skAnimationStateData* self = newZeroed<skAnimationStateData>();
    self->skeletonData = skeletonData;
    return self;
}

void skAnimationStateData_dispose(skAnimationStateData* self) {
    if (!self) return;
    // Frees both lists of pairs; the animations they point to are not owned and stay.
    skFromEntry* from = self->entries;
    while (from) {
        skMixEntry* to = from->toEntries;
        while (to) {
            skMixEntry* nextTo = to->next;
            skFree(to);
            to = nextTo;
        }
        skFromEntry* nextFrom = from->next;
        skFree(from);
        from = nextFrom;
    }
    skFree(self);
}

float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from, const skAnimation* to) {
    // Linear search; the first matching pair wins, so a duplicate pair further down the lists is
    // never read.
    for (const skFromEntry* fromEntry = self->entries; fromEntry; fromEntry = fromEntry->next) {
        if (fromEntry->from != from) continue;
        for (const skMixEntry* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next)
            if (toEntry->to == to) return toEntry->duration;
    }
    return self->defaultMix;
}

skAnimationState* skAnimationState_create(skAnimationStateData* data) {
    skAnimationState* self = newZeroed<skAnimationState>();
    self->data = data;
    self->timeScale = 1;
    // The default hooks form a pair: entries are taken from the spare list and given back to it.
    self->createTrackEntry = defaultCreateTrackEntry;
    self->disposeTrackEntry = skTrackEntry_dispose;
    // The buffer starts with kEventBufferSize slots; setAnimation grows it for animations with
    // more event keys.
    growEvents(self, kEventBufferSize);
    // The spare entries are made with the state: setting animations then allocates nothing until more
    // entries are in use at once than it keeps.
    for (int i = 0; i < kSpareTrackEntries; ++i) {
        skTrackEntry* spare = newZeroed<skTrackEntry>();
        if (!spare) break;
        spare->next = self->spareEntries;
        self->spareEntries = spare;
        ++self->spareCount;
    }
    return self;
}

void skAnimationState_dispose(skAnimationState* self) {
    if (!self) return;
    // No listener is told; chains are disposed directly through the hook.
    for (int i = 0; i < self->tracksCount; ++i) disposeChain(self, self->tracks[i]);
    // This also frees the entries that the chains just returned to the spare list.
    while (skTrackEntry* spare = self->spareEntries) {
        self->spareEntries = spare->next;
        skFree(spare);
    }
    skFree(self->tracks);
    skFree(self->events.events);
    skFree(self);
}

void skAnimationState_update(skAnimationState* self, float delta) {
    // delta is scaled by the state's time scale here, and by each entry's own scale below.
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (current->previous) {
            // The fading entry advances by its own time scale, and mixTime advances by the same
            // amount, so the crossfade runs at the previous entry's pace.
            float previousDelta = delta * current->previous->timeScale;
            current->previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        skTrackEntry* next = current->next;
        if (next) {
            // A queued entry's time is the current entry's last applied time minus the delay. For
            // example, lastTime 1.5 and delay 2 give -0.5, so it waits; once lastTime reaches 2 it
            // becomes current through setCurrent.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                current->next = nullptr;
                setCurrent(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            skAnimationState_clearTrack(self, i);
        }
    }
}

void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton) {
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (!current) continue;
        // The event buffer is shared by every track, so it is reset for each track.
        self->events.count = 0;
        float time = current->time;
        // A non-looping entry holds its final pose past its end.
        if (!current->loop && time > current->endTime) time = current->endTime;
        skTrackEntry* previous = current->previous;
        if (!previous) {
            if (current->mix == 1)
                skAnimation_apply(current->animation, skeleton, current->lastTime, time, current->loop, &self->events);
            else
                skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, &self->events,
                                current->mix);
        } else {
            // alpha rises from 0 to 1 as mixTime reaches mixDuration, scaled by the entry's mix;
            // mixTime 0.15 of 0.3 with mix 1 gives 0.5. setCurrent sets previous only when
            // mixDuration > 0, so the divisor is positive.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            // The fading entry is posed at a single time and fires no events; the current
            // animation is then mixed over it.
            skAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
            // Once the current entry is fully blended in, the faded entry is disposed and the
            // crossfade ends.
            if (alpha >= 1) {
                alpha = 1;
                disposeEntry(self, previous);
                current->previous = nullptr;
            }
            skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, &self->events,
                            alpha);
        }

        // Listeners may set or clear tracks: after each call, go on only while this entry is current.
        // The buffer may grow meanwhile (a listener setting an animation), so it is read by index.
        bool replaced = false;
        for (int e = 0; e < self->events.count; ++e) {
            notify(self, current, i, SK_ANIMATION_EVENT, self->events.events[e], 0);
            if (currentOf(self, i) != current) {
                replaced = true;
                break;
            }
        }
        if (replaced) continue;

        bool complete;
        // A loop completes when the time wrapped within endTime between applies: endTime 1,
        // lastTime 0.9 and time 1.1 give 0.9 > 0.1. A looping entry with a zero endTime never
        // completes. A non-looping entry completes once, on the apply that first reaches its end.
        if (current->loop) {
            complete = current->endTime != 0 &&
                       std::fmod(current->lastTime, current->endTime) > std::fmod(current->time, current->endTime);
        } else {
            complete = current->lastTime < current->endTime && time >= current->endTime;
        }
        if (complete) {
            int loopCount = 1;
            if (current->endTime != 0) {
                // The number of whole loops elapsed; for example, time 2.5 over endTime 1 gives 2.
                // It is clamped to INT_MAX because a larger float cannot be converted to int.
                float loops = current->time / current->endTime;
                loopCount = loops >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(loops);
            }
            notify(self, current, i, SK_ANIMATION_COMPLETE, nullptr, loopCount);
            if (currentOf(self, i) != current) continue;
        }
        // Reached only while the entry is still current, so an entry that was replaced, and may
        // already be disposed, is not written.
        current->lastTime = current->time;
    }
}

void skAnimationState_clearTracks(skAnimationState* self) {
    // A listener may set tracks while they are being cleared; those stay, in the fresh array.
    int count = self->tracksCount;
    for (int i = 0; i < count; ++i) skAnimationState_clearTrack(self, i);
    bool empty = true;
    // The array is freed only when no listener left an entry on it.
    for (int i = 0; i < self->tracksCount; ++i) empty = empty && !self->tracks[i];
    if (!empty) return;
    skFree(self->tracks);
    self->tracks = nullptr;
    self->tracksCapacity = 0;
    self->tracksCount = 0;
}

void skAnimationState_clearTrack(skAnimationState* self, int trackIndex) {
    skTrackEntry* current = currentOf(self, trackIndex);
    if (!current) return;
    // Off the track before the listeners hear of it, so whatever they set there stays.
    self->tracks[trackIndex] = nullptr;
    notify(self, current, trackIndex, SK_ANIMATION_END, nullptr, 0);
    // Disposes the entry, every entry queued after it and, through skTrackEntry_dispose, the entry
    // it was fading out.
    disposeChain(self, current);
}

skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop) {
    // INT_MAX is refused because growTracks makes index + 1 slots.
    if (trackIndex < 0 || trackIndex == INT_MAX || !animation) return nullptr;
    if (!growTracks(self, trackIndex)) return nullptr;
    // Growing the buffer here, with room for every event key of the animation, lets apply run
    // without allocating.
    if (!growEvents(self, skAnimation_getEventKeyCount(animation))) return nullptr;
    skTrackEntry* current = self->tracks[trackIndex];
    // Setting an animation drops whatever was queued after the current entry.
    if (current) {
        disposeChain(self, current->next);
        current->next = nullptr;
    }
    skTrackEntry* entry = self->createTrackEntry(self);
    if (!entry) return nullptr;
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    setCurrent(self, trackIndex, entry);
    // Read back because a start or end listener may have replaced or cleared the entry.
    return currentOf(self, trackIndex);
}

skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex) {
    return currentOf(self, trackIndex);
}

void skTrackEntry_dispose(skTrackEntry* self) {
    if (!self) return;
    skAnimationState* state = self->state;
    // The previous entry goes through the hook too, so it may also become a spare.
    if (self->previous) state->disposeTrackEntry(self->previous);
    // An entry without a state, or one beyond the spare limit, is freed.
    if (state && state->spareCount < kSpareTrackEntries) {
        self->next = state->spareEntries;
        state->spareEntries = self;
        ++state->spareCount;
        return;
    }
    skFree(self);
}

} // namespace skel
