// The animated skeleton node stepped by the director frame by frame: the order of start, event,
// complete and end notifications, listeners that set a new animation, clear the tracks or remove the
// node from inside a notification, and names the skeleton does not have.
#include "NodeFixture.h"

#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"

#include <functional>
#include <string>
#include <vector>

namespace skel::test {
namespace {

class SkeletonAnimationTest : public SkeletonNodeTest {
protected:
    /// Records every notification as "<frame> <kind> <track>[ <detail>]".
    void record(SkeletonAnimation* node) {
        node->setStartListener([this](int track) { note("start", track); });
        node->setEndListener([this](int track) { note("end", track); });
        node->setCompleteListener(
            [this](int track, int loops) { note("complete", track, " " + std::to_string(loops)); });
        node->setEventListener([this](int track, skEvent* event) {
            note("event", track, std::string(" ") + event->data->name + " " + std::to_string(event->intValue));
        });
    }
    void note(const char* kind, int track, const std::string& detail = "") {
        _heard.push_back(std::to_string(_frame) + " " + kind + " " + std::to_string(track) + detail);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++_frame;
            _driver.step();
        }
    }
    static const char* playing(SkeletonAnimation* node, int track) {
        skTrackEntry* entry = skAnimationState_getCurrent(node->getState(), track);
        return entry ? entry->animation->name : "";
    }

    int _frame = 0; // frames stepped; 0 while the test sets up
    std::vector<std::string> _heard;
};

TEST_F(SkeletonAnimationTest, NotificationsArriveFrameByFrameInOrder) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    record(node);
    node->setAnimation(0, "wave", true);  // 2 s, "step" at 0.5 and 1.5
    node->setAnimation(1, "jump", false); // 1 s
    runWith(node);                        // frame 0 at t = 0 (the first frame's delta is 0)
    step(9);                              // 0.25 s each: t = 2.25
    const std::vector<std::string> expected = {
        "0 start 0",        "0 start 1",
        "2 event 0 step 7", // t = 0.5
        "4 complete 1 1",   // jump reaches its end at t = 1
        "5 end 1",          // and its track empties one update later
        "6 event 0 step 7", // t = 1.5
        "8 complete 0 1",   // wave's first loop at t = 2
    };
    EXPECT_EQ(_heard, expected);
    EXPECT_STREQ(playing(node, 0), "wave");
    EXPECT_STREQ(playing(node, 1), "");

    // Outside a frame: a replaced animation ends before the new one starts, and clearTracks ends the
    // playing tracks in track order.
    _heard.clear();
    node->setAnimation(0, "jump", false);
    node->setAnimation(3, "wave", true);
    node->clearTracks();
    EXPECT_EQ(_heard, (std::vector<std::string>{"9 end 0", "9 start 0", "9 start 3", "9 end 0", "9 end 3"}));
}

TEST_F(SkeletonAnimationTest, AnimationDrivesTheBonesTheFrameDraws) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "jump", false);
    runWith(node);
    step(2); // t = 0.5
    skBone* body = skSkeleton_findBone(node->getSkeleton(), "body");
    EXPECT_FLOAT_EQ(body->worldY, 5.0f);
    step(4); // past the end: the last pose stays once the track has emptied
    EXPECT_FLOAT_EQ(body->worldY, 10.0f);
    EXPECT_STREQ(playing(node, 0), "");
    // Off stage the node is not updated, so its animations pause.
    node->setAnimation(0, "jump", false);
    node->retain();
    node->removeFromParent();
    step(2);
    EXPECT_FLOAT_EQ(skAnimationState_getCurrent(node->getState(), 0)->time, 0.0f);
    node->release();
}

