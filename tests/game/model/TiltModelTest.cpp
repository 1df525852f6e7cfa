/*
 * Tests a model of a leaning character: rotation thresholds that open the eyes and make it fall,
 * the turn each frame from weight, touch push and wind gusts, and how touches on the two screen
 * halves become a push, a jump or nothing.
 */
#include "model/TiltModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Thresholds are inclusive: from 25 degrees the eyes open on the lean's side (2 for positive, 1
// for negative) and keep that side while the lean stays at 25 or more, even on the other side;
// below 25 they close, and 50 or more reports a fall.
TEST(TiltModelTest, LeanOpensTheEyesAndFalls) {
    struct Case {
        const char* name;
        float r0;
        int eyesBefore;
        int eyes;
        bool fell;
    };
    const Case cases[] = {
        {"upright", 0, 0, 0, false},
        {"just under 25", 24.99f, 0, 0, false},
        {"exactly 25", 25, 0, 2, false},
        {"exactly -25", -25, 0, 1, false},
        {"stays open the side it opened", -30, 2, 2, false},
        {"back under 25 closes", 10, 1, 0, false},
        {"just under 50", 49.99f, 2, 2, false},
        {"exactly 50", 50, 2, 2, true},
        {"exactly -50", -50, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiltModel model;
        if (c.eyesBefore != 0) { // open the eyes on the side the case starts with
            model.setRotation(c.eyesBefore == 2 ? 30.f : -30.f);
            // A zero-length step applies the set rotation without turning it, so only the
            // thresholds are tested.
            model.step(0, false);
            ASSERT_EQ(model.eyes(), c.eyesBefore);
        }
        model.setRotation(c.r0);
        const TiltModel::Step step = model.step(0, false);
        EXPECT_EQ(model.eyes(), c.eyes);
        EXPECT_EQ(step.eyesChanged, c.eyes != c.eyesBefore);
        EXPECT_EQ(step.fell, c.fell);
    }
}

TEST(TiltModelTest, WeightPushAndGustAddUp) {
    struct Case {
        const char* name;
        float r0;
        int touch;     // 0 none, -1 left half, +1 right half
        int gustLevel; // -1 none
        bool jumping;
        float dt;
        int frames;
        float expected;
    };
    // 60·sin(10°) ≈ 60·0.17365 ≈ 10.42 degrees per second, the pull of weight at a 10-degree lean.
    const float weight10 = static_cast<float>(60 * std::sin(10.0 / 180 * M_PI));
    // Weight alone: 10 + 10.42·0.01 ≈ 10.104; a left push adds -60, giving 10 + (10.42 - 60)·0.01
    // ≈ 9.504; while jumping, only the gust turns the model.
    const Case cases[] = {
        {"weight alone", 10, 0, -1, false, 0.01f, 1, 10 + weight10 * 0.01f},
        {"push against the lean", 10, -1, -1, false, 0.01f, 1, 10 + (weight10 - 60) * 0.01f},
        {"level-2 gust alone turns 48", 0, 0, 2, true, 0.1f, 5, 48},
        {"level-0 gust", 0, 0, 0, true, 0.1f, 5, 24},
        {"jumping freezes weight and push", 20, 1, -1, true, 0.1f, 10, 20},
        {"jumping keeps the gust", 20, 1, 1, true, 0.1f, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiltModel model;
        model.setRotation(c.r0);
        if (c.touch != 0) {
            model.touchBegan(c.touch < 0, false);
        }
        if (c.gustLevel >= 0) {
            EXPECT_TRUE(model.setWind(c.gustLevel, 1));
        }
        for (int i = 0; i < c.frames; ++i) {
            model.step(c.dt, c.jumping);
        }
        EXPECT_NEAR(model.rotation(), c.expected, 1e-4f);
    }
    // setWind refuses level 3 and level -1 and leaves no gust active; a level-2 gust toward -1
    // turns -16 in one 0.1 s jumping frame.
    TiltModel model;
    EXPECT_FALSE(model.setWind(3, 1));
    EXPECT_FALSE(model.setWind(-1, -1));
    EXPECT_FALSE(model.isGustActive());
    model.setWind(2, -1);
    model.step(0.1f, true);
    EXPECT_FLOAT_EQ(model.rotation(), -16);
}

// A touch pushes at 60 degrees per second toward its half (-60 left, +60 right) and keeps pushing
// until 0.2 s after a tap ends; a second half touched while the first still counts makes a jump
// when walking, is ignored when jumping, and leaves the first push in place.
TEST(TiltModelTest, TouchesPushForAtLeastTheMinimumAndJumpWithBothHalves) {
    enum Kind { LEFT, RIGHT, END, STEP };
    struct Op {
        Kind kind;
        float dt = 0;
    };
    struct Case {
        const char* name;
        bool jumping;
        std::vector<Op> ops;
        float tapOmega;
        TiltModel::Touch lastTouch;
    };
    const Case cases[] = {
        {"a tap still pushes at 0.2 s",
         false,
         {{RIGHT}, {END}, {STEP, 0.1f}, {STEP, 0.09f}},
         60,
         TiltModel::Touch::PUSH},
        {"a tap stops after 0.2 s", false, {{RIGHT}, {END}, {STEP, 0.1f}, {STEP, 0.11f}}, 0, TiltModel::Touch::PUSH},
        {"a hold pushes past 0.2 s", false, {{LEFT}, {STEP, 0.5f}}, -60, TiltModel::Touch::PUSH},
        {"both halves while walking jump", false, {{LEFT}, {RIGHT}}, 0, TiltModel::Touch::JUMP},
        {"both halves while jumping change nothing", true, {{LEFT}, {RIGHT}}, -60, TiltModel::Touch::IGNORED},
        {"a touch after the first ended pushes left, no jump",
         false,
         {{LEFT}, {END}, {STEP, 0.1f}, {RIGHT}},
         -60,
         TiltModel::Touch::PUSH},
        {"after the first stopped counting, a new touch pushes its side",
         false,
         {{LEFT}, {END}, {STEP, 0.25f}, {RIGHT}},
         60,
         TiltModel::Touch::PUSH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiltModel model;
        // Starts as PUSH so each case's expected value depends only on the last touch it begins.
        TiltModel::Touch last = TiltModel::Touch::PUSH;
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case LEFT:
            case RIGHT:
                last = model.touchBegan(op.kind == LEFT, c.jumping);
                break;
            case END:
                model.touchEnded();
                break;
            case STEP:
                model.step(op.dt, c.jumping);
                break;
            }
        }
        // Compared exactly, since the expected values are only 0, 60 and -60.
        EXPECT_EQ(model.tapOmega(), c.tapOmega);
        EXPECT_EQ(last, c.lastTouch);
    }
}

} // namespace
