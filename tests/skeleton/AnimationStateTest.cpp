// The animation state: the order of its notifications for plain play, looping, replacing, clearing and
// crossfading, and listeners that set or clear tracks from inside a notification.
#include "skeleton/AnimationState.h"

#include "skeleton/Animation.h"
#include "skeleton/Bone.h"
#include "skeleton/Extension.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

#include "Stubs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace skel;

namespace {

// One recorded listener call. The defaulted equality compares all four fields, so vector
// comparisons check both the order of notifications and every detail of each one.
struct Note {
    int track;
    int type;
    int loopCount;
    std::string event;
    bool operator==(const Note&) const = default;
};

// googletest calls this to print Notes in failure messages. The names table is indexed by type, so
// type has to be between 0 and 3.
void PrintTo(const Note& n, std::ostream* os) {
    static const char* const names[] = {"start", "end", "complete", "event"};
    *os << "{" << n.track << " " << names[n.type] << " " << n.loopCount << " " << n.event << "}";
}

// The event types are plain ints so they compare directly with Note's int type field.
constexpr int kStart = SK_ANIMATION_START, kEnd = SK_ANIMATION_END, kComplete = SK_ANIMATION_COMPLETE,
              kEvent = SK_ANIMATION_EVENT;

class AnimationStateTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal assertion in SetUp stops the test before its body runs if the fixture skeleton
        // failed to load.
        ASSERT_NE(fixture.skeleton, nullptr);
        stateData = skAnimationStateData_create(fixture.data);
        state = skAnimationState_create(stateData);
        // The state keeps a pointer back to the fixture so the static listen callback can reach
        // notes and onNote.
        state->rendererObject = this;
        state->listener = listen;
    }
    void TearDown() override {
        // The state is disposed before the state data it was created from.
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(stateData);
    }
    skAnimation* animation(const char* name) { return skSkeletonData_findAnimation(fixture.data, name); }
    // update advances the track times, and apply poses the skeleton. The first test shows that an
    // end can arrive from update alone.
    void step(float delta) {
        skAnimationState_update(state, delta);
        skAnimationState_apply(state, fixture.skeleton);
    }
    static void listen(skAnimationState* state, int track, skEventType type, skEvent* event, int loopCount) {
        auto* self = static_cast<AnimationStateTest*>(state->rendererObject);
        std::string text;
        // Event notes read as name:string, with an empty string part when the event has no string
        // value. All other notes carry an empty event.
        if (event) text = std::string(event->data->name) + ":" + (event->stringValue ? event->stringValue : "");
        self->notes.push_back({track, type, loopCount, text});
        // onNote runs after the note is recorded, so a callback that checks notes.size() counts
        // the note that triggered it.
        if (self->onNote) self->onNote(track, type);
    }

    skel::test::FixtureSkeleton fixture;
    skAnimationStateData* stateData = nullptr;
    skAnimationState* state = nullptr;
    std::vector<Note> notes;
    std::function<void(int track, int type)> onNote;
};

} // namespace

TEST_F(AnimationStateTest, NonLoopingCompletesThenEndsOnTheNextUpdate) {
    // jump plays once over one second, so only its start arrives before the third 0.4 s step.
    skAnimationState_setAnimation(state, 0, animation("jump"), 0);
    EXPECT_EQ(notes, (std::vector<Note>{{0, kStart, 0, ""}}));
    step(0.4f);
    step(0.4f);
    EXPECT_EQ(notes.size(), 1u);
    step(0.4f); // time 1.2, posed at the end (1): complete with one loop
    EXPECT_EQ(notes.back(), (Note{0, kComplete, 1, ""}));
    skBone* hip = skSkeleton_findBone(fixture.skeleton, "hip");
    // hip is posed at jump's final value, 30.
    EXPECT_FLOAT_EQ(hip->y, 30);
    ASSERT_NE(skAnimationState_getCurrent(state, 0), nullptr);
    // This calls update without apply: the completed entry ends on this next update, and track 0
    // becomes empty.
    skAnimationState_update(state, 0.4f);
    EXPECT_EQ(notes.back(), (Note{0, kEnd, 0, ""}));
    // Three notes in all: start, complete and end.
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), nullptr);
}