TEST_F(SkeletonAnimationTest, ListenersMaySetAnimationsOrClearTracks) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    record(node);
    // As the game's figure does: when the jump on track 2 ends, walk again on track 1; a complete on
    // track 1 replaces its own animation; an event clears every track.
    node->setEndListener([this, node](int track) {
        note("end", track);
        if (track == 2) {
            node->setAnimation(1, "wave", true);
        }
    });
    node->setCompleteListener([this, node](int track, int loops) {
        note("complete", track, " " + std::to_string(loops));
        if (track == 1 && std::string(playing(node, 1)) == "jump") {
            node->setAnimation(1, "jump", false);
        }
    });
    node->setAnimation(2, "jump", false);
    node->setAnimation(1, "jump", false);
    runWith(node);
    step(5); // t = 1.25
    EXPECT_STREQ(playing(node, 2), "");
    EXPECT_STREQ(playing(node, 1), "wave"); // jump re-set itself at t = 1, then track 2's end set wave
    // Tracks apply in index order: track 1's complete (and the re-set) comes before track 2's.
    EXPECT_EQ(_heard, (std::vector<std::string>{"0 start 2", "0 start 1", "4 complete 1 1", "4 end 1", "4 start 1",
                                                "4 complete 2 1", "5 end 2", "5 end 1", "5 start 1"}));

    _heard.clear();
    node->setEventListener([this, node](int track, skEvent*) {
        note("event", track);
        node->clearTracks();
    });
    step(2); // wave's event at 0.5 s after it started (t = 1.75)
    EXPECT_EQ(_heard, (std::vector<std::string>{"7 event 1", "7 end 1"}));
    EXPECT_STREQ(playing(node, 1), "");
}

TEST_F(SkeletonAnimationTest, ListenerMayRemoveTheNodeItIsCalledFrom) {
    using Remove = std::function<void(SkeletonAnimation*)>;
    struct Case {
        const char* name;
        std::function<void(SkeletonAnimation*, Remove)> arm; // makes a listener that calls remove
    };
    const Case cases[] = {
        {"on an event", [](SkeletonAnimation* n, Remove r) { n->setEventListener([n, r](int, skEvent*) { r(n); }); }},
        {"on complete", [](SkeletonAnimation* n, Remove r) { n->setCompleteListener([n, r](int, int) { r(n); }); }},
        {"on end", [](SkeletonAnimation* n, Remove r) { n->setEndListener([n, r](int) { r(n); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonAnimation* node = figure();
        ASSERT_NE(node, nullptr);
        node->setAnimation(0, "wave", true);
        node->setAnimation(1, "jump", false);
        gale::Scene* scene = runWith(node); // the scene holds the only reference once the pool clears
        ASSERT_EQ(node->getReferenceCount(), 1u);
        const auto children = scene->getChildrenCount(); // the node and the scene's camera
        int removed = 0;
        c.arm(node, [&removed](SkeletonAnimation* n) {
            ++removed;
            n->removeFromParent(); // the last reference: the node must outlive its own update
        });
        step(6);
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(scene->getChildrenCount(), children - 1);
    }
}

TEST_F(SkeletonAnimationTest, UnknownNamesAndTracksLeaveThingsAsTheyWere) {
    SkeletonAnimation* node = figure();
    ASSERT_NE(node, nullptr);
    record(node);
    node->setAnimation(0, "wave", true);
    {
        LogLines log;
        EXPECT_EQ(node->setAnimation(0, "fly", true), nullptr);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"Skeleton: Animation not found: fly\n"}));
    }
    EXPECT_STREQ(playing(node, 0), "wave");
    EXPECT_EQ(node->setAnimation(-1, "wave", true), nullptr);
    ASSERT_NE(node->setAnimation(99, "jump", false), nullptr);
    EXPECT_EQ(node->getState()->tracksCount, 100);
    EXPECT_EQ(_heard, (std::vector<std::string>{"0 start 0", "0 start 99"}));
    runWith(node);
    step(8);
    EXPECT_STREQ(playing(node, 0), "wave");
    EXPECT_STREQ(playing(node, 99), "");
}

} // namespace
} // namespace skel::test