TEST_F(AnimationStateTest, LoopingCompletesAtEveryWrap) {
    skAnimationState_setAnimation(state, 0, animation("jump"), 1);
    // Six 0.5 s steps reach 3 s. jump's one-second length wraps at 1, 2 and 3, and each complete
    // carries the running loop count.
    for (int i = 0; i < 6; ++i) step(0.5f);
    const std::vector<Note> expected = {
        {0, kStart, 0, ""}, {0, kComplete, 1, ""}, {0, kComplete, 2, ""}, {0, kComplete, 3, ""}};
    EXPECT_EQ(notes, expected);
}

TEST_F(AnimationStateTest, EventsArriveInTheApplyWhoseWindowHoldsThem) {
    skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    skAnimationState_apply(state, fixture.skeleton); // time 0: the key at 0
    step(0.5f);
    step(0.5f); // time 1: both keys at 1, in key order
    step(1.0f); // time 2: wraps; completes
    step(0.1f); // the key at 0 is not fired again: it was at the wrap's end
    // Within one apply, the key at 0 from the wrap is delivered before that apply's complete.
    const std::vector<Note> expected = {
        {0, kStart, 0, ""},      {0, kEvent, 0, "step:L"}, {0, kEvent, 0, "step:L"},
        {0, kEvent, 0, "step:R"}, {0, kEvent, 0, "step:L"}, {0, kComplete, 1, ""},
    };
    EXPECT_EQ(notes, expected);
}

TEST_F(AnimationStateTest, ReplacingEndsTheOldBeforeStartingTheNew) {
    skTrackEntry* walk = skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    ASSERT_NE(walk, nullptr);
    // walk's end arrives between the two starts, all inside this one call.
    skTrackEntry* jump = skAnimationState_setAnimation(state, 0, animation("jump"), 0);
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), jump);
    EXPECT_EQ(jump->previous, nullptr); // no mix duration: the old entry is gone at once
    const std::vector<Note> expected = {{0, kStart, 0, ""}, {0, kEnd, 0, ""}, {0, kStart, 0, ""}};
    EXPECT_EQ(notes, expected);
}

// A replaced entry is kept and handed out again by the next set, as fresh as a new one: nothing of the
// old entry (its timing, its listener, the queue) carries over. At most kSpareTrackEntries are kept;
// the state's disposal frees them (the leak checker sees the rest).
TEST_F(AnimationStateTest, ReplacedEntriesAreReusedAsNew) {
    skTrackEntry* walk = skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    ASSERT_NE(walk, nullptr);
    // Non-default timing and a listener are set here, so the reset values checked below prove that
    // reuse cleared them.
    walk->timeScale = 3;
    walk->delay = 2;
    walk->listener = listen;
    // Advancing time moves time and lastTime away from their initial values before the entry is
    // replaced.
    step(0.25f);
    skTrackEntry* jump = skAnimationState_setAnimation(state, 0, animation("jump"), 0);
    EXPECT_EQ(state->spareCount, kSpareTrackEntries - 1); // one made with the state in use, walk back
    skTrackEntry* again = skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    EXPECT_EQ(again, walk); // walk's storage, taken back from the spares
    EXPECT_EQ(state->spareCount, kSpareTrackEntries - 1); // jump's now
    EXPECT_EQ(again->state, state);
    EXPECT_EQ(again->animation, animation("walk"));
    EXPECT_EQ(again->loop, 1);
    EXPECT_EQ(again->timeScale, 1);
    EXPECT_EQ(again->delay, 0);
    EXPECT_EQ(again->time, 0);
    EXPECT_EQ(again->lastTime, -1);
    EXPECT_EQ(again->listener, nullptr);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(again->previous, nullptr);
    EXPECT_NE(jump, again);

    // Uses more tracks than there are spare entries, so clearing them returns more entries than
    // the spare list keeps.
    for (int i = 0; i < 3 * kSpareTrackEntries; ++i) {
        skAnimationState_setAnimation(state, i, animation("walk"), 1);
    }
    skAnimationState_clearTracks(state);
    // The spare count after clearing is capped at kSpareTrackEntries.
    EXPECT_EQ(state->spareCount, kSpareTrackEntries);
}

// A state is made with its spare entries and its first tracks' room: playing on new tracks in the middle
// of a game takes entries and slots it has (no new entry, no new tracks array).
TEST_F(AnimationStateTest, EntriesAndTrackSlotsAreMadeWithTheState) {
    EXPECT_EQ(state->spareCount, kSpareTrackEntries);
    // Records the spare list, which is linked through next, before any track is set.
    std::vector<skTrackEntry*> spares;
    for (skTrackEntry* spare = state->spareEntries; spare; spare = spare->next) {
        spares.push_back(spare);
    }
    skAnimationState_setAnimation(state, 1, animation("walk"), 1);
    skTrackEntry** const tracks = state->tracks;
    // Tracks below, at and just under the preset slot count are set out of order. Each entry must
    // come from the original spare list.
    for (int track : {0, 2, 5, kTrackSlotsMade - 1}) {
        skTrackEntry* entry = skAnimationState_setAnimation(state, track, animation("jump"), 0);
        EXPECT_NE(std::find(spares.begin(), spares.end(), entry), spares.end()) << track;
    }
    // The tracks array was not reallocated, and the count is the highest used index plus one.
    EXPECT_EQ(state->tracks, tracks);
    EXPECT_EQ(state->tracksCount, kTrackSlotsMade);
    // Track 3 was never set, so it reads empty even though it is within the count.
    EXPECT_EQ(skAnimationState_getCurrent(state, 3), nullptr);
    skAnimationState_setAnimation(state, kTrackSlotsMade, animation("walk"), 1); // past the room: grows
    EXPECT_EQ(state->tracksCount, kTrackSlotsMade + 1);
    // Growing the array keeps the entries of earlier tracks.
    EXPECT_EQ(skAnimationState_getCurrent(state, 2)->animation, animation("jump"));
}

TEST_F(AnimationStateTest, TracksGrowAndClearInIndexOrder) {
    // A negative track is refused with null and creates nothing.
    EXPECT_EQ(skAnimationState_setAnimation(state, -1, animation("walk"), 1), nullptr);
    skAnimationState_setAnimation(state, 3, animation("walk"), 1);
    // Setting track 3 makes the count index plus one, which leaves tracks 0 to 2 empty.
    EXPECT_EQ(state->tracksCount, 4);
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), nullptr);
    // Reading past the count or below zero returns null, and clearing track 9 does nothing.
    EXPECT_EQ(skAnimationState_getCurrent(state, 9), nullptr);
    EXPECT_EQ(skAnimationState_getCurrent(state, -1), nullptr);
    skAnimationState_clearTrack(state, 9);
    skAnimationState_setAnimation(state, 1, animation("jump"), 1);
    // Earlier notes are dropped so only clearTracks' ends are compared. They arrive in ascending
    // track order, 1 then 3.
    notes.clear();
    skAnimationState_clearTracks(state);
    EXPECT_EQ(notes, (std::vector<Note>{{1, kEnd, 0, ""}, {3, kEnd, 0, ""}}));
    // Clearing every track also resets the count, which then regrows from zero.
    EXPECT_EQ(state->tracksCount, 0);
    skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    EXPECT_EQ(state->tracksCount, 1);
}

TEST_F(AnimationStateTest, ZeroLengthAnimations) {
    // A one-shot on track 0 and a looping entry on track 1, both zero seconds long.
    skAnimationState_setAnimation(state, 0, animation("empty"), 0);
    skAnimationState_setAnimation(state, 1, animation("empty"), 1);
    step(0.1f);
    step(0.1f);
    // The one-shot completes once (one loop) and ends; the looping one never completes.
    const std::vector<Note> expected = {
        {0, kStart, 0, ""}, {1, kStart, 0, ""}, {0, kComplete, 1, ""}, {0, kEnd, 0, ""}};
    EXPECT_EQ(notes, expected);
    // Track 1 still holds its looping entry.
    EXPECT_NE(skAnimationState_getCurrent(state, 1), nullptr);
}

TEST_F(AnimationStateTest, CrossfadeBlendsAndDropsTheOldEntryWhenDone) {
    // The mix table is built by hand: a from-entry for walk whose to-list holds jump with a 0.5 s
    // duration. The blocks are zero-allocated so their unused links are null.
    skMixEntry* to = static_cast<skMixEntry*>(skCalloc(1, sizeof(skMixEntry)));
    to->to = animation("jump");
    to->duration = 0.5f;
    skFromEntry* from = static_cast<skFromEntry*>(skCalloc(1, sizeof(skFromEntry)));
    from->from = animation("walk");
    from->toEntries = to;
    stateData->entries = from;
    // Mixes are directional: walk to jump finds 0.5, while the reverse has no entry and returns 0.
    EXPECT_EQ(skAnimationStateData_getMix(stateData, animation("walk"), animation("jump")), 0.5f);
    EXPECT_EQ(skAnimationStateData_getMix(stateData, animation("jump"), animation("walk")), 0);

    skAnimationState_setAnimation(state, 0, animation("walk"), 1);
    step(0.25f);
    // Setting jump over walk keeps walk as previous, with the mix duration taken from the table.
    skTrackEntry* jump = skAnimationState_setAnimation(state, 0, animation("jump"), 0);
    ASSERT_NE(jump->previous, nullptr);
    EXPECT_EQ(jump->mixDuration, 0.5f);
    step(0.25f);
    // Half way through the fade: jump's y at 0.25 s is 20 + 2.5; walk holds 20; alpha 0.5.
    skBone* hip = skSkeleton_findBone(fixture.skeleton, "hip");
    EXPECT_NEAR(hip->y, 21.25f, 1e-4);
    ASSERT_NE(jump->previous, nullptr);
    // A further 0.25 s brings the mix time to its full 0.5 s, so walk is dropped. jump alone then
    // poses hip at 20 + 5 = 25.
    step(0.25f);
    EXPECT_EQ(jump->previous, nullptr);
    EXPECT_NEAR(hip->y, 25, 1e-4);
}

TEST_F(AnimationStateTest, AHundredEventsInOneFrameAreAllDelivered) {
    skEventData* stepData = skSkeletonData_findEvent(fixture.data, "step");
    // One event timeline with 100 keys spaced one millisecond apart, all inside the 0.1 s
    // animation, each with its own event.
    skEventTimeline* timeline = skEventTimeline_create(100);
    for (int i = 0; i < 100; ++i) skEventTimeline_setFrame(timeline, i, i * 0.001f, skEvent_create(stepData));
    // The animation is made with room for one timeline, and its timeline count is raised by hand.
    skAnimation* many = skAnimation_create("many", 1);
    many->timelines[many->timelinesCount++] = &timeline->super;
    many->duration = 0.1f;
    skAnimationState_setAnimation(state, 0, many, 0);
    // One 0.5 s step covers every key, so all 100 events come in a single apply.
    step(0.5f);
    int events = 0;
    for (const Note& n : notes) events += n.type == kEvent;
    EXPECT_EQ(events, 100);
    // Tracks are cleared before the animation is disposed, so no entry still points at it.
    skAnimationState_clearTracks(state);
    skAnimation_dispose(many);
}

TEST_F(AnimationStateTest, ListenersMaySetAndClearTracksFromInsideANotification) {
    struct Case {
        const char* name;
        std::function<void(AnimationStateTest*)> run;
        const char* trackZeroAfter; // animation on track 0 afterwards, or null
    };
    const Case cases[] = {
        {"end of a cleared track sets the same track",
         [](AnimationStateTest* t) {
             t->onNote = [t](int track, int type) {
                 // The notes.size() bound stops the listener once enough notes exist, so a set
                 // made inside an end cannot keep retriggering itself.
                 if (type == kEnd && track == 0 && t->notes.size() < 4)
                     skAnimationState_setAnimation(t->state, 0, t->animation("walk"), 1);
             };
             skAnimationState_setAnimation(t->state, 0, t->animation("jump"), 0);
             // Clearing sends jump's end, and during that end the listener puts walk on the
             // cleared track.
             skAnimationState_clearTrack(t->state, 0);
         },
         "walk"},
        {"end of a replaced entry sets the same track: the listener's entry stays",
         [](AnimationStateTest* t) {
             skAnimationState_setAnimation(t->state, 0, t->animation("walk"), 1);
             t->onNote = [t](int track, int type) {
                 if (type == kEnd && track == 0 && t->notes.size() < 4)
                     skAnimationState_setAnimation(t->state, 0, t->animation("empty"), 1);
             };
             // Replacing walk sends walk's end, and its listener sets empty. The call's result is
             // still the track's current entry.
             skTrackEntry* result = skAnimationState_setAnimation(t->state, 0, t->animation("jump"), 0);
             EXPECT_EQ(result, skAnimationState_getCurrent(t->state, 0));
         },
         "empty"},
        {"start replaces the new entry",
         [](AnimationStateTest* t) {
             t->onNote = [t](int track, int type) {
                 // Only the first note, walk's start, triggers the replacement.
                 if (type == kStart && t->notes.size() == 1)
                     skAnimationState_setAnimation(t->state, track, t->animation("jump"), 0);
             };
             // The outer call returns the entry the listener put in place, which is jump, not
             // walk.
             EXPECT_EQ(skAnimationState_setAnimation(t->state, 0, t->animation("walk"), 1)->animation,
                       t->animation("jump"));
         },
         "jump"},
        {"complete clears every track",
         [](AnimationStateTest* t) {
             t->onNote = [t](int, int type) {
                 // Clears every track from inside a complete. Three 0.6 s steps pass jump's first
                 // wrap at 1.2 s.
                 if (type == kComplete) skAnimationState_clearTracks(t->state);
             };
             skAnimationState_setAnimation(t->state, 0, t->animation("jump"), 1);
             skAnimationState_setAnimation(t->state, 1, t->animation("jump"), 1);
             for (int i = 0; i < 3; ++i) t->step(0.6f);
         },
         nullptr},
        {"an event sets a higher track and then its own",
         [](AnimationStateTest* t) {
             t->onNote = [t](int track, int type) {
                 if (type != kEvent || track != 0) return;
                 // Setting track 7 grows the tracks array while track 0's event is being
                 // delivered. Track 0 is then replaced with jump.
                 skAnimationState_setAnimation(t->state, 7, t->animation("jump"), 0);
                 skAnimationState_setAnimation(t->state, 0, t->animation("jump"), 0);
             };
             skAnimationState_setAnimation(t->state, 0, t->animation("walk"), 1);
             // A zero step applies time 0, where walk's key at 0 fires the event.
             t->step(0);
             t->step(0.1f);
         },
         "jump"},
        {"end of track 2 sets track 1, as the figure does after a jump",
         [](AnimationStateTest* t) {
             t->onNote = [t](int track, int type) {
                 if (type == kEnd && track == 2) skAnimationState_setAnimation(t->state, 1, t->animation("walk"), 1);
             };
             skAnimationState_setAnimation(t->state, 2, t->animation("jump"), 0);
             // jump completes at 1.2 s and its entry ends on the next update, at 1.6 s. That end
             // sets walk on track 1.
             for (int i = 0; i < 4; ++i) t->step(0.4f);
             EXPECT_EQ(skAnimationState_getCurrent(t->state, 2), nullptr);
             ASSERT_NE(skAnimationState_getCurrent(t->state, 1), nullptr);
             EXPECT_EQ(skAnimationState_getCurrent(t->state, 1)->animation, t->animation("walk"));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        // The state carries over between cases, so notes and the callback are reset for each case.
        onNote = nullptr;
        c.run(this);
        // The callback is removed before the checks so the clearTracks below cannot set tracks
        // again.
        onNote = nullptr;
        skTrackEntry* current = skAnimationState_getCurrent(state, 0);
        if (c.trackZeroAfter) {
            ASSERT_NE(current, nullptr);
            EXPECT_STREQ(current->animation->name, c.trackZeroAfter);
        } else {
            EXPECT_EQ(current, nullptr);
        }
        // Every entry started is ended exactly once when the tracks go.
        skAnimationState_clearTracks(state);
        int starts = 0, ends = 0;
        for (const Note& n : notes) {
            starts += n.type == kStart;
            ends += n.type == kEnd;
        }
        // The counts cover the whole case, including starts and ends sent from inside
        // notifications.
        EXPECT_EQ(starts, ends);
    }
}
